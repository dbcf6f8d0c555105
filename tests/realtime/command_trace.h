// The simulator's received commands as one line, mode writes with their mode:
// "00FF 0012(4) 00FE ".
#pragma once

#include "sim/module_simulator.h"

#include <cstdio>
#include <string>
#include <vector>

inline std::string CommandTrace(const std::vector<hxsim::ReceivedCommand>& commands)
{
    std::string out;
    for (const auto& c : commands) {
        char text[32];
        if (c.code == 0x0012 && c.payload.size() >= 6)
            std::snprintf(text, sizeof text, "%04X(%u) ", c.code, c.payload[2] | (c.payload[3] << 8));
        else
            std::snprintf(text, sizeof text, "%04X ", c.code);
        out += text;
    }
    return out;
}
