#include "live_pump.h"

#include <QMetaObject>

LivePump::LivePump(LiveHub& hub, QObject* parent) : QObject(parent), m_hub(hub)
{
    m_hub.SetWake([this] {
        if (!m_posted.exchange(true)) QMetaObject::invokeMethod(this, &LivePump::RunNow, Qt::QueuedConnection);
    });
}

LivePump::~LivePump() { m_hub.SetWake(nullptr); }

void LivePump::RunNow()
{
    m_posted.store(false);
    for (const auto& pump : m_pumps) pump();
}
