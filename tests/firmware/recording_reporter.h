// IFirmwareReporter that keeps everything it was told, for assertions (thread-safe).
#pragma once

#include "firmware/core/firmware_reporter.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

// One ShowMessage call; ShowMessage fills it by position, so the member order must stay text,
// caption, style.
struct RecordedBox {
    std::string text;
    int caption = 0;
    uint32_t style = 0;
};

class CRecordingReporter : public IFirmwareReporter {
public:
    void SetText(const char* control, const std::string& text) override
    {
        std::lock_guard<std::mutex> l(m);
        texts[control] = text;
        // texts holds the latest text for a control, while textLog keeps the whole sequence,
        // repeats included.
        textLog[control].push_back(text);
    }
    void SetProgress(const char* control, int64_t maximum, int64_t value) override
    {
        std::lock_guard<std::mutex> l(m);
        // A negative maximum leaves the stored one untouched, while the value is recorded either
        // way.
        if (maximum >= 0) maxima[control] = maximum;
        values[control] = value;
    }
    void SetVisible(const char* control, bool visible) override
    {
        std::lock_guard<std::mutex> l(m);
        visibility[control].push_back(visible);
    }
    void AppendInfo(const std::string& text) override
    {
        std::lock_guard<std::mutex> l(m);
        info.push_back(text);
    }
    void SetPartitions(const std::vector<std::pair<std::string, int>>& items, int sel) override
    {
        std::lock_guard<std::mutex> l(m);
        partitions = items;
        selected = sel;
        ++partitionUpdates;
    }
    int ShowMessage(const std::string& text, int caption, uint32_t style) override
    {
        std::lock_guard<std::mutex> l(m);
        boxes.push_back({text, caption, style});
        // The answer is 1 whatever the style, so code that asks a question takes the same branch
        // on each run.
        return 1;
    }

    // Held by the recording methods alone; a test that reads the fields while another thread may
    // still report has to lock it itself.
    std::mutex m;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<std::string>> textLog;
    std::map<std::string, int64_t> maxima, values;
    std::map<std::string, std::vector<bool>> visibility;
    std::vector<std::string> info;
    std::vector<std::pair<std::string, int>> partitions;
    // Stays at -2 until SetPartitions runs, which tells "not called yet" from a call that passed
    // -1.
    int selected = -2;
    int partitionUpdates = 0;
    std::vector<RecordedBox> boxes;
};
