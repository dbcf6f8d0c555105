#include "capture_row.h"

#include <memory>

namespace {

// dB of the energies below 2^16, where a module's noise and most targets lie, from a table made
// once with the stream core's own conversion (so every value is exactly what it gives).
constexpr int32_t kTableSize = 1 << 16;

const double* DbTable()
{
    static const std::unique_ptr<double[]> table = [] {
        auto t = std::make_unique<double[]>(kTableSize);
        for (int32_t v = 0; v < kTableSize; ++v) t[static_cast<size_t>(v)] = EnergyToDb(v);
        return t;
    }();
    return table.get();
}

inline double Db(const double* table, int32_t v)
{
    return v >= 0 && v < kTableSize ? table[static_cast<size_t>(v)] : EnergyToDb(v);
}

}  // namespace

double StrongestGateRange(const double movingDb[CAPTURE_GATES], const double triggerDb[CAPTURE_GATES])
{
    int best = -1;
    for (int g = 0; g < CAPTURE_GATES; ++g) {
        const double v = movingDb[g];
        if (!(v > 0.0) || !(v > triggerDb[g])) continue;
        if (best < 0 || v > movingDb[best]) best = g;
    }
    return best < 0 ? 0.0 : CAPTURE_GATE_METRES * best;
}

void DecodeCaptureRow(const RealtimeRecord& record, const double triggerDb[CAPTURE_GATES], CaptureRow* row)
{
    row->state = record.targetState;
    row->rangeCm = record.targetRange;
    const double* table = DbTable();
    for (int g = 0; g < CAPTURE_GATES; ++g) {
        row->movingDb[g] = Db(table, record.moving[g]);
        row->motionlessDb[g] = Db(table, record.motionless[g]);
    }
    row->strongestRangeM = StrongestGateRange(row->movingDb, triggerDb);
}
