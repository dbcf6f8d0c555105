// The firmware operations against the in-process simulator (which checks every packet and the
// whole image) and a scripted module (answers the simulator never gives).
#include "sim/transport/inprocess_sim_transport.h"
#include "firmware/core/firmware_downloader.h"
#include "firmware/core/firmware_image.h"
#include "firmware/core/firmware_image_check.h"
#include "sim/module_simulator.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "recording_reporter.h"
#include "tests/device/scripted_peer.h"
#include "resources/string_table.h"
#include "device/common/serial_ports.h"
#include "device/common/time_utils.h"
#include "resources/ui_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

// The marker goes in from index 1 with a zero byte behind it. For "v9.8.7" it has 19 characters
// and the zero sits at index 20, so an image must have more than 21 bytes to get one; shorter
// images, or an empty version, keep the plain pattern.
std::vector<uint8_t> MakeImage(size_t size, const std::string& version = {})
{
    std::vector<uint8_t> img(size);
    for (size_t i = 0; i < size; ++i) img[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::string marker = "HX8K-VERSION=" + version;
    if (!version.empty() && size > marker.size() + 2) {
        std::copy(marker.begin(), marker.end(), img.begin() + 1);
        img[1 + marker.size()] = 0;
    }
    return img;
}

// Adds the bytes as unsigned 32-bit values, so an overflow would wrap. This is the test's own sum,
// kept apart from the code it checks.
uint32_t Sum(const uint8_t* p, size_t n)
{
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return s;
}
// Reads four bytes with the lowest first. The top byte is cast before the shift, since shifting a
// promoted int by 24 could reach its sign bit.
uint32_t U32(const std::vector<uint8_t>& v, size_t at)
{
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}

class FirmwareCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProcessPreferredUILanguages({"en-US"});
        static std::atomic<int> n{0};
        m_dir = fs::temp_directory_path() / ("hx_fw_core_" + std::to_string(std::random_device{}()) + "_" +
                                             std::to_string(n++));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        m_fw.reset();
        if (m_port) UnregisterInProcessSimulatorPort(m_port);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    void StartSim(const hxsim::SimOptions& o)
    {
        m_port = RegisterInProcessSimulatorPort("fw-core", o);
        ASSERT_GT(m_port, 0);
        m_fw = std::make_unique<CFirmwareDownloader>(m_rec);
        m_fw->SetSerialSetting(SerialSetting{m_port, 256000, 8, 0, 0});
        m_fw->SetResetWaitMs(250);
    }
    std::string WriteImage(const std::vector<uint8_t>& bytes, const std::string& name = "image.bin")
    {
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    std::vector<hxsim::ReceivedCommand> Received(uint16_t code = 0xFFFF)
    {
        std::vector<hxsim::ReceivedCommand> out;
        WithInProcessSimulator(m_port, [&](hxsim::ModuleSimulator& s) {
            for (auto& c : s.ReceivedCommands())
                if (code == 0xFFFF || c.code == code) out.push_back(c);
        });
        return out;
    }
    void WithSim(const std::function<void(hxsim::ModuleSimulator&)>& fn) { WithInProcessSimulator(m_port, fn); }
    // The simulator boots a verified image shortly after the last acknowledgement; its clock
    // runs only while a handle has it open, so the test keeps a handle open meanwhile.
    std::string VersionAfterReboot()
    {
        IRadarDevice* d = QMX_Interface_RadarDevice_Serial_Create();
        QMX_Interface_RadarDevice_Serial_OpenByPortNum(d, m_port, 115200, 8, 0, 0, 2, 0, 0, 0, 500, 50);
        std::string v;
        const uint64_t deadline = MS_GetTime() + 5000;
        while (MS_GetTime() < deadline) {
            bool boot = true;
            WithSim([&](hxsim::ModuleSimulator& s) {
                boot = s.InBootLoader();
                v = s.RunningVersion();
            });
            if (!boot) break;
            HQ_Sleep(10);
        }
        QMX_Interface_RadarDevice_Serial_Destroy(d);
        return v;
    }

    fs::path m_dir;
    int m_port = 0;
    CRecordingReporter m_rec;
    // Declared after the recorder it reports to, so it is also destroyed before it.
    std::unique_ptr<CFirmwareDownloader> m_fw;
};

// The packet arithmetic as the module receives it: chunk sizes, pad bytes only on a shorter
// last chunk, serial numbers, packet sums, the announced checksum, the progress texts.
struct PacketCase {
    const char* name;
    size_t size;
    // The size of a whole packet as announced by the module, of which 20 bytes are not available
    // for data.
    int packetMax;
    // Goes into the upper half of the announced 32-bit value, which the downloader has to ignore.
    uint16_t infoHigh;
    std::vector<size_t> payloadData;  // data + pad bytes of each packet
    uint32_t lastPad;
    uint32_t checksumPad;  // 255 x pad count in the announced checksum
    // Percentages after each packet; an empty list means that the case does not check the texts.
    std::vector<std::string> progress;
};

class FirmwarePackets : public FirmwareCore, public ::testing::WithParamInterface<PacketCase> {};

// Rebuilds the image from what the simulator received and compares it piece by piece. The padding
// is counted twice: once in the announced checksum and once in the packets, and the two can
// differ.
TEST_P(FirmwarePackets, ModuleReceivesExactlyThesePacketsAndVerifiesTheImage)
{
    const PacketCase& c = GetParam();
    hxsim::SimOptions o;
    o.fwPacketMax = c.packetMax;
    o.fwInfoValueHigh = c.infoHigh;
    StartSim(o);
    // An image of 40 bytes or less gets no version, and the check after the reboot at the end is
    // left out for it.
    const auto image = MakeImage(c.size, c.size > 40 ? "v9.8.7" : "");
    ASSERT_TRUE(m_fw->DownloadImage(0, WriteImage(image)));
    EXPECT_EQ(m_fw->LastFailure(), FirmwareFailure::None);

    const auto info = Received(RADAR_CMD_FW_FILE_INFO);
    ASSERT_EQ(info.size(), 1u);
    ASSERT_EQ(info[0].payload.size(), 12u);
    EXPECT_EQ(U32(info[0].payload, 0), 1u);
    EXPECT_EQ(U32(info[0].payload, 4), c.size);
    // The announced sum covers the image and its pad bytes of 0xFF, each of which adds 255.
    EXPECT_EQ(U32(info[0].payload, 8), Sum(image.data(), image.size()) + c.checksumPad);

    const auto packets = Received(RADAR_CMD_FW_DATA_PACKET);
    ASSERT_EQ(packets.size(), c.payloadData.size());
    size_t at = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& p = packets[i].payload;
        // Four bytes of serial number and four bytes of sum stand before the data.
        ASSERT_EQ(p.size(), 8 + c.payloadData[i]);
        EXPECT_EQ(U32(p, 0), i);
        // The packet's sum runs over everything behind those eight bytes, pad bytes included.
        EXPECT_EQ(U32(p, 4), Sum(p.data() + 8, p.size() - 8));
        const uint32_t pad = i + 1 == packets.size() ? c.lastPad : 0;
        const size_t data = c.payloadData[i] - pad;
        // at counts image bytes without padding, so a packet that repeats or skips data fails
        // here.
        EXPECT_TRUE(std::equal(p.begin() + 8, p.begin() + 8 + static_cast<long>(data), image.begin() + static_cast<long>(at)));
        for (size_t k = 8 + data; k < p.size(); ++k) EXPECT_EQ(p[k], 0xFF);
        at += data;
    }
    // With the comparisons above, this shows that the whole image was sent exactly once.
    EXPECT_EQ(at, c.size);
    if (!c.progress.empty()) {
        std::vector<std::string> expected = {"Download Progress: 0.00%\r\n"};
        for (auto& s : c.progress) expected.push_back("Download Progress: " + s + "%\r\n");
        // The complete list is compared: the text for 0 comes first, then one for each packet.
        EXPECT_EQ(m_rec.textLog["DownloadProgressText"], expected);
    }
    EXPECT_EQ(m_rec.maxima["DownloadProgress"], static_cast<int64_t>(c.size));
    EXPECT_EQ(m_rec.values["DownloadProgress"], static_cast<int64_t>(c.size));
    // The notice is shown once at the start and hidden once at the end, with no flicker in
    // between.
    EXPECT_EQ(m_rec.visibility["DownloadingInfoLable"], (std::vector<bool>{true, false}));
    EXPECT_EQ(m_rec.info.back(), "Download successful! \r\n");
    if (c.size > 40) {
        EXPECT_EQ(VersionAfterReboot(), "v9.8.7");
    }
}

// An announced 276 leaves 276 - 20 = 256 data bytes. 1002 bytes make three full packets and 234
// bytes, padded to 236, so the checksum grows by 2 x 255 = 510. With 277 the 514 bytes fill two
// packets of 257 and no pad is sent, though the checksum still counts 510. 0x0115 is 277 again,
// now with the upper half set.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwarePackets,
    ::testing::Values(
        PacketCase{"OneByte", 1, 276, 0, {4}, 3, 765, {"100.00"}},
        PacketCase{"Thousand", 1000, 276, 0, {256, 256, 256, 232}, 0, 0, {"25.60", "51.20", "76.80", "100.00"}},
        PacketCase{"ThousandTwo", 1002, 276, 0, {256, 256, 256, 236}, 2, 510, {}},
        PacketCase{"ExactMultipleKeepsPadOutOfPackets", 514, 277, 0, {257, 257}, 0, 510, {}},
        PacketCase{"OnlyLowSixteenBitsOfTheAnnouncement", 514, 0x0115, 1, {257, 257}, 0, 510, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirmwareCore, ChecksumAndPlanArithmetic)
{
    const uint8_t b = 0x42;
    // One byte is filled up to four: 0x42 plus 3 x 255 = 765.
    EXPECT_EQ(ComputeImageChecksum(&b, 1).checksum, 0x42u + 765u);
    EXPECT_EQ(ComputeImageChecksum(&b, 1).padCount, 3u);
    // The upper half is cut off first: 0x10115 becomes 0x0115 = 277, which leaves 257.
    EXPECT_EQ(ChunkCapacityFor(0x10115), 0x0115u - 20u);
    EXPECT_EQ(ChunkCapacityFor(20), 0u);
    EXPECT_EQ(ChunkCapacityFor(21), 1u);
    // A capacity of 0 gives an empty plan, so the caller has to notice that nothing can be sent.
    EXPECT_TRUE(PlanFirmwarePackets(10, 0, 2).empty());
    EXPECT_STREQ(RunningModeName(1), "BootLoader");
    EXPECT_STREQ(RunningModeName(2), "App0");
    // The values are not consecutive: 3 has no name, and App1 is 4.
    EXPECT_STREQ(RunningModeName(3), "Unknown");
    EXPECT_STREQ(RunningModeName(4), "App1");
}

// The packet size is learned while the file information is exchanged, so this one command is still
// sent. 20 - 20 leaves no room for data, and the download must end there.
TEST_F(FirmwareCore, AnnouncedPacketOfTwentyStopsAfterTheFileInformation)
{
    hxsim::SimOptions o;
    o.fwPacketMax = 20;
    StartSim(o);
    EXPECT_FALSE(m_fw->DownloadImage(0, WriteImage(MakeImage(100))));
    EXPECT_EQ(Received(RADAR_CMD_FW_FILE_INFO).size(), 1u);
    EXPECT_TRUE(Received(RADAR_CMD_FW_DATA_PACKET).empty());
    EXPECT_EQ(m_rec.info.back(), "Each pack must be more than 20 byte\r\n");
}

// Refused before the first packet, with the message box and no command at all.
TEST_F(FirmwareCore, ImageAndChoiceFaultsStopBeforeAnyCommand)
{
    StartSim({});
    // A file above the limit, without writing its bytes.
    const auto Sparse = [&](const char* name, uint64_t size) {
        std::string p = WriteImage({}, name);
        fs::resize_file(p, size);
        return p;
    };
    struct Case {
        int partition;
        std::string path;
        int text;
        FirmwareFailure failure;
    } cases[] = {
        {0, WriteImage({}, "empty.bin"), 10410, FirmwareFailure::File},
        {0, (m_dir / "missing.bin").string(), 10410, FirmwareFailure::File},
        {0, m_dir.string(), 10410, FirmwareFailure::File},
        {-1, WriteImage(MakeImage(10)), 10411, FirmwareFailure::NoPartition},
        {0, Sparse("huge.bin", kFirmwareImageMaxBytes + 1), 10410, FirmwareFailure::File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_rec.boxes.clear();
        WithSim([](hxsim::ModuleSimulator& s) { s.ClearReceivedCommands(); });
        EXPECT_FALSE(m_fw->DownloadImage(c.partition, c.path));
        EXPECT_EQ(m_fw->LastFailure(), c.failure);
        ASSERT_EQ(m_rec.boxes.size(), 1u);
        EXPECT_EQ(m_rec.boxes[0].text, LoadStringUtf8(c.text));
        EXPECT_EQ(m_rec.boxes[0].caption, 10001);
        EXPECT_EQ(m_rec.boxes[0].style, 0x40040u);
        EXPECT_TRUE(Received().empty());
    }
    m_rec.boxes.clear();
    m_fw->SetSerialSetting(SerialSetting{0, 115200, 8, 0, 0});
    EXPECT_FALSE(m_fw->ReadFirmwareInfo());
    EXPECT_FALSE(m_fw->DownloadImage(0, WriteImage(MakeImage(10))));
    ASSERT_EQ(m_rec.boxes.size(), 2u);
    EXPECT_EQ(m_rec.boxes[0].text, "Port No. cannot be NULL!");
    EXPECT_EQ(m_fw->LastFailure(), FirmwareFailure::NoPort);

    // A port that does not open: the box names why, as the log does.
    m_rec.boxes.clear();
    const int gone = RegisterSerialPortPath("fw-gone", (m_dir / "no-such-tty").string());
    m_fw->SetSerialSetting(SerialSetting{gone, 115200, 8, 0, 0});
    EXPECT_FALSE(m_fw->ReadFirmwareInfo());
    EXPECT_EQ(m_fw->LastFailure(), FirmwareFailure::PortOpen);
    ASSERT_EQ(m_rec.boxes.size(), 1u);
    EXPECT_EQ(m_rec.boxes[0].text.rfind("Failed to open the port device!\r\nCause: ", 0), 0u) << m_rec.boxes[0].text;
    EXPECT_GT(m_rec.boxes[0].text.size(), std::string("Failed to open the port device!\r\nCause: ").size());
}

// In the tested order: the running mode goes to a label, the partitions fill the list, and the
// first one becomes the selection. Nothing was selected before, so 0 is the result of this query.
TEST_F(FirmwareCore, ReadFirmwareInfoFromTheRunningApplication)
{
    StartSim({});
    ASSERT_TRUE(m_fw->ReadFirmwareInfo());
    EXPECT_EQ(m_rec.texts["RunningMode"], "Current Firmware: App0");
    EXPECT_EQ(m_rec.texts["DeviceId"], "Device ID: 0x48583841\r\n");
    EXPECT_EQ(m_rec.partitions, (std::vector<std::pair<std::string, int>>{{"App0", 0}, {"App1", 1}}));
    EXPECT_EQ(m_rec.selected, 0);
    EXPECT_EQ(m_fw->SelectedPartition(), 0);
    EXPECT_FALSE(m_fw->InBootLoader());
    EXPECT_EQ(m_rec.info.front(), "Obtaining firmware information\r\n");
    bool cmd = true;
    // Read from the simulator, since a module left in command mode would not show in the labels.
    WithSim([&](hxsim::ModuleSimulator& s) { cmd = s.InCommandMode(); });
    EXPECT_FALSE(cmd) << "command mode is left at the end";
}

// A refused packet ends the download at once (no retry); the module stays in its boot loader
// and a second download, with no reset, completes.
TEST_F(FirmwareCore, RefusedPacketIsNotRetriedAndASecondDownloadRecovers)
{
    hxsim::SimOptions o;
    o.fwPacketMax = 64;
    StartSim(o);
    WithSim([](hxsim::ModuleSimulator& s) { s.Faults().refusePacket = 2; });
    const std::string path = WriteImage(MakeImage(400, "v2.0.0"));
    EXPECT_FALSE(m_fw->DownloadImage(1, path));
    EXPECT_EQ(m_fw->LastFailure(), FirmwareFailure::Refused);
    EXPECT_EQ(Received(RADAR_CMD_FW_DATA_PACKET).size(), 3u);
    ASSERT_GE(m_rec.info.size(), 2u);
    EXPECT_EQ(m_rec.info[m_rec.info.size() - 2].rfind("Failed to download, serial no.: 2, error code: ", 0), 0u);
    EXPECT_EQ(m_rec.info.back(), LoadStringUtf8(strid::kTheModuleStaysInIts));

    WithSim([](hxsim::ModuleSimulator& s) { s.Faults().refusePacket = -1; });
    ASSERT_TRUE(m_fw->ReadFirmwareInfo());
    EXPECT_EQ(m_rec.texts["RunningMode"], "Current Firmware: BootLoader");
    EXPECT_TRUE(m_fw->InBootLoader());
    WithSim([](hxsim::ModuleSimulator& s) { s.ClearReceivedCommands(); });
    ASSERT_TRUE(m_fw->DownloadImage(1, path));
    EXPECT_TRUE(Received(RADAR_CMD_FW_SOFT_RESET).empty()) << "already in the boot loader: no reset";
    EXPECT_TRUE(Received(RADAR_CMD_ENTER_CMD_MODE).empty()) << "the boot loader needs no command mode";
    EXPECT_EQ(VersionAfterReboot(), "v2.0.0");
}

TEST_F(FirmwareCore, ModuleThatStaysInItsApplicationAfterTheResetIsReported)
{
    StartSim({});
    // A module that ignores the soft reset: the simulator never reboots (no acks at all would
    // fail earlier); here the reset frame is lost with the output.
    WithSim([](hxsim::ModuleSimulator& s) { s.Faults().noAcks = true; });
    EXPECT_FALSE(m_fw->DownloadImage(0, WriteImage(MakeImage(100))));
    EXPECT_EQ(m_rec.info.back(), "Software-Reset Failed!\r\n");
    // Silence is reported as NoAnswer. A module that does answer but is still in its application
    // gives Refused, which the scripted module below tests.
    EXPECT_EQ(m_fw->LastFailure(), FirmwareFailure::NoAnswer);
    EXPECT_TRUE(Received(RADAR_CMD_FW_FILE_INFO).empty());
}

// Answers the simulator never gives: running mode 3 and 4, masks 3 and 0, a short answer.
hxtest::Bytes Ack(uint16_t code, const hxtest::Bytes& body)
{
    hxtest::Bytes f = {0xFD, 0xFC, 0xFB, 0xFA};
    const uint16_t len = static_cast<uint16_t>(2 + body.size());
    f.push_back(static_cast<uint8_t>(len));
    f.push_back(static_cast<uint8_t>(len >> 8));
    f.push_back(static_cast<uint8_t>(code));
    f.push_back(static_cast<uint8_t>((code >> 8) | 0x01));
    f.insert(f.end(), body.begin(), body.end());
    for (uint8_t b : {0x04, 0x03, 0x02, 0x01}) f.push_back(b);
    return f;
}
// Two zero bytes for success, then the value with its lowest byte first: 4 becomes 0, 0, 4, 0, 0,
// 0.
hxtest::Bytes Value32(uint32_t v) { return {0, 0, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

struct ScriptedInfoCase {
    const char* name;
    hxtest::Bytes modeAck;
    uint32_t mask;
    bool ok;
    std::string runningMode;
    std::vector<std::pair<std::string, int>> items;
    int selectedPartition;
};

class FirmwareScriptedInfo : public ::testing::TestWithParam<ScriptedInfoCase> {};

TEST_P(FirmwareScriptedInfo, LabelsAndPartitionList)
{
    SetProcessPreferredUILanguages({"en-US"});
    const ScriptedInfoCase& c = GetParam();
    hxtest::ScriptedPort port("fw-scripted");
    // The responder keeps references to the case, which stays valid because the test body outlives
    // the exchange.
    port.peer->SetResponder([&](const hxtest::Bytes& w) -> std::vector<hxtest::Bytes> {
        // The command code follows four header bytes and two length bytes, low byte first.
        const uint16_t code = static_cast<uint16_t>(w[6] | w[7] << 8);
        switch (code) {
        case 0x00FF: return {Ack(code, {0, 0, 2, 0, 64, 0})};
        case 0x00FE: return {Ack(code, {0, 0})};
        case 0x0070: return {Ack(code, c.modeAck)};
        case 0x0075: return {Ack(code, Value32(0xABC))};
        case 0x0071: return {Ack(code, Value32(c.mask))};
        // A code not listed gets a non-zero status, so an unexpected query shows as a failure
        // instead of passing unnoticed.
        default: return {Ack(code, {1, 0})};
        }
    });
    CRecordingReporter rec;
    CFirmwareDownloader fw(rec);
    fw.SetSerialSetting(SerialSetting{port.number, 115200, 8, 0, 0});
    // 7 is no result of these cases, so the last check can tell a selection that was replaced from
    // one left alone.
    fw.SetSelectedPartition(7);
    EXPECT_EQ(fw.ReadFirmwareInfo(), c.ok);
    EXPECT_EQ(rec.texts["RunningMode"], "Current Firmware: " + c.runningMode);
    if (c.ok) {
        EXPECT_EQ(rec.partitions, c.items);
        // This is the position in the list, not the partition number: with App2 and App31 it is 0
        // while the partition is 2.
        EXPECT_EQ(rec.selected, c.items.empty() ? -1 : 0);
    } else {
        EXPECT_EQ(rec.partitionUpdates, 0) << "the list changes only on a successful query";
        EXPECT_EQ(fw.LastStatus(), RADAR_STATUS_BAD_LENGTH);
        EXPECT_EQ(rec.info.back(), "Failed to obtain operation mode!\r\n");
    }
    EXPECT_EQ(fw.SelectedPartition(), c.selectedPartition);
}

// Each set bit of the mask is one partition, so 0x80000004 gives 2 and 31 and covers the highest
// bit. A mask of 0 is a valid answer with an empty list and selection -1. In the last case the
// value has two bytes instead of four, and the selection 7 survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareScriptedInfo,
    ::testing::Values(
        ScriptedInfoCase{"ModeFourMaskThree", Value32(4), 3, true, "App1", {{"App0", 0}, {"App1", 1}}, 0},
        ScriptedInfoCase{"ModeThreeMaskZero", Value32(3), 0, true, "Unknown", {}, -1},
        ScriptedInfoCase{"HighPartitionsOnly", Value32(2), 0x80000004u, true, "App0", {{"App2", 2}, {"App31", 31}}, 2},
        ScriptedInfoCase{"FourByteAnswerFailsWithA005", {0, 0, 4, 0}, 3, false, "Unknown", {}, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// A scripted module that answers every query with the running mode given: the mode is
// compared, not only whether an answer came.
class FirmwareScriptedMode : public ::testing::Test {
protected:
    // Can be called repeatedly within a test. The old downloader goes before the old port, and the
    // port before the new one is made, because both would have the same name.
    void Start(uint32_t mode)
    {
        SetProcessPreferredUILanguages({"en-US"});
        fw.reset();
        port.reset();
        port = std::make_unique<hxtest::ScriptedPort>("fw-mode");
        // The mode is captured by value, since the responder is still called after Start has
        // returned.
        port->peer->SetResponder([mode](const hxtest::Bytes& w) -> std::vector<hxtest::Bytes> {
            const uint16_t code = static_cast<uint16_t>(w[6] | w[7] << 8);
            switch (code) {
            case 0x00FF: return {Ack(code, {0, 0, 2, 0, 64, 0})};
            case 0x00FE: return {Ack(code, {0, 0})};
            case 0x0070: return {Ack(code, Value32(mode))};
            case 0x0071: return {Ack(code, Value32(3))};
            case 0x0072: return {Ack(code, Value32(64))};
            case 0x0074: return {};  // the reset is ignored: no reboot, no answer
            default: return {Ack(code, Value32(0x48583841))};
            }
        });
        fw = std::make_unique<CFirmwareDownloader>(rec);
        fw->SetSerialSetting(SerialSetting{port->number, 115200, 8, 0, 0});
        fw->SetResetWaitMs(10);
    }
    // Lists the codes of the frames written since the last clear, in the order sent.
    std::vector<uint16_t> Codes()
    {
        std::vector<uint16_t> codes;
        for (const hxtest::Bytes& w : port->peer->Written()) codes.push_back(static_cast<uint16_t>(w[6] | w[7] << 8));
        return codes;
    }
    static bool Has(const std::vector<uint16_t>& codes, uint16_t code)
    {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    CRecordingReporter rec;
    std::unique_ptr<hxtest::ScriptedPort> port;
    std::unique_ptr<CFirmwareDownloader> fw;  // goes before the port
};

TEST_F(FirmwareScriptedMode, ModuleStillInItsApplicationAfterTheResetGetsNoFileInformation)
{
    Start(2);  // App0, before and after the reset
    ASSERT_TRUE(fw->ReadFirmwareInfo());
    // Reading the information asks for the running mode too. Without the clear, that query would
    // satisfy the check for one after the reset.
    port->peer->ClearWritten();
    const fs::path image = fs::temp_directory_path() / ("hx_fw_mode_" + std::to_string(std::random_device{}()) + ".bin");
    std::ofstream(image, std::ios::binary) << std::string(100, 'x');
    EXPECT_FALSE(fw->DownloadImage(0, image.string()));
    fs::remove(image);
    const std::vector<uint16_t> codes = Codes();
    EXPECT_TRUE(Has(codes, RADAR_CMD_FW_SOFT_RESET));
    EXPECT_TRUE(Has(codes, RADAR_CMD_FW_GET_RUNNING_MODE)) << "the mode after the reset was asked";
    EXPECT_FALSE(Has(codes, RADAR_CMD_FW_FILE_INFO));
    EXPECT_FALSE(Has(codes, RADAR_CMD_FW_DATA_PACKET));
    EXPECT_EQ(rec.info.back(), "Software-Reset Failed!\r\n");
    // The module answered, so this is Refused and not NoAnswer, although the log shows the same
    // text for both.
    EXPECT_EQ(fw->LastFailure(), FirmwareFailure::Refused);
}

TEST_F(FirmwareScriptedMode, CommandModeIsLeftByTheApplicationOnlyNeverInTheBootLoader)
{
    // 2 and 4 are the two applications and 1 is the boot loader. Command mode is entered before
    // the mode is known, so leaving it has to depend on the answer.
    for (const auto& [mode, leaves] : {std::pair{2u, true}, std::pair{4u, true}, std::pair{1u, false}}) {
        SCOPED_TRACE(mode);
        // Starts again with a fresh port, so the codes found below belong to this mode alone.
        Start(mode);
        ASSERT_TRUE(fw->ReadFirmwareInfo());
        EXPECT_EQ(fw->InBootLoader(), !leaves);
        EXPECT_EQ(Has(Codes(), 0x00FE), leaves);
    }
}

// The image check at its edges, through a file as flash reads it: the size limit itself is
// accepted and one byte more is not; an all-text file of the shortest judged length (64 bytes)
// is refused, one byte shorter left to the module; JSON and XML are refused however short.
TEST(FirmwareImageCheck, Boundaries)
{
    const fs::path dir = fs::temp_directory_path() / ("hx_image_check_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const auto file = [&](const std::string& name, const std::string& bytes, uint64_t size = 0) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        if (size) fs::resize_file(p, size);  // sparse: the rest reads as NUL bytes
        return p.string();
    };
    const std::string binary("\x7f"
                             "ELF\x01\x02",
                             6);
    struct Case {
        const char* name;
        std::string path;
        FirmwareImageVerdict verdict;
    } cases[] = {
        {"exactly the limit", file("limit.bin", binary, kFirmwareImageMaxBytes), FirmwareImageVerdict::Plausible},
        {"one byte over", file("over.bin", binary, kFirmwareImageMaxBytes + 1), FirmwareImageVerdict::TooLarge},
        {"64 bytes of text", file("text64.bin", std::string(64, 'a')), FirmwareImageVerdict::Text},
        {"63 bytes of text", file("text63.bin", std::string(63, 'a')), FirmwareImageVerdict::Plausible},
        {"a short JSON array", file("array.bin", "[1]"), FirmwareImageVerdict::Text},
        {"a short JSON object", file("object.bin", " {}\n"), FirmwareImageVerdict::Text},
        {"short XML", file("xml.bin", "\xEF\xBB\xBF<a/>"), FirmwareImageVerdict::Text},
        {"one binary byte", file("one.bin", std::string(1, '\0')), FirmwareImageVerdict::Plausible},
        {"empty", file("empty.bin", ""), FirmwareImageVerdict::Empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FirmwareImageCheck check = CheckFirmwareImageFile(c.path);
        EXPECT_EQ(check.verdict, c.verdict) << check.reason;
        EXPECT_EQ(check.reason.empty(), c.verdict == FirmwareImageVerdict::Plausible) << check.reason;
        EXPECT_EQ(check.size, fs::file_size(c.path));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
