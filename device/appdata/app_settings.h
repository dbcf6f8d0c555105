// The process-wide settings tree (appConfig.xml in the program folder): loaded once before any
// window exists, saved once after the last window has gone, and only when something changed.
#pragma once

#include "xml_parser.h"

#include <filesystem>
#include <string>

// AppConfig attributes the window's Report... remembers for the next report.
inline constexpr const char* kReportSiteKey = "ReportSite";
inline constexpr const char* kReportCustomerKey = "ReportCustomer";
inline constexpr const char* kReportTechnicianKey = "ReportTechnician";
inline constexpr const char* kReportIdKey = "ReportId";

// The one settings tree of the process.
XMLParser& GetAppSettings();
// The AppConfig element of the settings tree (created when missing, raising Modified).
XMLNode GetAppConfigNode();

// Program folder joined with "appConfig.xml".
std::wstring GetAppSettingsPath();

// Start-up: loads the settings file into the tree, adds AppConfig when missing and applies the
// Language attribute to the process's preferred UI languages. A missing or malformed file is
// not an error for the caller to act on (defaults apply); the result says what happened.
XMLLoadResult LoadAppSettings();

// Locale name that a Language value selects: "ENG" en-US, "CHS" zh-cn, "CHT" zh-tw (any case);
// other text is the locale name itself, cut to 30 characters. "" for an absent or empty value
// (the system language stays).
std::string LocaleNameForLanguage(const char* language);
// Sets the preferred UI language list from AppConfig's Language; returns the locale applied
// ("" when nothing changed).
std::string ApplyLanguageSetting(const XMLNode& appConfig);

enum class SettingsSaveResult { NotModified,
                                Saved,
                                Failed };
// Shut-down: writes the tree back when Modified; an unwritable or read-only file is left as it
// was. A file that did not parse at start-up (or was too large to read) is first copied aside
// (KeepBadSettingsCopy), since the rewrite keeps only what was read before the error; without
// a whole copy the file is not rewritten.
SettingsSaveResult SaveAppSettingsIfModified();

// Copies a settings file that did not parse to the first free name of appConfig.xml.bad,
// appConfig.xml.bad.1, ... (earlier copies are kept) and checks that the copy is whole. The
// copy's path, or empty with the reason in error (a partial copy is removed); number gets the
// suffix used (0 for ".bad").
inline constexpr int kMaxBadSettingsCopies = 1000;
std::filesystem::path KeepBadSettingsCopy(const std::filesystem::path& file, int* number = nullptr,
                                          std::string* error = nullptr);
