/*
 * Records which user holds each device's received stream, and forwards the procedure interface to
 * the device library. The three free functions share one map under one mutex. The capture calls do
 * not look at the claim, so a procedure has to claim the stream before BeginRawCapture and release
 * it when done.
 */
#include "module_procedure_link.h"

#include "device/common/time_utils.h"
#include "device/radar_catalogue.h"

#include <map>
#include <mutex>

namespace {
std::mutex g_claimMutex;
// Keyed by address, so a claim should be released before its device is destroyed; a later device
// at the same address would otherwise appear taken.
std::map<const IRadarDevice*, ReceiveStreamUser> g_claims;
}  // namespace

bool ClaimReceiveStream(const IRadarDevice* device, ReceiveStreamUser who)
{
    if (!device || who == ReceiveStreamUser::None) return true;
    std::lock_guard<std::mutex> guard(g_claimMutex);
    // Leaves an existing entry untouched. Repeated claims by one user are not counted, so a single
    // release ends them all.
    auto [it, inserted] = g_claims.try_emplace(device, who);
    return inserted || it->second == who;
}

void ReleaseReceiveStream(const IRadarDevice* device, ReceiveStreamUser who)
{
    std::lock_guard<std::mutex> guard(g_claimMutex);
    auto it = g_claims.find(device);
    if (it != g_claims.end() && it->second == who) g_claims.erase(it);
}

ReceiveStreamUser ReceiveStreamHolder(const IRadarDevice* device)
{
    // Only a snapshot, since the holder can change once the lock is gone.
    std::lock_guard<std::mutex> guard(g_claimMutex);
    auto it = g_claims.find(device);
    return it == g_claims.end() ? ReceiveStreamUser::None : it->second;
}

bool RadarProcedureLink::IsConnected() { return QMX_Interface_RadarDevice_IsConnected(m_device) != 0; }

bool RadarProcedureLink::StartCmdMode()
{
    return QMX_Interface_RadarDevice_StartCmdMode(m_device, RADAR_PROTOCOL_VERSION_2, 500, 150) != 0;
}

void RadarProcedureLink::StopCmdMode() { QMX_Interface_RadarDevice_StopCmdMode(m_device, 500); }

uint16_t RadarProcedureLink::SendCommand(uint16_t command, const uint8_t* payload, uint32_t length, uint16_t* value,
                                         int timeoutMs)
{
    // The pointer travels as an integer argument for the acknowledgement callback.
    if (value)
        return QMX_Interface_RadarDevice_Protocol_SendCommand(m_device, command, payload, length,
                                                              CheckCmdAckData_Value16,
                                                              reinterpret_cast<uint64_t>(value), timeoutMs);
    return QMX_Interface_RadarDevice_Protocol_SendCommand(m_device, command, payload, length, CheckCmdAckData_RetCode,
                                                          0, timeoutMs);
}

void RadarProcedureLink::BeginRawCapture() { QMX_Interface_RadarDevice_BeginRawCapture(m_device); }
void RadarProcedureLink::EndRawCapture() { QMX_Interface_RadarDevice_Stop(m_device); }

bool RadarProcedureLink::FetchDataBuffer(RadarDataBlock* block, int timeoutMs)
{
    return QMX_Interface_RadarDevice_FetchDataBuffer(m_device, block, timeoutMs) != 0;
}

void RadarProcedureLink::CommitDataBuffer(RadarDataBlock* block) { QMX_Interface_RadarDevice_CommitDataBuffer(m_device, block); }

void RadarProcedureLink::Sleep(int ms) { HQ_Sleep(static_cast<uint32_t>(ms)); }

// The leading :: selects the free function; the member of the same name would hide it.
bool RadarProcedureLink::ClaimReceiveStream() { return ::ClaimReceiveStream(m_device, ReceiveStreamUser::SaturationCheck); }
void RadarProcedureLink::ReleaseReceiveStream() { ::ReleaseReceiveStream(m_device, ReceiveStreamUser::SaturationCheck); }
