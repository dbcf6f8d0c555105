// The report's two documents as bytes, and putting them on disk: a PDF or JSON file at a path
// is replaced only when it is a report of ours (recognised by its marker) or when asked to
// (force); anything that is not a regular file is never replaced. Both targets are checked
// before anything is measured or written, and every file goes through CSafeFileWriter (whole or
// not at all).
#pragma once

#include "commissioning_report.h"

#include <string>

struct ReportDocuments {
    std::string pdf;  // the A4 PDF
    std::string json;  // the JSON object and a newline
};

// Needs a QGuiApplication (the PDF's fonts).
bool RenderReportDocuments(const CommissioningReport& report, ReportDocuments* out, std::string* error);

enum class ReportFileKind { Pdf,
                            Json };

// True when a PDF or JSON of ours could be written at path: nothing there, or a regular file
// that is a report of ours of that kind, or any regular file with force. Else false with the
// reason (for exit 5).
bool CheckReportTarget(const std::string& path, ReportFileKind kind, bool force, std::string* error);
// Whether a file's bytes are one of our reports of that kind (its marker).
bool IsOurReport(const std::string& bytes, ReportFileKind kind);
// Writes bytes to path through the project's safe writer.
bool WriteReportFile(const std::string& path, const std::string& bytes, std::string* error);
// "cannot write PATH" with the writer's reason, which often names the path itself already.
std::string ReportWriteError(const std::string& path, const std::string& why);
// The marker the PDF carries as its creator (with the tool's version after it).
constexpr const char* kReportPdfCreator = "halvex8k commissioning report";
// The JSON's first member: "format": kReportJsonFormat.
constexpr const char* kReportJsonFormat = "halvex8k-commissioning-report";
