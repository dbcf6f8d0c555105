// Byte-exact frames: what the library writes for each kind of request, and how it reads the
// literal acknowledgements a module sends back.
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "scripted_peer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using hxtest::Bytes;
using hxtest::Cat;

namespace {

// The frames below share one layout: these four bytes, a two-byte length, a two-byte command word,
// the payload, then kTail. Numbers go low byte first. The length counts the command word and
// payload only, so a bare command has length 2. An acknowledgement repeats the command with 0x01
// in the high byte and puts a two-byte status ahead of its values.
const Bytes kHead = {0xFD, 0xFC, 0xFB, 0xFA};
const Bytes kTail = {0x04, 0x03, 0x02, 0x01};

// Gives each test a fresh scripted port and a device already opened on it, with no responder set
// until the test calls AnswerWith.
class DeviceGolden : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, but TearDown still runs and
    // destroys the device.
    void SetUp() override
    {
        port = std::make_unique<hxtest::ScriptedPort>("golden");
        dev = QMX_Interface_RadarDevice_Serial_Create();
        ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port->number, 115200, 8, 0, 0, 2, 0, 0, 0, 200, 0));
    }
    // Runs before the fixture's members are destroyed, so the port outlives the device that is
    // using it.
    void TearDown() override { QMX_Interface_RadarDevice_Serial_Destroy(dev); }
    // Answers the one expected frame with reply; anything else goes unanswered.
    void AnswerWith(const Bytes& expected, const Bytes& reply)
    {
        // The frames are captured by value because the responder is called after this function has
        // returned. The comparison covers the whole frame, so a request with one wrong byte gets
        // no answer and the call under test fails.
        port->peer->SetResponder([expected, reply](const Bytes& w) {
            return w == expected ? std::vector<Bytes>{reply} : std::vector<Bytes>{};
        });
    }
    std::unique_ptr<hxtest::ScriptedPort> port;
    IRadarDevice* dev = nullptr;
};

struct GoldenCase {
    const char* name;
    Bytes request;  // exact bytes the library must write
    Bytes reply;  // literal acknowledgement frame
    std::function<int(IRadarDevice*)> call;  // returns the call's result
    int expected;
};

TEST_F(DeviceGolden, RequestsAndAcknowledgements)
{
    static uint32_t values[2];
    const GoldenCase cases[] = {
        {"enter command mode, module reports 80-byte frames",
         Cat({kHead, {0x04, 0x00, 0xFF, 0x00, 0x02, 0x00}, kTail}),
         Cat({kHead, {0x08, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x02, 0x00, 0x50, 0x00}, kTail}),
         [](IRadarDevice* d) { return QMX_Interface_RadarDevice_StartCmdMode(d, 2, 200, 0); }, 1},
        {"leave command mode", Cat({kHead, {0x02, 0x00, 0xFE, 0x00}, kTail}),
         Cat({kHead, {0x04, 0x00, 0xFE, 0x01, 0x00, 0x00}, kTail}),
         [](IRadarDevice* d) { return QMX_Interface_RadarDevice_StopCmdMode(d, 200); }, 1},
        {"read ids 1 and 4", Cat({kHead, {0x06, 0x00, 0x08, 0x00, 0x01, 0x00, 0x04, 0x00}, kTail}),
         Cat({kHead, {0x0C, 0x00, 0x08, 0x01, 0x00, 0x00, 0x69, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00}, kTail}),
         [](IRadarDevice* d) {
             const uint16_t ids[] = {1, 4};
             return QMX_Interface_RadarDevice_Protocol_GetParameter(d, 0x0008, 2, ids, values, 200);
         },
         1},
        {"read answered with a failure status",
         Cat({kHead, {0x06, 0x00, 0x08, 0x00, 0x01, 0x00, 0x04, 0x00}, kTail}),
         Cat({kHead, {0x0C, 0x00, 0x08, 0x01, 0x01, 0x00, 0x69, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00}, kTail}),
         [](IRadarDevice* d) {
             const uint16_t ids[] = {1, 4};
             return QMX_Interface_RadarDevice_Protocol_GetParameter(d, 0x0008, 2, ids, values, 200);
         },
         0},
        {"read answered with one value too few", Cat({kHead, {0x06, 0x00, 0x08, 0x00, 0x01, 0x00, 0x04, 0x00}, kTail}),
         Cat({kHead, {0x08, 0x00, 0x08, 0x01, 0x00, 0x00, 0x69, 0x00, 0x00, 0x00}, kTail}),
         [](IRadarDevice* d) {
             const uint16_t ids[] = {1, 4};
             return QMX_Interface_RadarDevice_Protocol_GetParameter(d, 0x0008, 2, ids, values, 200);
         },
         0},
        {"write id 1 = 60", Cat({kHead, {0x08, 0x00, 0x07, 0x00, 0x01, 0x00, 0x3C, 0x00, 0x00, 0x00}, kTail}),
         Cat({kHead, {0x04, 0x00, 0x07, 0x01, 0x00, 0x00}, kTail}),
         [](IRadarDevice* d) {
             const uint16_t id = 1;
             const uint32_t v = 60;
             return QMX_Interface_RadarDevice_Protocol_SetParameter(d, 0x0007, 1, &id, &v, 200);
         },
         1},
        {"function mode write refused", Cat({kHead, {0x08, 0x00, 0x12, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00}, kTail}),
         Cat({kHead, {0x04, 0x00, 0x12, 0x01, 0x01, 0x00}, kTail}),
         [](IRadarDevice* d) {
             const uint16_t id = 0;
             const uint32_t v = 100;
             return QMX_Interface_RadarDevice_Protocol_SetParameter(d, 0x0012, 1, &id, &v, 200);
         },
         0},
        {"ABD report mode", Cat({kHead, {0x08, 0x00, 0x12, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}, kTail}),
         Cat({kHead, {0x04, 0x00, 0x12, 0x01, 0x00, 0x00}, kTail}),
         [](IRadarDevice* d) { return QMX_Interface_RadarDevice_Protocol_SetABDMode(d); }, 1},
        {"data transfer mode", Cat({kHead, {0x08, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, kTail}),
         Cat({kHead, {0x04, 0x00, 0x12, 0x01, 0x00, 0x00}, kTail}),
         [](IRadarDevice* d) { return QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(d); }, 1},
        {"generation command with a payload",
         Cat({kHead, {0x08, 0x00, 0x09, 0x00, 0x14, 0x00, 0x14, 0x00, 0x14, 0x00}, kTail}),
         Cat({kHead, {0x04, 0x00, 0x09, 0x01, 0x00, 0x00}, kTail}),
         [](IRadarDevice* d) {
             const uint8_t payload[] = {0x14, 0x00, 0x14, 0x00, 0x14, 0x00};
             return int(QMX_Interface_RadarDevice_Protocol_SendCommand(d, 0x0009, payload, 6, CheckCmdAckData_RetCode,
                                                                       0, 200));
         },
         0},
        {"progress with a 16-bit value, answered in 5 bytes", Cat({kHead, {0x02, 0x00, 0x0A, 0x00}, kTail}),
         Cat({kHead, {0x07, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x64, 0x00, 0x00}, kTail}),
         [](IRadarDevice* d) {
             uint16_t v = 7;
             const int s = QMX_Interface_RadarDevice_Protocol_SendCommand(d, 0x000A, nullptr, 0, CheckCmdAckData_Value16,
                                                                          reinterpret_cast<uintptr_t>(&v), 200);
             return v == 7 ? s : -1;  // the value stays untouched
         },
         0xA005},
        {"device id with a 32-bit value", Cat({kHead, {0x02, 0x00, 0x75, 0x00}, kTail}),
         Cat({kHead, {0x08, 0x00, 0x75, 0x01, 0x00, 0x00, 0x41, 0x38, 0x58, 0x48}, kTail}),
         [](IRadarDevice* d) {
             uint32_t v = 0;
             const int s = QMX_Interface_RadarDevice_Protocol_SendCommand(d, 0x0075, nullptr, 0, CheckCmdAckData_Value32,
                                                                          reinterpret_cast<uintptr_t>(&v), 200);
             return v == 0x48583841 ? s : -1;
         },
         0},
        {"soft reset, no answer awaited", Cat({kHead, {0x02, 0x00, 0x74, 0x00}, kTail}), {}, [](IRadarDevice* d) { return QMX_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(d, 0x0074, nullptr, 0); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port->peer->ClearWritten();
        AnswerWith(c.request, c.reply);
        EXPECT_EQ(c.expected, c.call(dev));
        const auto written = port->peer->Written();
        ASSERT_EQ(1u, written.size());
        EXPECT_EQ(c.request, written[0]);
    }
    EXPECT_EQ(80, QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(dev));
}

TEST_F(DeviceGolden, ReadValuesAreLittleEndian)
{
    // The first value arrives as 02 00 96 00, which is 0x00960002, or 150 in the upper half and 2
    // in the lower. The second, E8 03 00 00, is 0x03E8, or 1000. Unequal bytes make a swapped
    // order visible.
    AnswerWith(Cat({kHead, {0x06, 0x00, 0x08, 0x00, 0x05, 0x00, 0x10, 0x00}, kTail}),
               Cat({kHead, {0x0C, 0x00, 0x08, 0x01, 0x00, 0x00, 0x02, 0x00, 0x96, 0x00, 0xE8, 0x03, 0x00, 0x00}, kTail}));
    const uint16_t ids[] = {0x0005, 0x0010};
    uint32_t values[2] = {};
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Protocol_GetParameter(dev, 0x0008, 2, ids, values, 200));
    EXPECT_EQ((150u << 16) | 2u, values[0]);
    EXPECT_EQ(1000u, values[1]);
}

// 130 ids: the request's length field is 0x0106 and the answer's 0x020C, so both length bytes
// count (firmware packets and long reads are this size).
TEST_F(DeviceGolden, FramesLongerThan255BytesUseBothLengthBytes)
{
    // 0x0106 is 262: 2 for the command word and 130 ids of 2 bytes. The answer's 0x020C is 524: 2
    // for the command word, 2 for the status and 130 values of 4 bytes.
    Bytes request = Cat({kHead, {0x06, 0x01, 0x08, 0x00}});
    Bytes reply = Cat({kHead, {0x0C, 0x02, 0x08, 0x01, 0x00, 0x00}});
    for (int i = 0; i < 130; ++i) {
        request.insert(request.end(), {0x01, 0x00});
        // The index goes into the top byte, so the values differ although the ids are all the
        // same, and a shifted or cut answer shows in the last one: 129 in the top byte over 0x69.
        reply.insert(reply.end(), {0x69, 0x00, 0x00, static_cast<uint8_t>(i)});
    }
    request.insert(request.end(), kTail.begin(), kTail.end());
    reply.insert(reply.end(), kTail.begin(), kTail.end());
    // Head, length field and tail are not counted in the length, so they add 10 bytes to it: 272
    // for the request and 534 for the answer.
    ASSERT_EQ(4u + 2u + 262u + 4u, request.size());
    ASSERT_EQ(4u + 2u + 524u + 4u, reply.size());
    port->peer->ClearWritten();
    AnswerWith(request, reply);
    const std::vector<uint16_t> ids(130, 0x0001);
    std::vector<uint32_t> values(130);
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Protocol_GetParameter(dev, 0x0008, 130, ids.data(), values.data(), 200));
    EXPECT_EQ(request, port->peer->Written().at(0));
    EXPECT_EQ(0x69u, values[0]);
    EXPECT_EQ((129u << 24) | 0x69u, values[129]);
}

TEST(DeviceCheckers, LengthsAndValues)
{
    struct Case {
        RadarAckChecker checker;
        Bytes ack;
        uint16_t status;
        uint32_t value;  // what the context receives (initially 0xDEADBEEF masked to its width)
    };
    const Case cases[] = {
        {CheckCmdAckData_RetCode, {0x00, 0x00}, 0, 0},
        {CheckCmdAckData_RetCode, {0x03, 0x00}, 3, 0},
        {CheckCmdAckData_RetCode, {0x00}, 0xA005, 0},
        {CheckCmdAckData_RetCode, {}, 0xA005, 0},
        {CheckCmdAckData_Value16, {0x00, 0x00, 0x64, 0x00}, 0, 100},
        {CheckCmdAckData_Value16, {0x02, 0x00, 0x34, 0x12}, 2, 0x1234},
        {CheckCmdAckData_Value16, {0x00, 0x00, 0x64, 0x00, 0x00}, 0xA005, 0xBEEF},
        {CheckCmdAckData_Value16, {0x00, 0x00, 0x64}, 0xA005, 0xBEEF},
        {CheckCmdAckData_Value32, {0x00, 0x00, 0x78, 0x56, 0x34, 0x12}, 0, 0x12345678},
        {CheckCmdAckData_Value32, {0x05, 0x00, 0x01, 0x00, 0x00, 0x00}, 5, 1},
        {CheckCmdAckData_Value32, {0x00, 0x00, 0x64, 0x00}, 0xA005, 0xDEADBEEF},
        {CheckCmdAckData_Value32, {0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05}, 0xA005, 0xDEADBEEF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ack));
        uint32_t v32 = 0xDEADBEEF;
        uint16_t v16 = 0xBEEF;
        const bool is16 = c.checker == CheckCmdAckData_Value16;
        const uint64_t ctx = c.checker == CheckCmdAckData_RetCode ? 0
                             : is16                               ? reinterpret_cast<uintptr_t>(&v16)
                                                                  : reinterpret_cast<uintptr_t>(&v32);
        EXPECT_EQ(c.status, c.checker(RADAR_PROTOCOL_VERSION_2, c.ack.data(), static_cast<int>(c.ack.size()), ctx));
        if (c.checker != CheckCmdAckData_RetCode) {
            EXPECT_EQ(c.value, is16 ? v16 : v32);
        }
    }
}

// The codes travel on the wire, so a slip in one (two neighbours swapped) is a wrong command.
TEST(DeviceCatalogue, CodesAndIdentifiers)
{
    // The wire column holds literal numbers, so that a changed constant is not compared with
    // itself.
    struct Case {
        const char* name;
        uint32_t value, wire;
    };
    const Case cases[] = {
        {"RADAR_CMD_WRITE_PARAM", RADAR_CMD_WRITE_PARAM, 0x0007},
        {"RADAR_CMD_READ_PARAM", RADAR_CMD_READ_PARAM, 0x0008},
        {"RADAR_CMD_SENSING_GENERATE", RADAR_CMD_SENSING_GENERATE, 0x0009},
        {"RADAR_CMD_SENSING_PROGRESS", RADAR_CMD_SENSING_PROGRESS, 0x000A},
        {"RADAR_CMD_SET_FUNCTION_MODE", RADAR_CMD_SET_FUNCTION_MODE, 0x0012},
        {"RADAR_CMD_SENSING_RESULT", RADAR_CMD_SENSING_RESULT, 0x0014},
        {"RADAR_CMD_FW_GET_RUNNING_MODE", RADAR_CMD_FW_GET_RUNNING_MODE, 0x0070},
        {"RADAR_CMD_FW_GET_PARTITIONS", RADAR_CMD_FW_GET_PARTITIONS, 0x0071},
        {"RADAR_CMD_FW_FILE_INFO", RADAR_CMD_FW_FILE_INFO, 0x0072},
        {"RADAR_CMD_FW_DATA_PACKET", RADAR_CMD_FW_DATA_PACKET, 0x0073},
        {"RADAR_CMD_FW_SOFT_RESET", RADAR_CMD_FW_SOFT_RESET, 0x0074},
        {"RADAR_CMD_FW_GET_DEVICE_ID", RADAR_CMD_FW_GET_DEVICE_ID, 0x0075},
        {"RADAR_CMD_SATURATION_START", RADAR_CMD_SATURATION_START, 0x00EE},
        {"RADAR_CMD_SATURATION_PREPARE", RADAR_CMD_SATURATION_PREPARE, 0x00EF},
        {"PARAM_FUNCTION_MODE", PARAM_FUNCTION_MODE, 0x0000},
        {"PARAM_DETECT_RANGE_MAX", PARAM_DETECT_RANGE_MAX, 0x0001},
        {"PARAM_DISAPPEAR_DELAY", PARAM_DISAPPEAR_DELAY, 0x0004},
        {"PARAM_POWER_INTERFERENCE", PARAM_POWER_INTERFERENCE, 0x0005},
        {"PARAM_TRIGGER_GATE_THRESHOLD", PARAM_TRIGGER_GATE_THRESHOLD, 0x0010},
        {"PARAM_HOLD_GATE_THRESHOLD", PARAM_HOLD_GATE_THRESHOLD, 0x0020},
        {"PARAM_MOTIONLESS_HOLD_GATE_THRESHOLD", PARAM_MOTIONLESS_HOLD_GATE_THRESHOLD, 0x0030},
        {"RADAR_FUNCTION_MODE_FUNCTION", RADAR_FUNCTION_MODE_FUNCTION, 100},
        {"RADAR_FUNCTION_MODE_ABD_REPORT", RADAR_FUNCTION_MODE_ABD_REPORT, 4},
        {"RADAR_FUNCTION_MODE_DATA_TRANSFER", RADAR_FUNCTION_MODE_DATA_TRANSFER, 0},
        {"RADAR_STATUS_BAD_LENGTH", RADAR_STATUS_BAD_LENGTH, 0xA005},
    };
    for (const auto& c : cases) EXPECT_EQ(c.wire, c.value) << c.name;
}

// The write list follows the read list but has no 0x0005 between 0x0004 and the threshold ids, so
// its entries sit one place earlier.
TEST(DeviceCatalogue, ReadAndWriteLists)
{
    EXPECT_EQ(0x0001, kRadarReadParamIds[0]);
    EXPECT_EQ(0x0004, kRadarReadParamIds[1]);
    EXPECT_EQ(0x0005, kRadarReadParamIds[2]);
    // Three runs of 16 ids start at 0x0010, 0x0020 and 0x0030. For i = 17 the sum is 0x10 + 0x10 +
    // 1 = 0x0021, and the last, i = 47, gives 0x003F.
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(0x0010 + (i / 16) * 0x10 + i % 16, kRadarReadParamIds[3 + i]);
        EXPECT_EQ(kRadarReadParamIds[3 + i], kRadarWriteParamIds[2 + i]);
    }
    EXPECT_EQ(0x0001, kRadarWriteParamIds[0]);
    EXPECT_EQ(0x0004, kRadarWriteParamIds[1]);
}

}  // namespace
