// A provisioning run as one JSON object (provision --json, results --json, the --on-done hook's
// input), and its steps as JSON lines of their own (results --steps).
#pragma once

#include "results_store.h"

#include <string>

// One line, no line break. recordError: why the run's record could not be written (empty: it was).
std::string ProvisionRunJson(const ProvisionRunResult& run, const std::string& recordError = {});
// One object per step, each with the run's id, serial and recipe, one a line.
std::string ProvisionStepsJsonLines(const ProvisionRunResult& run);
