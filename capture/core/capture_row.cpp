#include "capture_row.h"

#include <memory>

const double* CaptureDbTable()
{
    static const std::unique_ptr<double[]> table = [] {
        auto t = std::make_unique<double[]>(CAPTURE_DB_TABLE_SIZE);
        for (int32_t v = 0; v < CAPTURE_DB_TABLE_SIZE; ++v) t[static_cast<size_t>(v)] = EnergyToDb(v);
        return t;
    }();
    return table.get();
}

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
    const double* table = CaptureDbTable();
    for (int g = 0; g < CAPTURE_GATES; ++g) {
        row->movingDb[g] = CaptureEnergyDb(table, record.moving[g]);
        row->motionlessDb[g] = CaptureEnergyDb(table, record.motionless[g]);
    }
    row->strongestRangeM = StrongestGateRange(row->movingDb, triggerDb);
}
