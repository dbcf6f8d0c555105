#include "base_buffer.h"

#include <cstring>

void CBaseBuffer::AppendBuffer(const void* data, size_t len)
{
    if (!data || len == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    // data may alias our storage, which insert() reallocation would invalidate.
    const uint8_t* begin = m_bytes.data();
    if (!m_bytes.empty() && p >= begin && p < begin + m_bytes.size()) {
        std::vector<uint8_t> copy(p, p + len);
        m_bytes.insert(m_bytes.end(), copy.begin(), copy.end());
        return;
    }
    m_bytes.insert(m_bytes.end(), p, p + len);
}

void CBaseBuffer::SetBuffer(const void* data, size_t len)
{
    if (!data || len == 0) {
        m_bytes.clear();
        return;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    const uint8_t* begin = m_bytes.data();
    if (!m_bytes.empty() && p >= begin && p < begin + m_bytes.size()) {
        std::memmove(m_bytes.data(), p, len);
        m_bytes.resize(len);
        return;
    }
    m_bytes.assign(p, p + len);
}
