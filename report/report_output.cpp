#include "report_output.h"

#include "report_json.h"
#include "report_pdf.h"
#include "device/common/safe_file_writer.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace {

// Larger than any report of ours: not read to look for the marker.
constexpr qint64 kMaxReportBytes = 64LL * 1024 * 1024;

}  // namespace

bool RenderReportDocuments(const CommissioningReport& report, ReportDocuments* out, std::string* error)
{
    ReportDocuments docs;
    if (!RenderCommissioningReportPdf(report, &docs.pdf, error)) return false;
    docs.json = CommissioningReportJson(report) + "\n";
    *out = std::move(docs);
    return true;
}

bool IsOurReport(const std::string& bytes, ReportFileKind kind)
{
    if (kind == ReportFileKind::Json) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
        return o.value(QStringLiteral("format")).toString() == QLatin1String(kReportJsonFormat);
    }
    // The creator in the document information, as Qt's writer puts it: UTF-16BE after a byte
    // order mark (the marker has no character it would escape).
    std::string creator = "/Creator (\xfe\xff";
    for (const char* c = kReportPdfCreator; *c; ++c) creator += std::string(1, '\0') + *c;
    return bytes.rfind("%PDF-", 0) == 0 && bytes.find(creator) != std::string::npos;
}

bool CheckReportTarget(const std::string& path, ReportFileKind kind, bool force, std::string* error)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::u8path(path);
    // A symbolic link is followed (the writer writes what it points to).
    const std::filesystem::file_status st = std::filesystem::status(p, ec);
    if (ec || st.type() == std::filesystem::file_type::not_found) {
        if (ec && ec != std::errc::no_such_file_or_directory) {
            *error = "cannot look at " + path + ": " + ec.message();
            return false;
        }
        return true;
    }
    if (st.type() != std::filesystem::file_type::regular) {
        *error = path + " is not a regular file; it is not replaced";
        return false;
    }
    if (force) return true;
    QFile f(QString::fromStdString(path));
    const qint64 size = QFileInfo(f).size();
    if (size <= kMaxReportBytes && f.open(QIODevice::ReadOnly) &&
        IsOurReport(f.readAll().toStdString(), kind))
        return true;
    *error = path + " exists and is not a " + (kind == ReportFileKind::Pdf ? "PDF" : "JSON") +
             " report of this tool; it is not replaced (--force replaces it)";
    return false;
}

bool WriteReportFile(const std::string& path, const std::string& bytes, std::string* error)
{
    std::string why;
    if (ReplaceFileContent(std::filesystem::u8path(path), bytes.data(), bytes.size(), &why)) return true;
    *error = ReportWriteError(path, why);
    return false;
}

std::string ReportWriteError(const std::string& path, const std::string& why)
{
    if (why.empty()) return "cannot write " + path;
    if (why.find(path) != std::string::npos) return why;
    return "cannot write " + path + ": " + why;
}
