// Window messages between threads and widgets. A worker posts a message with two values to the
// widget that owns it; the widget handles it on the UI thread as a CWindowMessageEvent.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdint>

// Private messages of the pages and dialogs (values of the owning dialog's own protocol).
constexpr unsigned HX_WM_PRIVATE_1280 = 0x0500;
constexpr unsigned HX_WM_PRIVATE_1281 = 0x0501;
constexpr unsigned HX_WM_PRIVATE_1282 = 0x0502;
// A typed character delivered later (the numeric edit's delayed '.').
constexpr unsigned HX_WM_CHAR = 0x0102;

class CWindowMessageEvent : public QEvent {
public:
    CWindowMessageEvent(unsigned message, uintptr_t wParam, intptr_t lParam)
        : QEvent(TypeFor(message)), m_message(message), m_wParam(wParam), m_lParam(lParam)
    {
    }

    unsigned Message() const { return m_message; }
    uintptr_t WParam() const { return m_wParam; }
    intptr_t LParam() const { return m_lParam; }

    // 1280 to 1282 are event types of their own (inside Qt's user range); every other message
    // shares one registered type and is told apart by Message().
    static QEvent::Type TypeFor(unsigned message);
    // The event behind e when it is a window message, else null.
    static const CWindowMessageEvent* From(const QEvent* e);

private:
    unsigned m_message;
    uintptr_t m_wParam;
    intptr_t m_lParam;
};

// Queues the message for target's thread (safe from any thread). False for a null target.
bool PostWindowMessage(QObject* target, unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
// Delivers the message at once on the calling thread; returns what target's event() returned.
bool SendWindowMessage(QObject* target, unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
