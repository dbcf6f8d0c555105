// Pointer-sized entry lists. Entries are opaque pointer-sized values; callers such as the
// wave buffer pack a point (x low 32 bits, y high 32 bits) into one.
#pragma once

#include <cstdint>
#include <vector>

class CPtrArrayCtrl {
public:
    // index -1 (or past the end) appends; otherwise inserts before index.
    void Add(void* entry, int index = -1)
    {
        if (index < 0 || static_cast<size_t>(index) >= m_items.size()) m_items.push_back(entry);
        else m_items.insert(m_items.begin() + index, entry);
    }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    void* GetAt(int index) const
    {
        return (index >= 0 && static_cast<size_t>(index) < m_items.size()) ? m_items[static_cast<size_t>(index)] : nullptr;
    }
    void RemoveAll() { m_items.clear(); }
    void Reserve(int n)
    {
        if (n > 0) m_items.reserve(static_cast<size_t>(n));
    }

private:
    std::vector<void*> m_items;
};

// Same interface; kept as its own type because callers name both.
class CPtrListCtrl : public CPtrArrayCtrl {};

inline void* PackPoint(int32_t x, int32_t y)
{
    uint64_t v = static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
    // The entries are pointer-sized values by interface; this one is a point, never dereferenced.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(v));  // NOLINT(performance-no-int-to-ptr)
}
inline int32_t PointX(const void* p) { return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p))); }
inline int32_t PointY(const void* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 32));
}
static_assert(sizeof(void*) >= 8, "packed points need 64-bit pointers");
