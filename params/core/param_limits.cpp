/*
 * Turns a field's kind into its accepted range and collects the fields of a record that fall
 * outside it. The check walks ParamFields, so violations come out in that order, and the tolerance
 * widens both ends of a range.
 */
#include "param_limits.h"

#include <algorithm>

ParamLimit ParamLimitOf(ParamFieldKind kind)
{
    switch (kind) {
    case ParamFieldKind::Metres: return {0.0, PARAM_RANGE_MAX_METRES, PARAM_LIMIT_TOLERANCE};
    case ParamFieldKind::Seconds: return {static_cast<double>(PARAM_DELAY_MIN_SECONDS), static_cast<double>(UINT32_MAX), 0.0};
    // Db leaves the switch, so the threshold range also answers for a value outside the
    // enumerators.
    case ParamFieldKind::Db: break;
    }
    return {0.0, PARAM_THRESHOLD_MAX_DB, PARAM_LIMIT_TOLERANCE};
}

std::vector<ParamLimitViolation> FindParamLimitViolations(const RadarOperatorConfig& config,
                                                          const std::vector<std::string>* attributes)
{
    std::vector<ParamLimitViolation> out;
    for (const ParamField& f : ParamFields()) {
        if (attributes && std::find(attributes->begin(), attributes->end(), f.attribute) == attributes->end()) continue;
        const ParamLimit limit = ParamLimitOf(f.kind);
        const double v = f.Get(config);
        // NaN fails both comparisons, so it is caught by the negated form.
        if (!(v >= limit.min - limit.tolerance && v <= limit.max + limit.tolerance))
            out.push_back({f.attribute, v, limit.min, limit.max});
    }
    return out;
}
