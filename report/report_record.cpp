#include "report_record.h"

#include "device/common/file_sha256.h"
#include "device/common/safe_file_writer.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string U8(const std::u8string& s) { return std::string(s.begin(), s.end()); }

constexpr int kMaxSuffix = 1000;

std::string SafeNamePart(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    // Only dots would name this folder or its parent.
    if (out.find_first_not_of('.') == std::string::npos) out = "unknown";
    return out;
}

// Moves from to to without replacing anything there (a folder may only be renamed into a free name).
bool RenameNoReplace(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) return false;
    fs::rename(from, to, ec);
    return !ec;
}

bool WriteMark(const std::string& path, const std::string& text)
{
    return ReplaceFileContent(fs::u8path(path), text.data(), text.size());
}

}  // namespace

std::string RecordFolderName(const std::string& serial, const std::string& utcStamp)
{
    return SafeNamePart(serial.empty() ? "unknown" : serial) + "_" + utcStamp;
}

std::string RecordUtcStamp()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toStdString();
}

bool CReportRecord::Create(const std::string& parent, const std::string& prefix, const std::string& serial,
                           const std::string& utcStamp, std::string* error)
{
    m_parent = parent.empty() ? std::string(".") : parent;
    m_prefix = prefix;
    m_stamp = utcStamp;
    std::error_code ec;
    fs::create_directories(fs::u8path(m_parent), ec);
    if (!fs::is_directory(fs::u8path(m_parent))) {
        *error = "cannot create the folder " + m_parent;
        return false;
    }
    // The prefix is the user's own file name (no separator in it); the serial is the module's.
    const std::string base = m_parent + "/" + prefix + RecordFolderName(serial, utcStamp);
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        // Creating the folder is what takes the name: an existing one is never entered.
        if (fs::create_directory(fs::u8path(name), ec)) {
            m_folder = name;
            if (!WriteMark(PathOf(kRecordIncomplete), "the report run has not finished\n")) {
                *error = "cannot write into " + m_folder;
                fs::remove(fs::u8path(name), ec);
                m_folder.clear();
                return false;
            }
            return true;
        }
        if (ec && ec != std::errc::file_exists) break;
    }
    *error = "cannot create a record folder " + base + (ec ? ": " + ec.message() : std::string());
    return false;
}

bool CReportRecord::Rename(const std::string& serial, std::string* error)
{
    const std::string base = m_parent + "/" + m_prefix + RecordFolderName(serial, m_stamp);
    if (base == m_folder) return true;
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (RenameNoReplace(fs::u8path(m_folder), fs::u8path(name))) {
            m_folder = name;
            return true;
        }
    }
    *error = "cannot rename " + m_folder + " to " + base;
    return false;
}

bool CReportRecord::AddCopy(const std::string& from, const std::string& relative, std::string* error,
                            const std::atomic<int>* stop)
{
    const fs::path target = fs::u8path(PathOf(relative));
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::ifstream in(fs::u8path(from), std::ios::binary);
    CSafeFileWriter out;
    std::string why;
    if (!in || !fs::is_regular_file(fs::u8path(from), ec)) {
        *error = "cannot read " + from;
        return false;
    }
    if (!out.Open(target, &why)) {
        *error = ReportWriteError(U8(target.u8string()), why);
        return false;
    }
    char buf[1 << 16];
    while (in) {
        if (stop && stop->load()) {
            out.Abandon();
            *error = "interrupted";
            return false;
        }
        in.read(buf, sizeof buf);
        if (in.gcount() > 0 && !out.Write(buf, static_cast<size_t>(in.gcount()))) break;
    }
    if (in.bad()) {
        out.Abandon();
        *error = "cannot read " + from;
        return false;
    }
    if (!out.Commit(&why)) {
        *error = ReportWriteError(U8(target.u8string()), why);
        return false;
    }
    return true;
}

bool CReportRecord::Complete(const ReportDocuments& docs, std::string* error)
{
    if (!WriteReportFile(PathOf(kRecordPdf), docs.pdf, error) || !WriteReportFile(PathOf(kRecordJson), docs.json, error))
        return false;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(fs::u8path(m_folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string rel = U8(it->path().lexically_relative(fs::u8path(m_folder)).generic_u8string());
        if (rel != kRecordManifest && rel != kRecordIncomplete) files.push_back(rel);
    }
    if (ec) {
        *error = "cannot list " + m_folder + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    std::string manifest;
    for (const std::string& f : files) {
        const std::string sum = FileSha256(PathOf(f));
        if (sum.empty()) {
            *error = "cannot read " + PathOf(f);
            return false;
        }
        manifest += sum + "  " + f + "\n";
    }
    if (!WriteReportFile(PathOf(kRecordManifest), manifest, error)) return false;
    if (!fs::remove(fs::u8path(PathOf(kRecordIncomplete)), ec)) {
        *error = "cannot remove " + PathOf(kRecordIncomplete);
        return false;
    }
    return true;
}

void CReportRecord::MarkIncomplete(const std::string& reason)
{
    if (m_folder.empty()) return;
    WriteMark(PathOf(kRecordIncomplete), "the report run did not finish: " + reason + "\n");
    std::error_code ec;
    for (const char* f : {kRecordPdf, kRecordJson, kRecordManifest}) fs::remove(fs::u8path(PathOf(f)), ec);
}

bool VerifyReportRecord(const std::string& folder, std::vector<std::string>* problems)
{
    problems->clear();
    std::error_code ec;
    const fs::path root = fs::u8path(folder);
    if (!fs::is_directory(root, ec)) {
        problems->push_back(folder + " is not a folder");
        return false;
    }
    if (fs::exists(root / kRecordIncomplete, ec)) {
        std::ifstream mark(root / kRecordIncomplete);
        std::string why;
        std::getline(mark, why);
        problems->push_back("the record is marked incomplete" + (why.empty() ? std::string() : " (" + why + ")"));
    }
    std::ifstream in(root / kRecordManifest);
    if (!in) {
        problems->push_back("the record has no " + std::string(kRecordManifest));
        return false;
    }
    std::vector<std::string> listed;
    std::string line;
    while (std::getline(in, line)) {
        // "<64 hex>  <relative path>", the path inside the folder.
        const bool hex = line.size() > 66 && line.find_first_not_of("0123456789abcdef") == 64 && line[64] == ' ' &&
                         line[65] == ' ';
        const fs::path rel = hex ? fs::u8path(line.substr(66)) : fs::path();
        bool inside = hex && rel.is_relative() && !rel.empty();
        for (const auto& part : rel) inside &= part != "..";
        if (!inside) {
            problems->push_back("the manifest has a line that is not a file of the folder: " + line);
            continue;
        }
        listed.push_back(U8(rel.generic_u8string()));
        const fs::path file = root / rel;
        if (fs::symlink_status(file, ec).type() != fs::file_type::regular) {
            problems->push_back(U8(rel.generic_u8string()) + " is missing");
            continue;
        }
        if (FileSha256(U8(file.u8string())) != line.substr(0, 64))
            problems->push_back(U8(rel.generic_u8string()) + " does not match its SHA-256 in the manifest");
    }
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory()) continue;
        const std::string rel = U8(it->path().lexically_relative(root).generic_u8string());
        if (rel == kRecordManifest || rel == kRecordIncomplete) continue;
        if (std::find(listed.begin(), listed.end(), rel) == listed.end())
            problems->push_back(rel + " is not in the manifest");
    }
    return problems->empty();
}
