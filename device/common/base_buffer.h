// Growable byte buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBaseBuffer {
public:
    void AppendBuffer(const void* data, size_t len);
    // Replaces the content; data may point into this buffer's own storage.
    void SetBuffer(const void* data, size_t len);
    // First held byte, or nullptr when empty.
    uint8_t* GetBuffer() { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    const uint8_t* GetBuffer() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    // Number of held bytes.
    size_t GetAvailSize() const { return m_bytes.size(); }
    void Delete() { m_bytes.clear(); }

private:
    std::vector<uint8_t> m_bytes;
};
