#include "base_string.h"

#include <cwchar>
#include <vector>

void CBaseStringA::Set(const char* text, int len)
{
    if (!text) {
        m_text.clear();
        return;
    }
    if (len < 0) m_text.assign(text);
    else m_text.assign(text, static_cast<size_t>(len));
}

int CBaseStringA::Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = FormatV(fmt, args);
    va_end(args);
    return n;
}

int CBaseStringA::FormatV(const char* fmt, va_list args)
{
    if (!fmt) {
        m_text.clear();
        return 0;
    }
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) {
        m_text.clear();
        return 0;
    }
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    m_text = std::move(out);
    return n;
}

void CBaseStringA::Append(const char* text, int len)
{
    if (!text) return;
    if (len < 0) m_text.append(text);
    else m_text.append(text, static_cast<size_t>(len));
}

static char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void CBaseStringA::RemoveCharList(const char* chars, int ignoreCase, int onlyLeading)
{
    if (!chars || !*chars) return;
    auto listed = [&](char c) {
        for (const char* p = chars; *p; ++p) {
            if (*p == c || (ignoreCase && AsciiLower(*p) == AsciiLower(c))) return true;
        }
        return false;
    };
    if (onlyLeading) {
        size_t i = 0;
        while (i < m_text.size() && listed(m_text[i])) ++i;
        m_text.erase(0, i);
        return;
    }
    std::string out;
    out.reserve(m_text.size());
    for (char c : m_text)
        if (!listed(c)) out.push_back(c);
    m_text = std::move(out);
}

void CBaseStringW::Set(const wchar_t* text, int len)
{
    if (!text) {
        m_text.clear();
        return;
    }
    if (len < 0) m_text.assign(text);
    else m_text.assign(text, static_cast<size_t>(len));
}

int CBaseStringW::Format(const wchar_t* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = FormatV(fmt, args);
    va_end(args);
    return n;
}

int CBaseStringW::FormatV(const wchar_t* fmt, va_list args)
{
    if (!fmt) {
        m_text.clear();
        return 0;
    }
    // vswprintf cannot measure; grow until it fits.
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = std::vswprintf(buf.data(), buf.size(), fmt, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buf.size()) {
            m_text.assign(buf.data(), static_cast<size_t>(n));
            return n;
        }
        // -1 also means a conversion error (a narrow %s argument the locale cannot decode),
        // which no buffer size cures: give up at 1M characters rather than at 64 MB.
        if (buf.size() >= (1u << 20)) {
            m_text.clear();
            return 0;
        }
        buf.resize(buf.size() * 2);
    }
}

void CBaseStringW::Append(const wchar_t* text, int len)
{
    if (!text) return;
    if (len < 0) m_text.append(text);
    else m_text.append(text, static_cast<size_t>(len));
}

std::wstring Utf8ToWide(const std::string& s)
{
    std::wstring out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        if (i + static_cast<size_t>(extra) >= s.size()) {  // truncated sequence at the end
            out.push_back(L'\uFFFD');
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
                out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(cp));
    }
    return out;
}

std::string WideToUtf8(const std::wstring& w)
{
    std::string out;
    out.reserve(w.size());
    for (size_t i = 0; i < w.size(); ++i) {
        char32_t cp = static_cast<char32_t>(w[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < w.size()) {
                char32_t lo = static_cast<char32_t>(w[i + 1]);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                }
            }
        }
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x110000) {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else out.append("\xEF\xBF\xBD");
    }
    return out;
}
