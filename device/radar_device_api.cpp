// The exported calls: thin forwards to the handle's object.
#include "radar_device.h"
#include "radar_device_impl.h"

using hxdev::CRadarDevice;

namespace {
// Handles come from the Create call below, which makes a CRadarDevice, so the downcast is done
// without a run-time check. A null handle stays null through it.
CRadarDevice* Dev(IRadarDevice* device) { return static_cast<CRadarDevice*>(device); }
}  // namespace

// The caller owns the new object and gives it back through Destroy. No port is opened and no
// thread runs until an open call succeeds in finding a transport.
IRadarDevice* QMX_Interface_RadarDevice_Serial_Create() { return new CRadarDevice(); }

// Deleting through the concrete type runs the CRadarDevice destructor, which closes the link and
// joins the I/O thread. A null handle is a no-op. Call it from outside the I/O thread, since the
// destructor waits for that thread to end.
void QMX_Interface_RadarDevice_Serial_Destroy(IRadarDevice* device) { delete Dev(device); }

int QMX_Interface_RadarDevice_Serial_AddRadarDeviceListener(IRadarDevice* device, IRadarDeviceListener* listener,
                                                            uint64_t context)
{
    // 0 stands for a null handle or a null listener. Adding a listener that is already registered
    // replaces its context and still gives 1.
    return device ? Dev(device)->AddListener(listener, context) : 0;
}

int QMX_Interface_RadarDevice_Serial_DelRadarDeviceListener(IRadarDevice* device, IRadarDeviceListener* listener)
{
    // 0 means a null handle or a listener that was not registered.
    return device ? Dev(device)->DelListener(listener) : 0;
}

int QMX_Interface_RadarDevice_Serial_OpenByPortNum(IRadarDevice* device, int portNumber, uint32_t baudRate,
                                                   uint8_t dataBits, uint8_t parity, uint8_t stopBits, int protocol,
                                                   int enterCmdMode, int readVersion, int readSerial,
                                                   int ackTimeoutMs, int settleMs)
{
    // Without an object there is nowhere to store an error text, so GetLastError has its own
    // message for this case.
    if (!device) return 0;
    return Dev(device)->Open(portNumber, baudRate, dataBits, parity, stopBits, protocol, enterCmdMode, readVersion,
                             readSerial, ackTimeoutMs, settleMs);
}

int QMX_Interface_RadarDevice_Serial_Close(IRadarDevice* device) { return device ? Dev(device)->Close() : 0; }

int QMX_Interface_RadarDevice_IsConnected(IRadarDevice* device) { return device && Dev(device)->IsConnected() ? 1 : 0; }

void QMX_Interface_RadarDevice_GetLastError(IRadarDevice* device, CBaseStringA& out)
{
    // LastError returns a string by value. That temporary lives to the end of this statement, so
    // the pointer is valid during Set and not afterwards.
    out.Set(device ? Dev(device)->LastError().c_str() : "No device handle");
}

int QMX_Interface_RadarDevice_StartCmdMode(IRadarDevice* device, int protocol, int ackTimeoutMs, int settleMs)
{
    return device ? Dev(device)->StartCmdMode(protocol, ackTimeoutMs, settleMs) : 0;
}

int QMX_Interface_RadarDevice_StopCmdMode(IRadarDevice* device, int ackTimeoutMs)
{
    return device ? Dev(device)->StopCmdMode(ackTimeoutMs) : 0;
}

uint16_t QMX_Interface_RadarDevice_StopCmdModeStatus(IRadarDevice* device, int ackTimeoutMs)
{
    return device ? Dev(device)->LeaveCmdMode(ackTimeoutMs) : RADAR_STATUS_NOT_CONNECTED;
}

int QMX_Interface_RadarDevice_Protocol_GetParameter(IRadarDevice* device, uint16_t command, uint16_t count,
                                                    const uint16_t* ids, uint32_t* values, int timeoutMs)
{
    // All failures fold into 0; use the Status variant to tell a time-out from a refusal. A count
    // of 0 gives 1 without any traffic, even on a closed port.
    return device && Dev(device)->GetParameter(command, count, ids, values, timeoutMs) == RADAR_STATUS_OK ? 1 : 0;
}

uint16_t QMX_Interface_RadarDevice_Protocol_GetParameterStatus(IRadarDevice* device, uint16_t command, uint16_t count,
                                                               const uint16_t* ids, uint32_t* values, int timeoutMs)
{
    // A null handle reports the same status as a closed port, so callers need one test for both.
    return device ? Dev(device)->GetParameter(command, count, ids, values, timeoutMs) : RADAR_STATUS_NOT_CONNECTED;
}

int QMX_Interface_RadarDevice_Protocol_SetParameter(IRadarDevice* device, uint16_t command, uint16_t count,
                                                    const uint16_t* ids, const uint32_t* values, int timeoutMs)
{
    // 1 needs an acknowledgement whose return code passes the check, not just a completed write.
    return device && Dev(device)->SetParameter(command, count, ids, values, timeoutMs) == RADAR_STATUS_OK ? 1 : 0;
}

uint16_t QMX_Interface_RadarDevice_Protocol_SetParameterStatus(IRadarDevice* device, uint16_t command, uint16_t count,
                                                               const uint16_t* ids, const uint32_t* values,
                                                               int timeoutMs)
{
    return device ? Dev(device)->SetParameter(command, count, ids, values, timeoutMs) : RADAR_STATUS_NOT_CONNECTED;
}

void QMX_Interface_RadarDevice_CancelWait(IRadarDevice* device)
{
    // This takes no command lock, so another thread can call it while a command is waiting for its
    // answer.
    if (device) Dev(device)->CancelWait();
}

int QMX_Interface_RadarDevice_HasAnswered(IRadarDevice* device) { return device && Dev(device)->HasAnswered() ? 1 : 0; }

int QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(IRadarDevice* device)
{
    // A null handle gives 0, so a caller that divides its data by this size must test for 0 first.
    return device ? Dev(device)->WriteBufferMaxSize() : 0;
}

uint16_t QMX_Interface_RadarDevice_Protocol_SendCommand(IRadarDevice* device, uint16_t command, const void* payload,
                                                        uint32_t length, RadarAckChecker checker, uint64_t context,
                                                        int timeoutMs)
{
    if (!device) return RADAR_STATUS_NOT_CONNECTED;
    // A null checker selects the default return-code check. The context is handed to the checker
    // unchanged.
    return Dev(device)->SendCommand(command, payload, length, checker, context, timeoutMs);
}

int QMX_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(IRadarDevice* device, uint16_t command,
                                                              const void* payload, uint32_t length)
{
    // 1 says that the frame was written; whether the module accepted it stays unknown.
    return device ? Dev(device)->SendNoAck(command, payload, length) : 0;
}

int QMX_Interface_RadarDevice_Protocol_SetABDMode(IRadarDevice* device)
{
    // This call and SetDataTransferMode differ just in the value passed, 4 here and 0 there. Both
    // wait for the acknowledgement.
    return device ? Dev(device)->SetFunctionMode(4) : 0;
}

int QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(IRadarDevice* device)
{
    return device ? Dev(device)->SetFunctionMode(0) : 0;
}

int QMX_Interface_RadarDevice_Start(IRadarDevice* device) { return device ? Dev(device)->Start() : 0; }

int QMX_Interface_RadarDevice_Stop(IRadarDevice* device) { return device ? Dev(device)->Stop() : 0; }

int QMX_Interface_RadarDevice_BeginRawCapture(IRadarDevice* device)
{
    // BeginRawCapture returns nothing, so the result 1 tells the caller no more than that the
    // handle was not null.
    if (!device) return 0;
    device->BeginRawCapture();
    return 1;
}

int QMX_Interface_RadarDevice_FetchDataBuffer(IRadarDevice* device, RadarDataBlock* block, int timeoutMs)
{
    // After a result of 1 the caller holds a block that has to go back through CommitDataBuffer.
    return device ? Dev(device)->Fetch(block, timeoutMs) : 0;
}

int QMX_Interface_RadarDevice_CommitDataBuffer(IRadarDevice* device, RadarDataBlock* block)
{
    return device ? Dev(device)->Commit(block) : 0;
}

uint64_t QMX_Interface_RadarDevice_GetDroppedBytes(IRadarDevice* device)
{
    return device ? Dev(device)->DroppedBytes() : 0;
}

int QMX_Interface_RadarDevice_GetVersion(IRadarDevice* device, CBaseStringA& out)
{
    // The result tells whether there was a handle, not whether a version was read. If the open
    // call did not ask for it, or the module did not answer, this still gives 1.
    out.Set(device ? Dev(device)->Version().c_str() : "");
    return device ? 1 : 0;
}

int QMX_Interface_RadarDevice_GetSerialNumber(IRadarDevice* device, CBaseStringA& out)
{
    // As with the version, 1 does not prove that the module delivered a serial number.
    out.Set(device ? Dev(device)->SerialNumber().c_str() : "");
    return device ? 1 : 0;
}

size_t QMX_Interface_RadarDevice_GetSerialNumberLength(IRadarDevice* device)
{
    return device ? Dev(device)->SerialNumberLength() : 0;
}
