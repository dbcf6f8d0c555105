// Keeps the screen saver and sleep away while a long recording runs: the desktop's D-Bus
// screen-saver inhibit where a session bus is present, the system call on Windows, otherwise
// nothing. Begin and End nest; tests install their own implementation to count the calls.
#pragma once

class IKeepAwake {
public:
    virtual ~IKeepAwake() = default;
    virtual void Begin() = 0;
    virtual void End() = 0;
};

IKeepAwake& KeepAwake();
// Installs an implementation (null restores the platform's); returns the previous override.
IKeepAwake* SetKeepAwake(IKeepAwake* keepAwake);
