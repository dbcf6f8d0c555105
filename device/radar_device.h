// Radar device library: serial link to the module, framing, acknowledgements, receive queue.
//
// C-style calls over an opaque IRadarDevice handle. Every call is thread-safe: the UI thread
// and worker threads use one handle at the same time. Each open port has one I/O thread that
// reads the link, matches acknowledgements and queues received bytes; writes are serialised and
// commands run one at a time (a second caller waits for the first to finish).
//
// Results: calls returning int give nonzero for success. Calls returning uint16_t give a status,
// 0 = success; besides the module's own codes the library reports RADAR_STATUS_* below.
//
// Listeners: OnRadarDeviceConnected runs on the thread that opened the port, after the open
// sequence. OnRadarDeviceDisconnected runs on the thread that closed the port, or on the I/O
// thread when the link is lost (unplug, read error): by then the port is closed and
// IsConnected gives 0. Listeners marshal to their UI thread themselves and must not block
// waiting for a thread that may be inside a library call.
//
// In-process simulator ports live beside the simulator (hx_sim_transport,
// inprocess_sim_transport.h) and plug in through the transport registry.
#pragma once

#include "device/common/base_string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum eRADAR_PROTOCOL_VERSION {
    RADAR_PROTOCOL_VERSION_1 = 1,
    RADAR_PROTOCOL_VERSION_2 = 2,
};

// Library status codes (besides 0 and the module's own).
constexpr uint16_t RADAR_STATUS_OK = 0x0000;
constexpr uint16_t RADAR_STATUS_NOT_CONNECTED = 0xA001;
constexpr uint16_t RADAR_STATUS_TIMEOUT = 0xA002;
constexpr uint16_t RADAR_STATUS_WRITE_FAILED = 0xA003;
constexpr uint16_t RADAR_STATUS_MALFORMED_ACK = 0xA004;
constexpr uint16_t RADAR_STATUS_BAD_LENGTH = 0xA005;

// What a request's status means to its caller: the link is gone (or never took the request),
// the module kept silent, or it answered with something other than success (its own non-zero
// status, or an answer the library could not use).
enum class RadarOutcome { Ok,
                          LinkLost,
                          NoAnswer,
                          Refused };
constexpr RadarOutcome RadarOutcomeOf(uint16_t status)
{
    switch (status) {
    case RADAR_STATUS_OK: return RadarOutcome::Ok;
    case RADAR_STATUS_NOT_CONNECTED:
    case RADAR_STATUS_WRITE_FAILED: return RadarOutcome::LinkLost;
    case RADAR_STATUS_TIMEOUT: return RadarOutcome::NoAnswer;
    default: return RadarOutcome::Refused;
    }
}
// True for the library's own codes (then no value field of the answer was read).
constexpr bool IsRadarLibraryStatus(uint16_t status)
{
    return status >= RADAR_STATUS_NOT_CONNECTED && status <= RADAR_STATUS_BAD_LENGTH;
}

// Turns the acknowledgement bytes (after the echoed command word: status first, then the
// command's value fields) into a status.
using RadarAckChecker = uint16_t (*)(eRADAR_PROTOCOL_VERSION protocol, const uint8_t* data, int len, uint64_t context);

class IRadarDevice {
public:
    // Empties the receive queue and turns collection on, so the bytes that arrive from now on
    // are handed out by FetchDataBuffer (used before a command whose answer is a frame in the
    // raw stream, such as the saturation check's result).
    virtual void BeginRawCapture() = 0;

protected:
    ~IRadarDevice() = default;  // freed with QMX_Interface_RadarDevice_Serial_Destroy only
};

class IRadarDeviceListener {
public:
    virtual ~IRadarDeviceListener() = default;
    virtual void OnRadarDeviceConnected(IRadarDevice* device, uint64_t context) = 0;
    virtual void OnRadarDeviceDisconnected(IRadarDevice* device, uint64_t context) = 0;
    // Bytes received and sent in the last second, about once a second while open (I/O thread).
    virtual void OnRadarDeviceUpdateTransferSpeed(IRadarDevice* device, uint64_t rxBytesPerSecond,
                                                  uint64_t txBytesPerSecond)
    {
        (void)device;
        (void)rxBytesPerSecond;
        (void)txBytesPerSecond;
    }
};

// One block of received bytes, owned by the library. Valid until it is committed or the
// handle destroyed; restarting collection (Start, BeginRawCapture) and closing the port drop
// what is still queued but leave handed-out blocks alone, so a reader that still holds one
// never reads freed memory.
struct RadarDataBlock {
    uint8_t* data = nullptr;
    int32_t length = 0;
};

// Largest block FetchDataBuffer hands out.
constexpr int RADAR_DATA_BLOCK_MAX = 4096;

IRadarDevice* QMX_Interface_RadarDevice_Serial_Create();
// Closes the port (listeners told) and frees the handle. Null is ignored.
void QMX_Interface_RadarDevice_Serial_Destroy(IRadarDevice* device);

int QMX_Interface_RadarDevice_Serial_AddRadarDeviceListener(IRadarDevice* device, IRadarDeviceListener* listener,
                                                            uint64_t context);
int QMX_Interface_RadarDevice_Serial_DelRadarDeviceListener(IRadarDevice* device, IRadarDeviceListener* listener);

// Opens the port with the given number (COMn: n; other names: the process port registry) at
// baud, data bits (5..8), parity (0 none, 1 odd, 2 even, 3 mark, 4 space) and stop bits
// (0 one, 1 one and a half, 2 two). The trailing six:
//   protocol      protocol version sent when entering command mode (2);
//   enterCmdMode  nonzero: enter command mode and stay in it;
//   readVersion   nonzero: read the firmware version (GetVersion);
//   readSerial    nonzero: read the serial number (GetSerialNumber);
//   ackTimeoutMs  time-out of those commands;
//   settleMs      wait after entering command mode.
// Version and serial number are read inside command mode, entered for them alone (and left
// again) when enterCmdMode is 0. Their failure does not fail the open: the result is nonzero
// when the port is open. An already open handle is closed first. Listeners are told; a link
// lost during the open sequence fails the open and tells them nothing.
int QMX_Interface_RadarDevice_Serial_OpenByPortNum(IRadarDevice* device, int portNumber, uint32_t baudRate,
                                                   uint8_t dataBits, uint8_t parity, uint8_t stopBits, int protocol,
                                                   int enterCmdMode, int readVersion, int readSerial,
                                                   int ackTimeoutMs, int settleMs);
// Closes the port; listeners told when it was open. Harmless when closed.
int QMX_Interface_RadarDevice_Serial_Close(IRadarDevice* device);
int QMX_Interface_RadarDevice_IsConnected(IRadarDevice* device);
// Why the last open failed ("no such port", permission text naming the port and the fix, ...).
void QMX_Interface_RadarDevice_GetLastError(IRadarDevice* device, CBaseStringA& out);

// Command mode: 0x00FF with the protocol version (one retry on failure), then settleMs of
// quiet; the module's reply sets the write-buffer size. 0x00FE leaves it.
int QMX_Interface_RadarDevice_StartCmdMode(IRadarDevice* device, int protocol, int ackTimeoutMs, int settleMs);
int QMX_Interface_RadarDevice_StopCmdMode(IRadarDevice* device, int ackTimeoutMs);
// The same leave, telling the outcomes apart as the *Status calls below do.
uint16_t QMX_Interface_RadarDevice_StopCmdModeStatus(IRadarDevice* device, int ackTimeoutMs);

// Parameter read (0x0008) and writes (0x0007, 0x0012): nonzero when the module answered with
// status 0 (and, for a read, one value per id).
int QMX_Interface_RadarDevice_Protocol_GetParameter(IRadarDevice* device, uint16_t command, uint16_t count,
                                                    const uint16_t* ids, uint32_t* values, int timeoutMs);
int QMX_Interface_RadarDevice_Protocol_SetParameter(IRadarDevice* device, uint16_t command, uint16_t count,
                                                    const uint16_t* ids, const uint32_t* values, int timeoutMs);
// The same, telling the outcomes apart: 0; the module's own non-zero status (refused);
// RADAR_STATUS_TIMEOUT (no answer); RADAR_STATUS_NOT_CONNECTED (link lost);
// RADAR_STATUS_WRITE_FAILED; RADAR_STATUS_MALFORMED_ACK; RADAR_STATUS_BAD_LENGTH (a read answer
// without one value per id).
uint16_t QMX_Interface_RadarDevice_Protocol_GetParameterStatus(IRadarDevice* device, uint16_t command, uint16_t count,
                                                               const uint16_t* ids, uint32_t* values, int timeoutMs);
uint16_t QMX_Interface_RadarDevice_Protocol_SetParameterStatus(IRadarDevice* device, uint16_t command, uint16_t count,
                                                               const uint16_t* ids, const uint32_t* values,
                                                               int timeoutMs);
// Nonzero when the module has sent anything framed as an acknowledgement since the port was
// opened, awaited or not (a late answer counts: the module heard and acted).
int QMX_Interface_RadarDevice_HasAnswered(IRadarDevice* device);
// Any thread: the command waiting for its answer right now gives up at once, as on its
// time-out (RADAR_STATUS_TIMEOUT; its answer, should it come, is dropped like a late one).
// Later commands are not affected. For Ctrl+C in the command line.
void QMX_Interface_RadarDevice_CancelWait(IRadarDevice* device);
// Largest request frame in bytes (12 of them framing): min(256, what the module reported when
// command mode was last entered); 64 before that.
int QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(IRadarDevice* device);
// Sends a command and waits for its acknowledgement; checker null means status only.
uint16_t QMX_Interface_RadarDevice_Protocol_SendCommand(IRadarDevice* device, uint16_t command, const void* payload,
                                                        uint32_t length, RadarAckChecker checker, uint64_t context,
                                                        int timeoutMs);
// Sends without waiting for an answer; nonzero when written.
int QMX_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(IRadarDevice* device, uint16_t command,
                                                              const void* payload, uint32_t length);
// Function-mode writes: 4 (ABD report stream) and 0 (data transfer).
int QMX_Interface_RadarDevice_Protocol_SetABDMode(IRadarDevice* device);
int QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(IRadarDevice* device);

// Collection of received bytes for FetchDataBuffer: Start empties the queue and turns it on,
// Stop turns it off and empties it. Acknowledgements consumed by a waiting command are never
// queued, and while command mode lasts (from a StartCmdMode that succeeded to a StopCmdMode
// that succeeded) no acknowledgement frame is queued at all, awaited or not. So collection may
// start in command mode, and a stream that the module begins the moment command mode is left
// is collected from its first byte:
//   StartCmdMode, Protocol_SetABDMode, Start, StopCmdMode, then FetchDataBuffer.
int QMX_Interface_RadarDevice_Start(IRadarDevice* device);
int QMX_Interface_RadarDevice_Stop(IRadarDevice* device);
// Same as device->BeginRawCapture().
int QMX_Interface_RadarDevice_BeginRawCapture(IRadarDevice* device);
// Waits up to timeoutMs for received bytes; nonzero with a block (at most 4096 bytes, in
// arrival order), 0 after the time-out or when the link is down.
int QMX_Interface_RadarDevice_FetchDataBuffer(IRadarDevice* device, RadarDataBlock* block, int timeoutMs);
int QMX_Interface_RadarDevice_CommitDataBuffer(IRadarDevice* device, RadarDataBlock* block);
// Received bytes the queue dropped since collection last started: the oldest go once more
// than 8 MiB wait unfetched (a reader that fell behind). Shown beside the report scanner's
// counters, as bytes that never reached it.
uint64_t QMX_Interface_RadarDevice_GetDroppedBytes(IRadarDevice* device);

// Texts cached by the last open (empty when not read).
int QMX_Interface_RadarDevice_GetVersion(IRadarDevice* device, CBaseStringA& out);
int QMX_Interface_RadarDevice_GetSerialNumber(IRadarDevice* device, CBaseStringA& out);
// The serial number's length as the module gave it: more than GetSerialNumber's when the answer
// was too long for the link to take (GetSerialNumber is then empty).
size_t QMX_Interface_RadarDevice_GetSerialNumberLength(IRadarDevice* device);
