// A listener that counts connection reports and lets a test wait for the disconnection.
#pragma once

#include "device/radar_device.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace hxtest {

struct LinkListener : IRadarDeviceListener {
    void OnRadarDeviceConnected(IRadarDevice*, uint64_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++connected;
    }
    void OnRadarDeviceDisconnected(IRadarDevice*, uint64_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++disconnected;
        cv.notify_all();
    }
    bool WaitDisconnected()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return disconnected > 0; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    int connected = 0;
    int disconnected = 0;
};

}  // namespace hxtest
