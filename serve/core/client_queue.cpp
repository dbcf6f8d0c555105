#include "client_queue.h"

int LiveClientQueue::PushRecord(LiveText text, int module)
{
    int dropped = -1;
    if (m_records == m_maxRecords) {
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (it->key.empty()) {
                dropped = it->module;
                m_items.erase(it);
                --m_records;
                ++m_dropped;
                break;
            }
    }
    m_items.push_back({std::string(), std::move(text), module});
    ++m_records;
    return dropped;
}

void LiveClientQueue::PushControl(const std::string& key, LiveText text)
{
    for (Item& item : m_items)
        if (item.key == key) {
            item.text = std::move(text);
            return;
        }
    m_items.push_back({key.empty() ? std::string(1, '\0') : key, std::move(text), -1});
}

LiveText LiveClientQueue::Pop()
{
    if (m_items.empty()) return nullptr;
    Item item = std::move(m_items.front());
    m_items.pop_front();
    if (item.key.empty()) --m_records;
    return item.text;
}
