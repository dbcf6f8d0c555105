// The little JSON halvex8k prints (--json): quoted strings and numbers.
#pragma once

#include <string>

// A JSON string literal, quotes included; control characters escaped, UTF-8 passed through.
std::string JsonQuote(const std::string& text);
// A JSON number with up to `decimals` decimals and no trailing zeros ("10.5", "20", "96.33");
// null for NaN and infinities.
std::string JsonNumber(double value, int decimals = 2);
