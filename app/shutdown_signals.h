// Turns the platform's request to end the process (SIGINT and SIGTERM; Ctrl+C, Ctrl+Break and
// console close on Windows) into a call on the UI thread, so that the main window closes the
// normal way: pages stopped, settings saved, module returned to function mode, port closed.
#pragma once

#include <functional>
#include <memory>

class CShutdownSignals {
public:
    CShutdownSignals();
    ~CShutdownSignals();
    CShutdownSignals(const CShutdownSignals&) = delete;
    CShutdownSignals& operator=(const CShutdownSignals&) = delete;

    // onRequest runs on the thread that called Install (which needs a running event loop),
    // once per request. False when the platform offers no such hook.
    bool Install(std::function<void()> onRequest);
    // Restores the previous handlers. Also done by the destructor.
    void Uninstall();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
