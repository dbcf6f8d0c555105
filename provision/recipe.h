// A provisioning recipe: what one module of a production line gets (firmware, parameters,
// generated thresholds, a report), read from a JSON file.
//
//     {"name": "hall-2026", "firmware": {"image": "fw/HX8K_v1.3.0.bin", "partition": 0,
//      "version": "v1.3.0"}, "parameters": "hall.xml", "thresholds": {"moving": 2.0,
//      "motionless": 2.0}, "report": {"seconds": 60}, "output": "reports", "station": "B2",
//      "operator": "li", "lot": "L7"}
//
// Paths are relative to the recipe's folder; every key but name is optional; an unknown key
// (at any level) or one given twice is an error, so a misspelt one never passes silently.
#pragma once

#include <optional>
#include <string>

struct RecipeFirmware {
    std::string image;  // absolute path
    int partition = 0;
    std::string version;  // what the module must report after the flash
};

struct RecipeThresholds {
    double moving = 2.0;
    double motionless = 2.0;
};

struct ProvisionRecipe {
    std::string path;  // the recipe file itself
    std::string sha256;  // of the file's bytes, lower-case hex
    std::string name;
    std::optional<RecipeFirmware> firmware;
    std::string parameters;  // absolute path; empty when the recipe sets none
    std::optional<RecipeThresholds> thresholds;
    bool report = false;
    double reportSeconds = 60.0;  // the report's recording
    std::string output;  // absolute path of the folder for reports; empty when the recipe names none
    std::string station, operatorName, lot;  // for the row; empty when not set
};

// Limits of the texts a recipe names (and the command line's --station, --operator, --lot).
constexpr size_t kRecipeNameMaxChars = 100;
constexpr size_t kRunLabelMaxChars = 64;
constexpr double kReportSecondsMin = 1.0, kReportSecondsMax = 3600.0;
// Empty when text is a usable label of at most maxChars (printable, no control character,
// not only spaces); else why not.
std::string LabelProblem(const std::string& text, size_t maxChars);

// False with a one-line reason (naming the key) when the file cannot be read or is not a
// valid recipe. Files above 1 MiB are refused before reading.
bool LoadRecipe(const std::string& path, ProvisionRecipe* recipe, std::string* error);
// The same from text already read; folder is where relative paths start.
bool ParseRecipe(const std::string& text, const std::string& folder, ProvisionRecipe* recipe, std::string* error);
