// The parameter record as XML attributes: the ParamSetting element of the settings tree and
// the RadarParam element of parameter files share one layout, one reader and one writer.
#pragma once

#include "radar_operator_config.h"
#include "device/appdata/xml_parser.h"

#include <string>
#include <vector>

constexpr const char* RADAR_PARAM_ELEMENT = "RadarParam";
constexpr const char* PARAM_SETTING_ELEMENT = "ParamSetting";
constexpr const char* RADAR_PARAM_DEFAULT_FILE = "RadarParamConfig.xml";

struct ParamReadReport {
    int applied = 0;  // attributes converted into the record
    std::vector<std::string> present;  // their names
    std::vector<std::string> rejected;  // present but unconvertible (fields left unchanged)
};

// Reads every attribute of the layout whose text is present and not empty; absent, empty and
// unconvertible attributes leave their fields unchanged.
ParamReadReport ReadParams(const XMLNode& node, RadarOperatorConfig& config);
// Sets every attribute of the layout (scalars, then trigger, hold and motionless thresholds);
// the owner's Modified flag rises only for texts that change.
void WriteParams(XMLNode& node, const RadarOperatorConfig& config);

// ParamSetting under AppConfig, found or created (creation raises Modified).
ParamReadReport ReadParamSetting(XMLNode appConfig, RadarOperatorConfig& config);
void WriteParamSetting(XMLNode appConfig, const RadarOperatorConfig& config);

enum class ParamFileResult {
    Ok,  // loaded, or saved
    Unchanged,  // save: the file already holds exactly this content and was not rewritten
    Missing,  // load: no such file
    Unreadable,  // load: cannot be read
    Malformed,  // load: not well-formed XML
    NoElement,  // load: no top-level RadarParam element
    WriteFailed,  // save: the file could not be written (any previous file is untouched)
    TooLarge,  // load: larger than kMaxXmlFileBytes, not read
};

// Loads a parameter file's RadarParam into the record. Anything but Ok leaves the record as it
// was; Ok may still carry rejected attributes in report.
ParamFileResult LoadParamFile(const wchar_t* path, RadarOperatorConfig& config, ParamReadReport* report = nullptr);
// Writes the record into path's RadarParam, keeping the file's other content; a new or
// unparsable file gets a fresh document. Not rewritten when nothing would change.
// replace: start from a fresh document even when path holds well-formed XML of another kind.
// A record with a value that is not finite is refused (WriteFailed, the file untouched).
ParamFileResult SaveParamFile(const wchar_t* path, const RadarOperatorConfig& config, std::string* error = nullptr,
                              bool replace = false);

// The file-dialog start name: AppConfig's RadarConfigFile (only its name part; the default
// RadarParamConfig.xml when absent) in the folder last used (RadarConfigFolder), or in the
// program folder when none was stored or it is no longer a folder.
std::wstring GetParamFileStartPath(const XMLNode& appConfig);
// Stores the name (without folder) of a chosen path, cut to 259 characters, as
// RadarConfigFile, and its folder as RadarConfigFolder.
void StoreParamFileName(XMLNode appConfig, const wchar_t* path);
