// Wakes the serving thread when the hub changes: the readers' wake posts one call of the
// registered pumps to this object's thread (never more than one waiting), so a burst of
// records costs one pass.
#pragma once

#include "serve/core/live_hub.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <vector>

class LivePump : public QObject {
    Q_OBJECT
public:
    explicit LivePump(LiveHub& hub, QObject* parent = nullptr);
    ~LivePump() override;  // the hub's wake is cleared first
    void Add(std::function<void()> pump) { m_pumps.push_back(std::move(pump)); }
    void RunNow();

private:
    LiveHub& m_hub;
    std::vector<std::function<void()>> m_pumps;
    std::atomic<bool> m_posted{false};
};
