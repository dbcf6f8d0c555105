// What one browser has yet to receive. Records are kept up to a bound; a client that reads too
// slowly loses the oldest ones (counted), never the newest. A module's thresholds are never
// dropped: a newer set replaces the one still waiting for the same module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

using LiveText = std::shared_ptr<const std::string>;  // one text, shared by every client

class LiveClientQueue {
public:
    explicit LiveClientQueue(size_t maxRecords) : m_maxRecords(maxRecords ? maxRecords : 1) {}

    // module: whose record it is. Returns the module of the record dropped for it, or -1.
    int PushRecord(LiveText text, int module = 0);
    // key names the module; a waiting text of the same key is replaced in place.
    void PushControl(const std::string& key, LiveText text);
    bool Empty() const { return m_items.empty(); }
    size_t Size() const { return m_items.size(); }
    // The oldest waiting text; null when empty.
    LiveText Pop();
    uint64_t Dropped() const { return m_dropped; }

private:
    struct Item {
        std::string key;  // empty for a record
        LiveText text;
        int module = 0;
    };
    size_t m_maxRecords;
    size_t m_records = 0;
    uint64_t m_dropped = 0;
    std::deque<Item> m_items;
};
