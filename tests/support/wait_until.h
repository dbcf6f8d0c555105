// Waits for a condition another thread, a pty or a timer makes true: polls it until it holds
// or the bound passes, so a test never samples state that is still on its way.
#pragma once

#include <chrono>
#include <thread>

namespace hxtest {

template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace hxtest
