// Typing into widgets the way the keyboard does: a key press with its text, then the release.
#pragma once

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

// The limit of 128 matters because isDigit also accepts digits of other scripts. Characters
// outside the list give Key_unknown; what was typed then travels only in the event's text.
inline int KeyFor(QChar c)
{
    if (c.isDigit() && c.unicode() < 128) return Qt::Key_0 + (c.unicode() - '0');
    if (c.unicode() >= 'a' && c.unicode() <= 'z') return Qt::Key_A + (c.unicode() - 'a');
    switch (c.unicode()) {
    case '.': return Qt::Key_Period;
    case '-': return Qt::Key_Minus;
    case ' ': return Qt::Key_Space;
    default: return Qt::Key_unknown;
    }
}

// sendEvent delivers at once, so the widget has handled each character before the next one is
// sent.
inline void TypeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, KeyFor(c), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, KeyFor(c), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

inline void PressKey(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Sends only the event and leaves the application's focus widget as it is. It therefore works on
// hidden windows and can be repeated.
inline void LoseFocus(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}
