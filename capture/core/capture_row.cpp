#include "capture_row.h"

double StrongestGateRange(const double movingDb[CAPTURE_GATES], const double triggerDb[CAPTURE_GATES])
{
    int best = -1;
    for (int g = 0; g < CAPTURE_GATES; ++g) {
        const double v = movingDb[g];
        if (!(v > 0.0) || !(v > triggerDb[g])) continue;
        if (best < 0 || v > movingDb[best]) best = g;
    }
    return best < 0 ? 0.0 : kNominalGateMetres * best;
}

void DecodeCaptureRow(const RealtimeRecord& record, const double triggerDb[CAPTURE_GATES], CaptureRow* row)
{
    row->state = record.targetState;
    row->rangeCm = record.targetRange;
    const double* table = EnergyDbTable();
    for (int g = 0; g < CAPTURE_GATES; ++g) {
        row->movingDb[g] = EnergyToDb(table, record.moving[g]);
        row->motionlessDb[g] = EnergyToDb(table, record.motionless[g]);
    }
    row->strongestRangeM = StrongestGateRange(row->movingDb, triggerDb);
}
