// Collects the diagnostic lines logged while it lives.
#pragma once

#include "device/common/dbg_output.h"

#include <mutex>
#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture() { DbgOutputAddCallback(&LogCapture::Take, this); }
    ~LogCapture() { DbgOutputDelCallback(&LogCapture::Take); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_lines;
    }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const auto& l : Lines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

private:
    static void Take(void* ctx, const char* data, int len)
    {
        auto* self = static_cast<LogCapture*>(ctx);
        std::lock_guard<std::mutex> g(self->m_mutex);
        self->m_lines.emplace_back(data, static_cast<size_t>(len));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
