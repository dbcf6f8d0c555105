#include "sim_firmware.h"

#include "sim_protocol.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace hxsim {

namespace {
constexpr char kMarker[] = "HX8K-VERSION=";
constexpr size_t kMaxVersionLen = 31;

bool IsVersionChar(uint8_t c)
{
    return std::isalnum(c) || c == '.' || c == '_' || c == '-';
}

FirmwareAck Fail(uint32_t code) { return FirmwareAck{status::kRefused, code, false}; }
}  // namespace

std::string FindVersionMarker(const std::vector<uint8_t>& image)
{
    const size_t m = sizeof(kMarker) - 1;
    for (size_t i = 0; i + m <= image.size(); ++i) {
        if (std::memcmp(&image[i], kMarker, m) != 0) continue;
        std::string v;
        for (size_t j = i + m; j < image.size() && IsVersionChar(image[j]) && v.size() < kMaxVersionLen; ++j)
            v.push_back(static_cast<char>(image[j]));
        if (!v.empty()) return v;
    }
    return {};
}

uint32_t ByteSum(const uint8_t* data, size_t len)
{
    uint32_t s = 0;
    for (size_t i = 0; i < len; ++i) s += data[i];
    return s;
}

FirmwareStore::FirmwareStore(const std::string& version)
{
    for (auto& p : m_parts) p.version = version;
}

std::string FirmwareStore::RunningVersion() const
{
    return m_running >= 0 && m_running < kPartitions ? m_parts[m_running].version : std::string();
}

FirmwareAck FirmwareStore::FileInfo(const std::vector<uint8_t>& payload, uint32_t packetMax)
{
    m_session = {};
    if (payload.size() != 12) return Fail(fwerr::kBadFileInfo);
    const uint32_t mask = GetU32(&payload[0]);
    const uint32_t size = GetU32(&payload[4]);
    int partition = -1;
    for (int i = 0; i < kPartitions; ++i)
        if (mask == (1u << i)) partition = i;
    if (partition < 0 || size == 0 || size > kMaxImageSize) return Fail(fwerr::kBadFileInfo);
    m_session.active = true;
    m_session.partition = partition;
    m_session.size = size;
    m_session.checksum = GetU32(&payload[8]);
    m_session.packetMax = packetMax;
    // The old image is being overwritten: it no longer boots.
    m_parts[partition].valid = false;
    return FirmwareAck{status::kOk, packetMax, false};
}

FirmwareAck FirmwareStore::DataPacket(const std::vector<uint8_t>& payload, int refusePacket)
{
    if (!m_session.active) return Fail(fwerr::kNoFileInfo);
    if (payload.size() < 9) return Fail(fwerr::kPacketTooLarge);
    const uint32_t seq = GetU32(&payload[0]);
    const uint32_t sum = GetU32(&payload[4]);
    const uint8_t* data = payload.data() + 8;
    const size_t n = payload.size() - 8;
    // Room for one full packet plus the pad bytes of the last one.
    if (m_session.packetMax < 21 || n > m_session.packetMax - 20 + 3) return Fail(fwerr::kPacketTooLarge);
    if (seq != m_session.nextSeq) return Fail(fwerr::kWrongSequence);
    if (ByteSum(data, n) != sum) return Fail(fwerr::kPacketChecksum);
    if (refusePacket >= 0 && seq == static_cast<uint32_t>(refusePacket)) return Fail(fwerr::kWriteFailed);
    m_session.data.insert(m_session.data.end(), data, data + n);
    ++m_session.nextSeq;
    if (m_session.data.size() < m_session.size) return FirmwareAck{status::kOk, 0, false};

    // Complete: the image sum, extended with 0xFF to a multiple of 4 bytes, must match.
    const size_t padded = (m_session.size + 3u) & ~size_t{3};
    const size_t counted = std::min(m_session.data.size(), padded);
    const uint32_t total = ByteSum(m_session.data.data(), counted) + 0xFFu * static_cast<uint32_t>(padded - counted);
    Session done = std::move(m_session);
    m_session = {};
    if (total != done.checksum) return Fail(fwerr::kImageChecksum);
    done.data.resize(done.size);
    Partition& part = m_parts[done.partition];
    const std::string found = FindVersionMarker(done.data);
    if (!found.empty()) part.version = found;
    part.valid = true;
    m_lastWritten = done.partition;
    return FirmwareAck{status::kOk, 0, true};
}

int FirmwareStore::BootPartition() const
{
    if (m_lastWritten >= 0 && m_parts[m_lastWritten].valid) return m_lastWritten;
    if (m_running >= 0 && m_running < kPartitions && m_parts[m_running].valid) return m_running;
    for (int i = 0; i < kPartitions; ++i)
        if (m_parts[i].valid) return i;
    return -1;
}

}  // namespace hxsim
