// What changed since an earlier commissioning of the module: its report's JSON against the
// report being made (parameters, thresholds and margins per gate, firmware, verdict).
#pragma once

#include <string>
#include <vector>

struct CommissioningReport;

struct ReportComparison {
    std::string path;  // the earlier report's JSON, as given
    std::string created;  // when the earlier report was made
    std::string serialBefore;  // its serial ("" when it had none)
    std::string firmwareBefore, firmwareAfter;  // "" when not known
    bool firmwareChanged = false;
    struct Parameter {
        std::string attribute, unit;
        double before = 0, after = 0;
    };
    std::vector<Parameter> parameters;  // the attributes whose value changed
    struct Gate {
        double triggerBefore = 0, triggerAfter = 0, triggerMarginBefore = 0, triggerMarginAfter = 0;
        double motionlessBefore = 0, motionlessAfter = 0, motionlessMarginBefore = 0, motionlessMarginAfter = 0;
    };
    std::vector<Gate> gates;  // 16
    bool hadVerdict = false, passBefore = false;
};

// Reads the earlier report (a JSON of ours) and compares it with report (complete but for the
// comparison). False with the reason when it is not a report of this tool.
bool CompareWithEarlierReport(const std::string& path, const std::string& jsonText, const CommissioningReport& report,
                              ReportComparison* out, std::string* error);
