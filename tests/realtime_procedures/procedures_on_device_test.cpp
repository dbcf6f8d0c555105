// Both procedures through the radar device library against the in-process simulated module:
// what the library hands the saturation scan, and that the stream works afterwards.
#include "sim/transport/inprocess_sim_transport.h"
#include "sim/module_simulator.h"
#include "device/radar_catalogue.h"
#include "realtime/core/saturation_check.h"
#include "realtime/core/sensing_generation.h"
#include "device/common/time_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DeviceOnSim {
public:
    explicit DeviceOnSim(const hxsim::SimOptions& o)
    {
        static int n = 0;
        port = RegisterInProcessSimulatorPort("sim-proc" + std::to_string(++n), o);
        device = QMX_Interface_RadarDevice_Serial_Create();
        open = port > 0 && QMX_Interface_RadarDevice_Serial_OpenByPortNum(device, port, 115200, 8, 0, 0, 2, 0, 0, 0, 500, 150);
    }
    ~DeviceOnSim()
    {
        QMX_Interface_RadarDevice_Serial_Destroy(device);
        UnregisterInProcessSimulatorPort(port);
    }
    uint64_t SimNow()
    {
        uint64_t t = 0;
        WithInProcessSimulator(port, [&](hxsim::ModuleSimulator& m) { t = m.NowMs(); });
        return t;
    }
    // Prepare, then wait until the module has power cycled and booted again.
    void PrepareAndCycle()
    {
        RadarProcedureLink link(device);
        ASSERT_EQ(RunSaturationPrepare(link), 0);
        const uint64_t until = SimNow() + 900;  // power cycle after 200 ms, 300 ms off
        for (int i = 0; i < 400 && SimNow() < until; ++i) HQ_Sleep(10);
    }
    // Report frames seen within about two seconds of starting the ABD stream.
    int StreamFrames()
    {
        QMX_Interface_RadarDevice_StartCmdMode(device, 2, 500, 150);
        QMX_Interface_RadarDevice_Protocol_SetABDMode(device);
        QMX_Interface_RadarDevice_StopCmdMode(device, 500);
        QMX_Interface_RadarDevice_Start(device);
        int headers = 0;
        for (int i = 0; i < 20 && headers < 3; ++i) {
            RadarDataBlock b;
            if (!QMX_Interface_RadarDevice_FetchDataBuffer(device, &b, 100)) continue;
            for (int k = 0; k + 3 < b.length; ++k)
                headers += b.data[k] == 0xF4 && b.data[k + 1] == 0xF3 && b.data[k + 2] == 0xF2 && b.data[k + 3] == 0xF1;
            QMX_Interface_RadarDevice_CommitDataBuffer(device, &b);
        }
        QMX_Interface_RadarDevice_Stop(device);
        return headers;
    }

    int port = 0;
    IRadarDevice* device = nullptr;
    bool open = false;
};

hxsim::SimOptions FastCycle()
{
    hxsim::SimOptions o;
    o.saturationPowerCycleMs = 200;
    return o;
}

TEST(SaturationOnDevice, ResultFrameShapesThroughTheLibrary)
{
    using S = hxsim::SaturationFrameShape;
    struct Case {
        const char* name;
        S shape;
        bool saturated;
        int code;
    } cases[] = {
        {"whole", S::Whole, false, kSaturationPassed},
        {"split over two blocks", S::Split, false, kSaturationPassed},
        {"garbage before", S::GarbageBefore, true, kSaturationFailed},
        {"two frames, the second decides", S::TwoFrames, true, kSaturationFailed},
        {"wrong report word", S::WrongWord, false, kSaturationInteractionFailed},
    };
    for (const Case& c : cases) {
        hxsim::SimOptions o = FastCycle();
        o.saturated = c.saturated;
        DeviceOnSim d(o);
        ASSERT_TRUE(d.open);
        WithInProcessSimulator(d.port, [&](hxsim::ModuleSimulator& m) { m.Faults().procedures.saturationShape = c.shape; });
        d.PrepareAndCycle();
        RadarProcedureLink link(d.device);
        EXPECT_EQ(RunSaturationStart(link), c.code) << c.name;
        EXPECT_GE(d.StreamFrames(), 3) << c.name << ": the stream works afterwards";
    }
}

// A module that accepts the start and then says nothing has not passed, and the fetches leave
// nothing behind in the library: the stream starts normally afterwards.
TEST(SaturationOnDevice, SilentModuleFailsAndTheStreamStillWorks)
{
    DeviceOnSim d(FastCycle());
    ASSERT_TRUE(d.open);
    WithInProcessSimulator(d.port, [](hxsim::ModuleSimulator& m) { m.Faults().procedures.saturationSilent = true; });
    d.PrepareAndCycle();
    RadarProcedureLink link(d.device);
    const int code = RunSaturationStart(link);
    EXPECT_EQ(code, kSaturationSilent);
    EXPECT_EQ(SaturationResultTextId(code), 10375);
    EXPECT_GE(d.StreamFrames(), 3);
}

// A link that goes down while the check fetches ends it as a lost link, not as a silent module
// after the remaining attempts.
TEST(SaturationOnDevice, LostLinkIsReportedAsSuch)
{
    DeviceOnSim d(FastCycle());
    ASSERT_TRUE(d.open);
    WithInProcessSimulator(d.port, [](hxsim::ModuleSimulator& m) { m.Faults().procedures.saturationSilent = true; });
    d.PrepareAndCycle();
    RadarProcedureLink link(d.device);
    int fetchesBeforeDrop = 3;
    const int code = RunSaturationStart(link, {[&] {
                                            if (--fetchesBeforeDrop == 0)
                                                WithInProcessSimulator(d.port, [](hxsim::ModuleSimulator& m) { m.Faults().dropLinkAtMs = static_cast<int64_t>(m.NowMs()); });
                                            return false;
                                        }});
    EXPECT_EQ(code, kSaturationLinkLost);
}

// While the realtime stream holds the device the check sends nothing.
TEST(SaturationOnDevice, RefusedWhileTheRealtimeStreamHoldsTheDevice)
{
    DeviceOnSim d(FastCycle());
    ASSERT_TRUE(d.open);
    ASSERT_TRUE(ClaimReceiveStream(d.device, ReceiveStreamUser::RealtimeStream));
    WithInProcessSimulator(d.port, [](hxsim::ModuleSimulator& m) { m.ClearReceivedCommands(); });
    RadarProcedureLink link(d.device);
    EXPECT_EQ(RunSaturationPrepare(link), kSaturationPrepareBusy);
    EXPECT_EQ(RunSaturationStart(link), kSaturationBusy);
    WithInProcessSimulator(d.port, [](hxsim::ModuleSimulator& m) { EXPECT_TRUE(m.ReceivedCommands().empty()); });
    ReleaseReceiveStream(d.device, ReceiveStreamUser::RealtimeStream);
    EXPECT_EQ(RunSaturationPrepare(link), 0);
}

TEST(GenerationOnDevice, QuietModuleEndsWithinBoundedTime)
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationMs = 2000;
    DeviceOnSim d(o);
    ASSERT_TRUE(d.open);
    WithInProcessSimulator(d.port, [](hxsim::ModuleSimulator& m) { m.Faults().procedures.generationSilentAtPercent = 30; });
    RadarProcedureLink link(d.device);
    const uint64_t t0 = MS_GetTime();
    const SensingGenerationOutcome out = RunSensingGeneration(link, 2.0, 2.0);
    const uint64_t took = MS_GetTime() - t0;
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.failedAt, SensingStep::ProgressFailed);
    EXPECT_LT(out.progress, 30);
    EXPECT_LT(took, 8000u) << "one poll time-out after the module went quiet";
    EXPECT_GE(d.StreamFrames(), 3);
}

}  // namespace
