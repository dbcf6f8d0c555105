// How the simulated module misbehaves in threshold generation and the saturation check:
// refusals, a module that goes quiet or stalls mid-way, and the shapes in which the
// saturation result frame can reach the host.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hxsim {

enum class SaturationFrameShape {
    Whole,  // one frame, in one piece
    Split,  // the frame in two pieces, kSaturationSplitGapMs apart
    GarbageBefore,  // stray bytes (a broken header, noise) right before the frame
    TwoFrames,  // a frame with the opposite result, then the real one, in one write
    WrongWord,  // the right header and length but report word 0x00F1
};

// Gap between the two pieces of a split frame: long enough for the host to fetch the first
// piece on its own.
inline constexpr uint64_t kSaturationSplitGapMs = 250;

struct ProcedureFaults {
    bool refuseGeneration = false;  // 0x0009 answered with a refusal
    int generationSilentAtPercent = -1;  // from this progress on, no generation command is answered
    int generationStallAtPercent = -1;  // progress stops rising at this value (still answered)
    bool refuseSaturationPrepare = false;
    bool refuseSaturationStart = false;
    bool saturationSilent = false;  // start accepted, no result frame ever
    SaturationFrameShape saturationShape = SaturationFrameShape::Whole;
};

// "whole", "split", "garbage", "two", "wrong-word"; false for anything else.
bool ParseSaturationFrameShape(const std::string& text, SaturationFrameShape* shape);

// The result frame as the module puts it on the line: (delay from the first piece, bytes).
// result 1 = passed.
std::vector<std::pair<uint64_t, std::vector<uint8_t>>> SaturationResultOutput(uint16_t result,
                                                                              SaturationFrameShape shape);

// Progress as the host sees it with the stall fault applied.
uint16_t StalledProgress(uint16_t progress, const ProcedureFaults& faults);
// True when the module no longer answers generation commands at this progress.
bool GenerationSilent(uint16_t progress, const ProcedureFaults& faults);

}  // namespace hxsim
