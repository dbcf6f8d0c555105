#include "param_limits.h"

#include "param_fields.h"

#include <algorithm>

std::vector<ParamLimitViolation> FindParamLimitViolations(const RadarOperatorConfig& config,
                                                          const std::vector<std::string>* attributes)
{
    std::vector<ParamLimitViolation> out;
    for (const ParamField& f : ParamFields()) {
        if (f.kind == ParamFieldKind::Seconds) continue;
        if (attributes && std::find(attributes->begin(), attributes->end(), f.attribute) == attributes->end()) continue;
        const double max = f.kind == ParamFieldKind::Metres ? PARAM_RANGE_MAX_METRES : PARAM_THRESHOLD_MAX_DB;
        const double v = f.Get(config);
        // NaN fails both comparisons, so it is caught by the negated form.
        if (!(v >= 0.0 - PARAM_LIMIT_TOLERANCE && v <= max + PARAM_LIMIT_TOLERANCE))
            out.push_back({f.attribute, v, 0.0, max});
    }
    return out;
}
