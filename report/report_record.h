// A report run's record folder: everything the report was made from and what it says, so it
// can be opened again and checked.
//
//   <parent>/<prefix><serial>_<yyyyMMddTHHmmssZ>[-2, -3, ...]/
//       report.pdf, report.json     the documents
//       parameters.xml              the module's parameters (read, or the file given)
//       reference.xml               the reference compared with (when one was given)
//       compared.json               the earlier report compared with (when one was given)
//       empty/*.dat                 the empty room's recording
//       walk/*.dat                  the walk-through's (when there was one)
//       manifest.sha256             "<sha256>  <file>" per file above (sha256sum -c reads it)
//       INCOMPLETE                  while the run goes on, and kept when it fails (with why)
//
// A folder is never shared: its name is taken by creating it (a suffix when the name is
// taken), and only this run writes into it. A run that fails keeps INCOMPLETE and loses its
// PDF and JSON, so a folder without INCOMPLETE is a complete report.
#pragma once

#include "device/common/file_sha256.h"
#include "report_output.h"

#include <atomic>

#include <string>
#include <vector>

constexpr const char* kRecordPdf = "report.pdf";
constexpr const char* kRecordJson = "report.json";
constexpr const char* kRecordParams = "parameters.xml";
constexpr const char* kRecordReference = "reference.xml";
constexpr const char* kRecordCompared = "compared.json";
constexpr const char* kRecordEmptyFolder = "empty";
constexpr const char* kRecordWalkFolder = "walk";
constexpr const char* kRecordManifest = "manifest.sha256";
constexpr const char* kRecordIncomplete = "INCOMPLETE";

// "HX8K-000123_20270104T223012Z": letters, digits, '-', '_' and '.' of the serial ("unknown"
// when empty), and the moment in UTC.
std::string RecordFolderName(const std::string& serial, const std::string& utcStamp);
// Now in UTC as the folder names write it.
std::string RecordUtcStamp();

class CReportRecord {
public:
    // Creates parent/<prefix><RecordFolderName> (and parent when missing) with its INCOMPLETE
    // mark. False with the reason.
    bool Create(const std::string& parent, const std::string& prefix, const std::string& serial,
                const std::string& utcStamp, std::string* error);
    // Renames the folder for a serial learnt after it was created (a suffix when taken).
    bool Rename(const std::string& serial, std::string* error);
    const std::string& Folder() const { return m_folder; }
    std::string PathOf(const std::string& relative) const { return m_folder + "/" + relative; }
    // Copies a file into the record (its bytes through the safe writer). False with the reason;
    // a raised stop ends it between chunks ("interrupted"), leaving no copy.
    bool AddCopy(const std::string& from, const std::string& relative, std::string* error,
                 const std::atomic<int>* stop = nullptr);
    // Writes the documents, the manifest of every file in the folder, and drops the mark.
    bool Complete(const ReportDocuments& docs, std::string* error);
    // The run failed: the mark stays with the reason, the documents go.
    void MarkIncomplete(const std::string& reason);

private:
    std::string m_parent, m_prefix, m_stamp, m_folder;
};

// A record folder's check: complete (no INCOMPLETE mark), a manifest whose every file is
// there with its SHA-256, and nothing in the folder that the manifest does not list. False
// with each problem, one line each.
bool VerifyReportRecord(const std::string& folder, std::vector<std::string>* problems);
