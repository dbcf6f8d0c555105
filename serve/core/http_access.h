// Who may read the live view: the head of each request is read (bounded) and checked before
// anything answers it. Only GET and HEAD without a body; a token on every request when one is
// set (?token=T or "Authorization: Bearer T", compared in constant time); without a token (the
// loopback default) the Host must name the loopback, so a page of another site that a browser
// resolves to 127.0.0.1 is refused; a WebSocket upgrade only on /live and only from the page's
// own origin (or from a client that sends no Origin).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

inline constexpr size_t kMaxRequestHead = 8192;

struct HttpHead {
    std::string method, target, path, query;  // path and query still percent-encoded
    std::map<std::string, std::string> headers;  // names in lower case, values trimmed
    std::string Header(const std::string& lowerName) const;
};

enum class HeadParse { Incomplete,
                       Complete,
                       TooLarge,
                       Malformed };
// Parses the request head at the start of data. Complete sets *headLength (up to and with the
// blank line). More than maxBytes without the blank line is TooLarge.
HeadParse ParseHttpHead(const char* data, size_t len, size_t maxBytes, HttpHead* out, size_t* headLength);

struct AccessPolicy {
    std::string token;  // empty: no token (loopback only)
};

struct AccessDecision {
    int status = 200;  // 200 allowed, else the HTTP status to answer with
    bool webSocket = false;  // an allowed upgrade to the live socket
    const char* reason = "";
};
AccessDecision CheckHttpAccess(const HttpHead& head, const AccessPolicy& policy);

// Equal texts, in a time that depends on their lengths only.
bool ConstantTimeEquals(const std::string& a, const std::string& b);
// 32 random characters from [A-Za-z0-9].
std::string MakeAccessToken();
// A token a user may give: 16 to 128 characters of [A-Za-z0-9._~-] (safe in a URL as it is).
bool ValidAccessToken(const std::string& token);
// The value of name in a query ("a=1&token=x"), percent-decoded; empty when absent.
std::string QueryValue(const std::string& query, const std::string& name);
// Decodes %XX (and refuses a broken escape: false).
bool PercentDecode(const std::string& text, std::string* out);
// "localhost", "127.0.0.1", "[::1]", with or without ":port".
bool IsLoopbackHost(const std::string& host);
// True for an address text the listener may use without a token: 127.x.x.x, ::1, localhost.
bool IsLoopbackAddress(const std::string& address);
