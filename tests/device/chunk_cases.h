// Request sizes, in ids (reads) and pairs (writes), expected for each largest frame of the module.
#pragma once

#include <vector>

namespace hxtest {

struct ChunkCase {
    int maxFrame;
    std::vector<int> reads, writes;
};

inline const std::vector<ChunkCase>& ChunkCases()
{
    static const std::vector<ChunkCase> cases = {
        {60, {12, 12, 12, 12, 3}, {8, 8, 8, 8, 8, 8, 2}},
        {64, {13, 13, 13, 12}, {8, 8, 8, 8, 8, 8, 2}},
        {80, {17, 17, 17}, {11, 11, 11, 11, 6}},
    };
    return cases;
}

}  // namespace hxtest
