// What Serial_OpenByPortNum sends for its trailing arguments, and the texts it caches.
#include "device/radar_device.h"
#include "scripted_peer.h"

#include <gtest/gtest.h>

using hxtest::Bytes;
using hxtest::Cat;

namespace {

// Each frame in these tests is these four opening bytes, a two-byte length, the content, and the
// four closing bytes of kTail. ModuleAnswer joins the three parts with Cat.
const Bytes kHead = {0xFD, 0xFC, 0xFB, 0xFA};
const Bytes kTail = {0x04, 0x03, 0x02, 0x01};

// Answers like a module: command mode (64-byte frames), version "v1.2.0", serial "SN42".
std::vector<Bytes> ModuleAnswer(const Bytes& w)
{
    // The code follows the four head bytes and two length bytes, low byte first, so 0xFF 0x00 at 6
    // and 7 gives 0x00FF. There is no size check, so a write must hold at least 8 bytes and start
    // at a frame head.
    const uint16_t code = static_cast<uint16_t>(w[6] | (w[7] << 8));
    switch (code) {
    // The length counts the bytes between itself and the tail, 8 here. The answer repeats the
    // request's code with 0x01 in the high byte, and its last two bytes, 0x40 0x00, are the frame
    // size of 64.
    case 0x00FF: return {Cat({kHead, {0x08, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x02, 0x00, 0x40, 0x00}, kTail})};
    case 0x00FE: return {Cat({kHead, {0x04, 0x00, 0xFE, 0x01, 0x00, 0x00}, kTail})};
    case 0x0000:
        return {Cat({kHead, {0x0C, 0x00, 0x00, 0x01, 0x00, 0x00, 0x06, 0x00, 'v', '1', '.', '2', '.', '0'}, kTail})};
    // Length 10 is two bytes of code, two zero bytes, two bytes of text length and the four
    // characters. A changed text needs both lengths changed.
    case 0x0011: return {Cat({kHead, {0x0A, 0x00, 0x11, 0x01, 0x00, 0x00, 0x04, 0x00, 'S', 'N', '4', '2'}, kTail})};
    default: return {};
    }
}

std::vector<uint16_t> Codes(const std::vector<Bytes>& written)
{
    std::vector<uint16_t> codes;
    codes.reserve(written.size());
    for (const auto& w : written) codes.push_back(static_cast<uint16_t>(w[6] | (w[7] << 8)));
    return codes;
}

struct Recorder : IRadarDeviceListener {
    void OnRadarDeviceConnected(IRadarDevice* d, uint64_t ctx) override
    {
        // Asking from inside the callback proves that the version is already cached when the
        // connection is reported.
        CBaseStringA v;
        QMX_Interface_RadarDevice_GetVersion(d, v);
        events.push_back("connected " + v.str() + " " + std::to_string(ctx));
    }
    void OnRadarDeviceDisconnected(IRadarDevice*, uint64_t ctx) override
    {
        events.push_back("disconnected " + std::to_string(ctx));
    }
    // One list for both kinds of event, so a single comparison checks their order, number and
    // text.
    std::vector<std::string> events;
};

TEST(DeviceOpen, TrailingArgumentsChooseTheSequence)
{
    struct Case {
        int enterCmd, readVersion, readSerial;
        std::vector<uint16_t> codes;
        const char* version;
        const char* serial;
    };
    const Case cases[] = {
        {1, 1, 1, {0x00FF, 0x0000, 0x0011}, "v1.2.0", "SN42"},  // main connection: stays in command mode
        {0, 0, 0, {}, "", ""},  // firmware page: port only
        {0, 1, 0, {0x00FF, 0x0000, 0x00FE}, "v1.2.0", ""},  // version check: in and out again
        {1, 0, 0, {0x00FF}, "", ""},
        {0, 0, 1, {0x00FF, 0x0011, 0x00FE}, "", "SN42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enterCmd << c.readVersion << c.readSerial);
        hxtest::ScriptedPort port("open-seq");
        port.peer->SetResponder(ModuleAnswer);
        IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
        Recorder rec;
        QMX_Interface_RadarDevice_Serial_AddRadarDeviceListener(dev, &rec, 7);
        ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port.number, 115200, 8, 0, 0, 2, c.enterCmd,
                                                                    c.readVersion, c.readSerial, 500, 0));
        EXPECT_EQ(c.codes, Codes(port.peer->Written()));
        CBaseStringA version, serial;
        QMX_Interface_RadarDevice_GetVersion(dev, version);
        QMX_Interface_RadarDevice_GetSerialNumber(dev, serial);
        EXPECT_EQ(c.version, version.str());
        EXPECT_EQ(c.serial, serial.str());
        EXPECT_EQ(1, QMX_Interface_RadarDevice_Serial_Close(dev));
        EXPECT_EQ(1, QMX_Interface_RadarDevice_Serial_Close(dev));  // second close: no second event
        // The texts stay readable after the port closed (the firmware page reads and closes).
        QMX_Interface_RadarDevice_GetVersion(dev, version);
        EXPECT_EQ(c.version, version.str());
        EXPECT_EQ((std::vector<std::string>{"connected " + std::string(c.version) + " 7", "disconnected 7"}), rec.events);
        QMX_Interface_RadarDevice_Serial_Destroy(dev);
    }
}

TEST(DeviceOpen, SilentModuleStillOpensThePort)
{
    hxtest::ScriptedPort port("silent-open");
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    // All three reads are asked for and no responder is set, yet the open returns 1: an unanswered
    // command does not fail it.
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port.number, 115200, 8, 0, 0, 2, 1, 1, 1, 50, 0));
    EXPECT_EQ(1, QMX_Interface_RadarDevice_IsConnected(dev));
    // Command mode was tried twice (one retry); nothing else was sent.
    EXPECT_EQ((std::vector<uint16_t>{0x00FF, 0x00FF}), Codes(port.peer->Written()));
    CBaseStringA version;
    QMX_Interface_RadarDevice_GetVersion(dev, version);
    EXPECT_TRUE(version.IsEmpty());
    // No answer gave a frame size, so 64 is the value in force without one.
    EXPECT_EQ(64, QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(dev));
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
}

TEST(DeviceOpen, BadPortsFailWithAText)
{
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    // The same device takes all three attempts, so one failed open must not upset the next.
    for (int number : {0, -1, 987654}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(0, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, number, 115200, 8, 0, 0, 2, 1, 1, 1, 50, 0));
        EXPECT_EQ(0, QMX_Interface_RadarDevice_IsConnected(dev));
        CBaseStringA error;
        QMX_Interface_RadarDevice_GetLastError(dev, error);
        EXPECT_FALSE(error.IsEmpty());
    }
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
}

TEST(DeviceOpen, NullHandleIsHarmless)
{
    CBaseStringA text;
    RadarDataBlock block;
    EXPECT_EQ(0, QMX_Interface_RadarDevice_IsConnected(nullptr));
    EXPECT_EQ(0, QMX_Interface_RadarDevice_StartCmdMode(nullptr, 2, 10, 0));
    EXPECT_EQ(0, QMX_Interface_RadarDevice_FetchDataBuffer(nullptr, &block, 10));
    // This call returns a status and not 0 or 1, so a null device shows up as not connected.
    EXPECT_EQ(RADAR_STATUS_NOT_CONNECTED, QMX_Interface_RadarDevice_Protocol_SendCommand(nullptr, 1, nullptr, 0, nullptr, 0, 10));
    QMX_Interface_RadarDevice_Serial_Destroy(nullptr);
}

}  // namespace

// The serial number stays as the module gave it (a control character is kept for its reader to
// refuse), and one too long for the link is known by its length.
TEST(DeviceOpen, TheSerialNumberIsKeptAsGivenAndAnOverlongOneByItsLength)
{
    const struct {
        std::string given;
        std::string kept;
        size_t length;
    } cases[] = {
        {"SN42", "SN42", 4},
        {"SN\x1b[2J", "SN\x1b[2J", 6},
        {std::string(1000, '7'), std::string(1000, '7'), 1000},
        {std::string(3000, '7'), "", 3000},  // longer than an answer the link takes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.size());
        hxtest::ScriptedPort port("open-serial");
        port.peer->SetResponder([&](const Bytes& w) {
            if (static_cast<uint16_t>(w[6] | (w[7] << 8)) != 0x0011) return ModuleAnswer(w);
            const size_t n = c.given.size(), length = 6 + n;
            Bytes frame = Cat({kHead, {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8), 0x11, 0x01, 0x00, 0x00, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)}});
            frame.insert(frame.end(), c.given.begin(), c.given.end());
            return std::vector<Bytes>{Cat({frame, kTail})};
        });
        IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
        ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port.number, 115200, 8, 0, 0, 2, 0, 0, 1, 300, 0));
        CBaseStringA serial;
        QMX_Interface_RadarDevice_GetSerialNumber(dev, serial);
        EXPECT_EQ(serial.str(), c.kept);
        EXPECT_EQ(QMX_Interface_RadarDevice_GetSerialNumberLength(dev), c.length);
        QMX_Interface_RadarDevice_Serial_Destroy(dev);
    }
}
