// Owned narrow and wide text with printf-style formatting.
#pragma once

#include <cstdarg>
#include <string>

class CBaseStringA {
public:
    CBaseStringA() = default;
    CBaseStringA(const char* text) { Set(text); }  // NOLINT(google-explicit-constructor)
    CBaseStringA(const std::string& text) : m_text(text) {}  // NOLINT

    // Replaces the text; len < 0 means up to the terminating zero. A null text empties it.
    void Set(const char* text, int len = -1);
    // printf-style; returns the new length.
    int Format(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    int FormatV(const char* fmt, va_list args);
    void Append(const char* text, int len = -1);
    const char* GetString() const { return m_text.c_str(); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Removes every occurrence of each character in chars. With onlyLeading nonzero only a
    // run at the start is removed; ignoreCase compares ASCII letters without case.
    void RemoveCharList(const char* chars, int ignoreCase, int onlyLeading);

    const std::string& str() const { return m_text; }
    std::string& str() { return m_text; }

private:
    std::string m_text;
};

class CBaseStringW {
public:
    CBaseStringW() = default;
    CBaseStringW(const wchar_t* text) { Set(text); }  // NOLINT
    CBaseStringW(const std::wstring& text) : m_text(text) {}  // NOLINT

    void Set(const wchar_t* text, int len = -1);
    int Format(const wchar_t* fmt, ...);
    int FormatV(const wchar_t* fmt, va_list args);
    void Append(const wchar_t* text, int len = -1);
    const wchar_t* GetString() const { return m_text.c_str(); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    const std::wstring& str() const { return m_text; }
    std::wstring& str() { return m_text; }

private:
    std::wstring m_text;
};

// UTF-8 <-> wide conversions used wherever narrow and wide paths meet.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
