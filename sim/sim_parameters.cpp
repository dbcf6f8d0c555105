#include "sim_parameters.h"

#include "sim_protocol.h"

namespace hxsim {

namespace {
bool IsThreshold(uint16_t id)
{
    return id >= param::kTriggerGate0 && id < param::kMotionlessGate0 + param::kGates;
}
}  // namespace

void ParameterStore::ResetToDefaults()
{
    m_values.clear();
    m_values[param::kFunctionMode] = kModeTransfer;
    m_values[param::kDetectRangeMax] = 105;
    m_values[param::kDisappearDelay] = 20;
    m_values[param::kPowerInterference] = 1;
    for (uint16_t id = param::kTriggerGate0; id < param::kMotionlessGate0 + param::kGates; ++id)
        m_values[id] = 1000;
}

bool ParameterStore::IsReadable(uint16_t id)
{
    return id == param::kFunctionMode || id == param::kDetectRangeMax || id == param::kDisappearDelay ||
           id == param::kPowerInterference || IsThreshold(id);
}

bool ParameterStore::IsWritable(uint16_t id)
{
    return id == param::kDetectRangeMax || id == param::kDisappearDelay || IsThreshold(id);
}

uint32_t ParameterStore::Get(uint16_t id) const
{
    auto it = m_values.find(id);
    return it == m_values.end() ? 0 : it->second;
}

bool ParameterStore::Read(const std::vector<uint16_t>& ids, std::vector<uint32_t>* values) const
{
    for (uint16_t id : ids)
        if (!IsReadable(id)) return false;
    values->clear();
    for (uint16_t id : ids) values->push_back(Get(id));
    return true;
}

bool ParameterStore::Write(const std::vector<std::pair<uint16_t, uint32_t>>& pairs)
{
    for (const auto& [id, value] : pairs)
        if (!IsWritable(id)) return false;
    for (const auto& [id, value] : pairs) m_values[id] = value;
    return true;
}

}  // namespace hxsim
