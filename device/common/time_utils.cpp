/*
 * Pauses the calling thread and reads a steady clock, so measured intervals ignore wall-clock
 * changes.
 */
#include "time_utils.h"

#include <chrono>
#include <thread>

void HQ_Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint64_t MS_GetTime()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
