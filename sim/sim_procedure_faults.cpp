#include "sim_procedure_faults.h"

#include "sim_framing.h"
#include "sim_protocol.h"
#include "sim_report.h"

#include <algorithm>

namespace hxsim {

bool ParseSaturationFrameShape(const std::string& text, SaturationFrameShape* shape)
{
    static const std::pair<const char*, SaturationFrameShape> kNames[] = {
        {"whole", SaturationFrameShape::Whole},
        {"split", SaturationFrameShape::Split},
        {"garbage", SaturationFrameShape::GarbageBefore},
        {"two", SaturationFrameShape::TwoFrames},
        {"wrong-word", SaturationFrameShape::WrongWord},
    };
    for (const auto& [name, value] : kNames) {
        if (text == name) {
            *shape = value;
            return true;
        }
    }
    return false;
}

std::vector<std::pair<uint64_t, std::vector<uint8_t>>> SaturationResultOutput(uint16_t result,
                                                                              SaturationFrameShape shape)
{
    const std::vector<uint8_t> frame = BuildSaturationResultFrame(result);
    switch (shape) {
    case SaturationFrameShape::Whole:
        break;
    case SaturationFrameShape::Split: {
        const auto cut = frame.begin() + 5;
        return {{0, std::vector<uint8_t>(frame.begin(), cut)}, {kSaturationSplitGapMs, std::vector<uint8_t>(cut, frame.end())}};
    }
    case SaturationFrameShape::GarbageBefore: {
        // Noise, then a header whose length is wrong, then the frame.
        std::vector<uint8_t> bytes = {0x00, 0x55, 0xFD, 0xFC, 0xFB, 0xFA, 0x09, 0x00, 0xAA};
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        return {{0, bytes}};
    }
    case SaturationFrameShape::TwoFrames: {
        std::vector<uint8_t> bytes = BuildSaturationResultFrame(result == 1 ? 0 : 1);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        return {{0, bytes}};
    }
    case SaturationFrameShape::WrongWord: {
        std::vector<uint8_t> payload;
        PutU16(payload, result);
        return {{0, BuildCommandFrame(static_cast<uint16_t>(kSaturationReportWord + 1), payload)}};
    }
    }
    return {{0, frame}};
}

uint16_t StalledProgress(uint16_t progress, const ProcedureFaults& faults)
{
    if (faults.generationStallAtPercent < 0) return progress;
    return std::min<uint16_t>(progress, static_cast<uint16_t>(std::min(faults.generationStallAtPercent, 100)));
}

bool GenerationSilent(uint16_t progress, const ProcedureFaults& faults)
{
    return faults.generationSilentAtPercent >= 0 && progress >= faults.generationSilentAtPercent;
}

}  // namespace hxsim
