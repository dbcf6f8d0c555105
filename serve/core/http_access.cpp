#include "http_access.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool TokenChar(unsigned char c) { return c > 0x20 && c < 0x7F && !std::strchr("()<>@,;:\\\"/[]?={}", c); }

// Host without its port; brackets of an IPv6 literal kept.
std::string HostName(const std::string& host)
{
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        return close == std::string::npos ? host : host.substr(0, close + 1);
    }
    const size_t colon = host.find(':');
    return colon == std::string::npos ? host : host.substr(0, colon);
}

bool ContainsToken(const std::string& value, const std::string& token)
{
    // A comma-separated list of tokens, compared without case.
    size_t start = 0;
    const std::string lower = Lower(value);
    while (start <= lower.size()) {
        size_t end = lower.find(',', start);
        if (end == std::string::npos) end = lower.size();
        if (Trim(lower.substr(start, end - start)) == token) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string HttpHead::Header(const std::string& lowerName) const
{
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

HeadParse ParseHttpHead(const char* data, size_t len, size_t maxBytes, HttpHead* out, size_t* headLength)
{
    const size_t scan = std::min(len, maxBytes);
    const char* end = nullptr;
    for (size_t i = 3; i < scan; ++i)
        if (data[i] == '\n' && data[i - 1] == '\r' && data[i - 2] == '\n' && data[i - 3] == '\r') {
            end = data + i + 1;
            break;
        }
    if (!end) return len >= maxBytes ? HeadParse::TooLarge : HeadParse::Incomplete;
    HttpHead head;
    const std::string text(data, end - 4);
    size_t lineEnd = text.find("\r\n");
    const std::string requestLine = text.substr(0, lineEnd);
    // METHOD SP TARGET SP HTTP/1.x
    const size_t sp1 = requestLine.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos || requestLine.find(' ', sp2 + 1) != std::string::npos)
        return HeadParse::Malformed;
    head.method = requestLine.substr(0, sp1);
    head.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string version = requestLine.substr(sp2 + 1);
    if (head.method.empty() || !std::all_of(head.method.begin(), head.method.end(), [](unsigned char c) { return TokenChar(c); }))
        return HeadParse::Malformed;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return HeadParse::Malformed;
    if (head.target.empty() || head.target[0] != '/') return HeadParse::Malformed;
    for (unsigned char c : head.target)
        if (c <= 0x20 || c >= 0x7F) return HeadParse::Malformed;
    const size_t q = head.target.find('?');
    head.path = head.target.substr(0, q);
    if (q != std::string::npos) head.query = head.target.substr(q + 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = text.find("\r\n", start);
        const std::string line = text.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == 0 || colon == std::string::npos) return HeadParse::Malformed;
        const std::string name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), [](unsigned char c) { return TokenChar(c); })) return HeadParse::Malformed;
        const std::string value = Trim(line.substr(colon + 1));
        for (unsigned char c : value)
            if ((c < 0x20 && c != '\t') || c == 0x7F) return HeadParse::Malformed;
        std::string& slot = head.headers[Lower(name)];
        // A second Host or Content-Length is how requests are smuggled: refused.
        if (!slot.empty() && (Lower(name) == "host" || Lower(name) == "content-length")) return HeadParse::Malformed;
        slot = slot.empty() ? value : slot + ", " + value;
    }
    *out = std::move(head);
    *headLength = static_cast<size_t>(end - data);
    return HeadParse::Complete;
}

bool PercentDecode(const std::string& text, std::string* out)
{
    std::string r;
    r.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            r += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
        r += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    *out = std::move(r);
    return true;
}

std::string QueryValue(const std::string& query, const std::string& name)
{
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name && eq != std::string::npos) {
            std::string value;
            return PercentDecode(pair.substr(eq + 1), &value) ? value : std::string();
        }
        start = end + 1;
    }
    return {};
}

bool ConstantTimeEquals(const std::string& a, const std::string& b)
{
    const size_t n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

std::string MakeAccessToken()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;  // the system's entropy source
    std::uniform_int_distribution<int> pick(0, 61);
    std::string token;
    for (int i = 0; i < 32; ++i) token += kChars[pick(random)];
    return token;
}

bool ValidAccessToken(const std::string& token)
{
    if (token.size() < 16 || token.size() > 128) return false;
    return std::all_of(token.begin(), token.end(), [](unsigned char c) { return std::isalnum(c) || std::strchr("._~-", c); });
}

bool IsLoopbackHost(const std::string& host)
{
    const std::string name = Lower(HostName(host));
    return name == "localhost" || name == "[::1]" || IsLoopbackAddress(name);
}

bool IsLoopbackAddress(const std::string& address)
{
    const std::string a = Lower(address);
    if (a == "localhost" || a == "::1" || a == "[::1]") return true;
    // 127.0.0.0/8 in dotted quad form only.
    int parts[4];
    char tail;
    if (std::sscanf(a.c_str(), "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) return false;
    for (int p : parts)
        if (p < 0 || p > 255) return false;
    return parts[0] == 127;
}

AccessDecision CheckHttpAccess(const HttpHead& head, const AccessPolicy& policy)
{
    if (head.method != "GET" && head.method != "HEAD") return {405, false, "only GET and HEAD"};
    const std::string length = head.Header("content-length");
    if ((!length.empty() && length != "0") || !head.Header("transfer-encoding").empty())
        return {413, false, "no request body is taken"};
    const std::string host = head.Header("host");
    if (host.empty()) return {400, false, "no Host"};
    if (policy.token.empty()) {
        if (!IsLoopbackHost(host)) return {403, false, "not a loopback Host"};
    } else {
        std::string given = QueryValue(head.query, "token");
        const std::string auth = head.Header("authorization");
        if (given.empty() && auth.size() > 7 && Lower(auth.substr(0, 7)) == "bearer ") given = Trim(auth.substr(7));
        if (!ConstantTimeEquals(given, policy.token)) return {401, false, "token missing or wrong"};
    }
    const bool upgrade = ContainsToken(head.Header("upgrade"), "websocket");
    if (!upgrade) return {200, false, ""};
    if (head.path != "/live") return {404, false, "no socket here"};
    const std::string origin = head.Header("origin");
    if (!origin.empty() && Lower(origin) != "http://" + Lower(host) && Lower(origin) != "https://" + Lower(host))
        return {403, false, "foreign Origin"};
    return {200, true, ""};
}
