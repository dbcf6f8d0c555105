#pragma once

#include <string>

// The little JSON the tool writes by hand (--json lines, the live view, statistics). Numbers
// never follow the locale: a Qt application object switches it to the user's, and JSON has
// no decimal comma.

// A JSON string literal, quotes included; control characters escaped, UTF-8 passed through.
std::string JsonQuote(const std::string& text);
// A JSON number with up to `decimals` decimals and no trailing zeros ("10.5", "20", "96.33");
// null for NaN and infinities.
std::string JsonNumber(double value, int decimals = 2);
