// A module link scripted exchange by exchange: what each command answers, what each fetch
// hands out, and a log of what the procedure did.
#pragma once

#include "realtime/core/module_procedure_link.h"
#include "device/radar_catalogue.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct ScriptedAnswer {
    uint16_t status = 0;
    std::optional<uint16_t> value;  // the uint16 after the status; none: status-only ack
};

class ScriptedLink : public IModuleProcedureLink {
public:
    bool connected = true;
    bool cmdModeOk = true;
    // The link goes down at this fetch (1-based): that fetch and every later one find nothing.
    int dropLinkAtFetch = 0;
    // False: another user holds the device's received stream.
    bool streamFree = true;
    // Answers per command code, used in order; the last one repeats. No entry: time-out.
    std::map<uint16_t, std::deque<ScriptedAnswer>> answers;
    // One entry per fetch; an empty entry is a fetch that times out. Past the end: time-outs.
    std::deque<Bytes> blocks;

    std::vector<std::string> log;
    std::vector<std::pair<uint16_t, Bytes>> sent;
    int fetches = 0;
    int committed = 0;
    int outstanding = 0;
    int sleptMs = 0;

    bool IsConnected() override { return connected; }
    bool StartCmdMode() override
    {
        log.push_back("StartCmdMode");
        return cmdModeOk;
    }
    void StopCmdMode() override { log.push_back("StopCmdMode"); }
    uint16_t SendCommand(uint16_t command, const uint8_t* payload, uint32_t length, uint16_t* value,
                         int timeoutMs) override
    {
        (void)timeoutMs;
        sent.emplace_back(command, Bytes(payload, payload + length));
        char name[16];
        std::snprintf(name, sizeof name, "0x%04X", command);
        log.push_back(name);
        auto it = answers.find(command);
        if (it == answers.end() || it->second.empty()) return RADAR_STATUS_TIMEOUT;
        const ScriptedAnswer a = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
        if (a.status >= RADAR_STATUS_NOT_CONNECTED) return a.status;  // the library's own: no checker ran
        if (value) {
            if (!a.value) return RADAR_STATUS_BAD_LENGTH;
            *value = *a.value;
        }
        return a.status;
    }
    void BeginRawCapture() override { log.push_back("BeginRawCapture"); }
    void EndRawCapture() override { log.push_back("EndRawCapture"); }
    bool FetchDataBuffer(RadarDataBlock* block, int timeoutMs) override
    {
        (void)timeoutMs;
        ++fetches;
        if (dropLinkAtFetch > 0 && fetches >= dropLinkAtFetch) connected = false;
        if (!connected || blocks.empty()) return false;
        m_current = std::move(blocks.front());
        blocks.pop_front();
        if (m_current.empty()) return false;
        block->data = m_current.data();
        block->length = static_cast<int32_t>(m_current.size());
        ++outstanding;
        return true;
    }
    void CommitDataBuffer(RadarDataBlock* block) override
    {
        ++committed;
        --outstanding;
        block->data = nullptr;
        block->length = 0;
    }
    void Sleep(int ms) override { sleptMs += ms; }
    bool ClaimReceiveStream() override
    {
        if (streamFree) log.push_back("Claim");
        return streamFree;
    }
    void ReleaseReceiveStream() override { log.push_back("Release"); }

    int CountSent(uint16_t code) const
    {
        int n = 0;
        for (const auto& s : sent) n += s.first == code;
        return n;
    }

private:
    Bytes m_current;
};
