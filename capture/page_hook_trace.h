// Names of the page's hooks (ResizeSeries, RefreshCharts, ...) in the order they were called,
// for the tests of the sequences that call them. Costs a store per call and never grows: it
// keeps the first kCapacity calls since the last Clear, which is all a test looks at.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class CPageHookTrace {
public:
    static constexpr size_t kCapacity = 32;

    // name: a string literal (kept by pointer).
    void Note(const char* name)
    {
        if (m_count < kCapacity) m_calls[m_count++] = name;
    }
    void Clear() { m_count = 0; }
    std::vector<std::string> Calls() const
    {
        return std::vector<std::string>(m_calls.begin(), m_calls.begin() + static_cast<std::ptrdiff_t>(m_count));
    }

private:
    std::array<const char*, kCapacity> m_calls{};
    size_t m_count = 0;
};
