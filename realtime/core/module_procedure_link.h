// What threshold generation and the saturation check need of the device: command mode, one
// command with its acknowledgement, the raw received stream, and a sleep. The procedures run
// against this so that tests can script the module exchange by exchange; the device form
// (RadarProcedureLink) is what the dialogs and the command line use.
#pragma once

#include "device/radar_device.h"

#include <cstdint>

// Who uses a device's received-byte stream. The realtime stream, the capture recorder and the
// saturation check all switch collection on and off and empty the block queue, so only one of
// them may run on a device at a time; the claim is process-wide and keyed by the device handle.
enum class ReceiveStreamUser { None,
                               RealtimeStream,
                               SaturationCheck,
                               CaptureRecorder };

// True when who now holds the device's stream (also when it already did); false while another
// user holds it. A null device can always be claimed.
bool ClaimReceiveStream(const IRadarDevice* device, ReceiveStreamUser who);
// Releases the claim when who holds it; harmless otherwise.
void ReleaseReceiveStream(const IRadarDevice* device, ReceiveStreamUser who);
ReceiveStreamUser ReceiveStreamHolder(const IRadarDevice* device);

class IModuleProcedureLink {
public:
    virtual ~IModuleProcedureLink() = default;
    virtual bool IsConnected() = 0;
    // Command mode with the tool's usual arguments (2, 500, 150) and (500).
    virtual bool StartCmdMode() = 0;
    virtual void StopCmdMode() = 0;
    // Sends command with payload and waits up to timeoutMs: the acknowledgement's status.
    // With value, the acknowledgement must be status + uint16 value (any other length gives
    // RADAR_STATUS_BAD_LENGTH and leaves *value alone); without, status only.
    virtual uint16_t SendCommand(uint16_t command, const uint8_t* payload, uint32_t length, uint16_t* value,
                                 int timeoutMs) = 0;
    // Empties the receive queue and turns collection on; EndRawCapture turns it off again.
    virtual void BeginRawCapture() = 0;
    virtual void EndRawCapture() = 0;
    // The library's block calls: nonzero with a block; every fetched block is committed.
    virtual bool FetchDataBuffer(RadarDataBlock* block, int timeoutMs) = 0;
    virtual void CommitDataBuffer(RadarDataBlock* block) = 0;
    virtual void Sleep(int ms) = 0;
    // The saturation check's claim on the received stream (see ClaimReceiveStream).
    virtual bool ClaimReceiveStream() { return true; }
    virtual void ReleaseReceiveStream() {}
};

// Over a device handle (not owned).
class RadarProcedureLink final : public IModuleProcedureLink {
public:
    explicit RadarProcedureLink(IRadarDevice* device) : m_device(device) {}
    bool IsConnected() override;
    bool StartCmdMode() override;
    void StopCmdMode() override;
    uint16_t SendCommand(uint16_t command, const uint8_t* payload, uint32_t length, uint16_t* value,
                         int timeoutMs) override;
    void BeginRawCapture() override;
    void EndRawCapture() override;
    bool FetchDataBuffer(RadarDataBlock* block, int timeoutMs) override;
    void CommitDataBuffer(RadarDataBlock* block) override;
    void Sleep(int ms) override;
    bool ClaimReceiveStream() override;
    void ReleaseReceiveStream() override;

private:
    IRadarDevice* m_device;
};
