// The module's stored parameters: ids, defaults and which may be read or written.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace hxsim {

class ParameterStore {
public:
    ParameterStore() { ResetToDefaults(); }
    // Range 10.5 m (105 tenths), absence delay 20 s, every threshold 30 dB (linear 1000),
    // supply check done without interference (state 1, 0 kHz).
    void ResetToDefaults();

    static bool IsReadable(uint16_t id);
    static bool IsWritable(uint16_t id);  // with 0x0007; the function mode goes through 0x0012

    // Unknown ids read as 0.
    uint32_t Get(uint16_t id) const;
    // Unchecked store, for setup and for the module's own updates.
    void Set(uint16_t id, uint32_t value) { m_values[id] = value; }

    // A read request: every id must be readable, else nothing is returned.
    bool Read(const std::vector<uint16_t>& ids, std::vector<uint32_t>* values) const;
    // A write request: all pairs are checked first, so a refused request changes nothing.
    bool Write(const std::vector<std::pair<uint16_t, uint32_t>>& pairs);

private:
    std::map<uint16_t, uint32_t> m_values;
};

}  // namespace hxsim
