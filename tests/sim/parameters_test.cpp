// Parameter read and write semantics, and the request limit of the largest frame.
#include "sim_host.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

Bytes Ids(std::initializer_list<uint16_t> ids)
{
    Bytes p;
    for (uint16_t id : ids) Put16(p, id);
    return p;
}

Bytes Pairs(std::initializer_list<std::pair<uint16_t, uint32_t>> pairs)
{
    Bytes p;
    for (auto [id, v] : pairs) {
        Put16(p, id);
        Put32(p, v);
    }
    return p;
}

// Values of a successful read, or empty on failure.
std::vector<uint32_t> Read(Host& h, const Bytes& ids)
{
    auto a = h.Exchange(0x0008, ids);
    std::vector<uint32_t> v;
    if (!a || a->size() < 2 || Get16(*a, 0) != 0) return v;
    for (size_t i = 2; i + 4 <= a->size(); i += 4) v.push_back(Get32(*a, i));
    return v;
}

// Googletest builds a new fixture for each test, so h starts with default parameters every time.
class SimParams : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.EnterCommandMode()); }
    Host h;
};

TEST_F(SimParams, DefaultsAreTheRecordsInModuleUnits)
{
    // The tool's 51-id read list, in chunks of 13.
    std::vector<uint16_t> ids = {0x0001, 0x0004, 0x0005};
    for (uint16_t base : {0x10, 0x20, 0x30})
        for (uint16_t g = 0; g < 16; ++g) ids.push_back(static_cast<uint16_t>(base + g));
    std::vector<uint32_t> all;
    for (size_t i = 0; i < ids.size(); i += 13) {
        Bytes p;
        for (size_t j = i; j < std::min(ids.size(), i + 13); ++j) Put16(p, ids[j]);
        auto v = Read(h, p);
        ASSERT_FALSE(v.empty()) << "chunk at " << i;
        all.insert(all.end(), v.begin(), v.end());
    }
    ASSERT_EQ(all.size(), 51u);
    EXPECT_EQ(all[0], 105u);  // 10.5 m in tenths
    EXPECT_EQ(all[1], 20u);  // seconds
    EXPECT_EQ(all[2], 1u);  // supply checked, no interference
    for (size_t i = 3; i < all.size(); ++i) EXPECT_EQ(all[i], 1000u) << "id index " << i;  // 30 dB
}

TEST_F(SimParams, WriteThenReadBack)
{
    ASSERT_EQ(h.Status(0x0007, Pairs({{0x0001, 80}, {0x0004, 7}, {0x0013, 0}, {0x003F, 4294967295u}})), 0);
    EXPECT_EQ(Read(h, Ids({0x0001, 0x0004, 0x0013, 0x003F})), (std::vector<uint32_t>{80, 7, 0, 4294967295u}));
    EXPECT_EQ(h.sim.GetParam(0x0001), 80u);
}

struct RefusedCase {
    const char* name;
    uint16_t code;
    Bytes payload;
    // In this file 1 answers a malformed or unknown request, 2 one that is too long, and 3 an id
    // or value that is not accepted.
    uint16_t status;
};

class SimParamRefusal : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SimParamRefusal, RefusedRequestChangesNothing)
{
    Host h;
    ASSERT_TRUE(h.EnterCommandMode());
    const uint32_t before1 = h.sim.GetParam(0x0001), before5 = h.sim.GetParam(0x0005);
    auto a = h.Exchange(GetParam().code, GetParam().payload);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->size(), 2u) << "a refusal carries the status only";
    EXPECT_EQ(Get16(*a, 0), GetParam().status);
    EXPECT_EQ(h.sim.GetParam(0x0001), before1);
    EXPECT_EQ(h.sim.GetParam(0x0005), before5);
    EXPECT_EQ(h.sim.FunctionMode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SimParamRefusal,
    ::testing::Values(
        // The supply reading is read only; the good pair before it is not applied either.
        RefusedCase{"WriteReadOnlyId", 0x0007, Pairs({{0x0001, 50}, {0x0005, 2}}), 3},
        RefusedCase{"WriteFunctionModeThroughParamWrite", 0x0007, Pairs({{0x0000, 100}}), 3},
        RefusedCase{"WriteOddPayload", 0x0007, Bytes{0x01, 0x00, 0x05}, 1},
        RefusedCase{"ReadUnknownId", 0x0008, Ids({0x0001, 0x0040}), 3},
        RefusedCase{"ReadOddPayload", 0x0008, Bytes{0x01}, 1},
        RefusedCase{"ModeOutOfRange", 0x0012, Pairs({{0x0000, 5}}), 3},
        RefusedCase{"ModeOtherId", 0x0012, Pairs({{0x0001, 4}}), 3},
        RefusedCase{"ModeEmpty", 0x0012, Bytes{}, 1},
        RefusedCase{"UnknownCommand", 0x0055, Bytes{}, 1}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST_F(SimParams, SupplyReadingPacksStateAndFrequency)
{
    h.sim.SetParam(0x0005, 150u * 65536u + 2u);
    EXPECT_EQ(Read(h, Ids({0x0005})), (std::vector<uint32_t>{150u * 65536u + 2u}));
    hxsim::SimOptions o;
    o.powerInterferenceState = 2;
    o.powerInterferenceKHz = 150;
    Host h2(o);
    ASSERT_TRUE(h2.EnterCommandMode());
    EXPECT_EQ(Read(h2, Ids({0x0005})), (std::vector<uint32_t>{0x00960002u}));
}

TEST_F(SimParams, FailReadChunkRefusesOnlyThatRead)
{
    h.sim.Faults().failReadChunk = 2;
    const Bytes p = Ids({0x0001});
    EXPECT_FALSE(Read(h, p).empty());
    EXPECT_FALSE(Read(h, p).empty());
    EXPECT_TRUE(Read(h, p).empty());  // the third
    EXPECT_FALSE(Read(h, p).empty());
    // Counted again from power-on.
    h.sim.PowerCycle();
    h.Run(1000);
    ASSERT_TRUE(h.EnterCommandMode());
    EXPECT_FALSE(Read(h, p).empty());
    EXPECT_FALSE(Read(h, p).empty());
    EXPECT_TRUE(Read(h, p).empty());
}

// The host sizes requests from the largest frame the module reports: (M - 12) / 4 ids a read,
// (M - 12) / 6 pairs a write. Exactly that fits; one more is refused with status 2.
class SimChunkLimit : public ::testing::TestWithParam<int> {};

TEST_P(SimChunkLimit, LargestChunkFitsOneMoreIsRefused)
{
    const int m = GetParam();
    hxsim::SimOptions o;
    o.maxFrame = m;
    Host h(o);
    auto enter = h.Exchange(0x00FF, {0x02, 0x00});
    ASSERT_TRUE(enter);
    ASSERT_EQ(Get16(*enter, 4), m);

    for (int extra : {0, 1}) {
        const int ids = (m - 12) / 4 + extra;
        Bytes rp;
        for (int i = 0; i < ids; ++i) Put16(rp, static_cast<uint16_t>(0x10 + i % 16));
        auto ra = h.Exchange(0x0008, rp);
        ASSERT_TRUE(ra);
        EXPECT_EQ(Get16(*ra, 0), extra ? 2 : 0) << ids << " ids";
        EXPECT_EQ(ra->size(), extra ? 2u : 2u + 4u * ids);

        const int pairs = (m - 12) / 6 + extra;
        Bytes wp;
        for (int i = 0; i < pairs; ++i) {
            Put16(wp, static_cast<uint16_t>(0x20 + i % 16));
            Put32(wp, static_cast<uint32_t>(500 + extra));
        }
        EXPECT_EQ(h.Status(0x0007, wp), extra ? 2 : 0) << pairs << " pairs";
        EXPECT_EQ(h.sim.GetParam(0x20), 500u) << "a refused write leaves the value before it";
    }
}

// Room for 12, 13 and 17 ids, and for 8, 8 and 11 pairs; at 64 the division for pairs leaves a
// remainder.
INSTANTIATE_TEST_SUITE_P(Sizes, SimChunkLimit, ::testing::Values(60, 64, 80));

}  // namespace
