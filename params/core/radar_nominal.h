// The module's nominal figures, for whatever has no better knowledge: the width of a range gate
// (the default range resolution) and the rate of its reports.
#pragma once

constexpr double kNominalGateMetres = 0.7;
constexpr double kNominalReportsPerSecond = 7.0;
