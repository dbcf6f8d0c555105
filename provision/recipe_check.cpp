#include "recipe_check.h"

#include "firmware/core/firmware_image_check.h"
#include "params/core/param_file.h"
#include "params/core/param_limits.h"
#include "device/common/base_string.h"
#include "device/common/file_sha256.h"

#include <cstdio>

namespace {

std::string ParamFileProblem(ParamFileResult r)
{
    switch (r) {
    case ParamFileResult::Missing: return "no such file";
    case ParamFileResult::Malformed: return "not well-formed XML";
    case ParamFileResult::NoElement: return "no RadarParam element, not a parameter file";
    case ParamFileResult::TooLarge: return "too large for a parameter file";
    default: return "cannot be read";
    }
}

std::string Short(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

bool CheckParameters(const std::string& path, std::string* error)
{
    RadarOperatorConfig config;
    ParamReadReport report;
    const ParamFileResult r = LoadParamFile(Utf8ToWide(path).c_str(), config, &report);
    if (r != ParamFileResult::Ok) {
        *error = "parameters " + path + ": " + ParamFileProblem(r);
        return false;
    }
    if (report.applied == 0) {
        *error = "parameters " + path + ": names no parameter";
        return false;
    }
    const auto violations = FindParamLimitViolations(config, &report.present);
    if (!violations.empty()) {
        const ParamLimitViolation& v = violations.front();
        *error = "parameters " + path + ": " + v.attribute + " = " + Short(v.value) + " is outside the limits " +
                 Short(v.min) + " to " + Short(v.max) +
                 (violations.size() > 1 ? " (and " + std::to_string(violations.size() - 1) + " more)" : "");
        return false;
    }
    return true;
}

}  // namespace

bool CheckRecipeFiles(const ProvisionRecipe& recipe, RecipeFileSums* sums, std::string* error)
{
    RecipeFileSums s;
    std::string why;
    if (recipe.firmware) {
        const std::string& image = recipe.firmware->image;
        const FirmwareImageCheck check = CheckFirmwareImageFile(image);
        if (check.verdict != FirmwareImageVerdict::Plausible) {
            *error = "image " + image + ": " + check.reason;
            return false;
        }
        s.image = FileSha256(image, kFirmwareImageMaxBytes, &why);
        if (s.image.empty()) {
            *error = "image " + image + ": " + why;
            return false;
        }
    }
    if (!recipe.parameters.empty()) {
        s.parameters = FileSha256(recipe.parameters, kParamFileMaxBytes, &why);
        if (s.parameters.empty()) {
            *error = "parameters " + recipe.parameters + ": " + why;
            return false;
        }
        if (!CheckParameters(recipe.parameters, error)) return false;
    }
    *sums = s;
    return true;
}
