#include "cmd_report.h"

#include "cli_application.h"
#include "cli_files.h"
#include "cmd_stats.h"

#include "analysis/threshold_suggest.h"

#include "params/core/param_file.h"
#include "report/report_builder.h"
#include "report/report_output.h"
#include "report/report_record.h"

#include "device/appdata/app_settings.h"
#include "device/common/base_string.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#if !defined(_WIN32)
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>

namespace {

std::string U8(const std::u8string& s) { return std::string(s.begin(), s.end()); }

constexpr double kDefaultSeconds = 60.0;
// The longest wait for the technician between the two recordings.
constexpr int kWalkPromptSeconds = 900;

// Takes the language from --language, else from the settings file, else English. False is returned
// just for a bad --language value; settings that cannot be loaded are no error.
bool ChineseReport(const CliArgs& args, bool* chinese, std::ostream& err)
{
    if (args.Has("--language")) {
        const std::string l = args.Value("--language");
        if (l != "en" && l != "zh") {
            err << "halvex8k: --language is en or zh\n";
            return false;
        }
        *chinese = l == "zh";
        return true;
    }
    // The window's interface language, from its settings file when there is one.
    *chinese = false;
    if (LoadAppSettings() == XMLLoadResult::Ok) {
        // rfind at position 0 is a prefix test: zh-CN counts as Chinese, en-US does not. A null
        // attribute is replaced before it reaches the lookup.
        const char* language = GetAppConfigNode().GetAttribute("Language");
        *chinese = LocaleNameForLanguage(language ? language : "").rfind("zh-", 0) == 0;
    }
    return true;
}

// A sub-command of the same port; its error line (everything with --verbose) goes on to err,
// and into why for the record's mark.
int Sub(const CliArgs& args, std::vector<std::string> words, std::string* out, std::ostream& err, std::string* why)
{
    const std::string step = words.size() > 1 && words[1].rfind("--", 0) != 0 ? words[0] + " " + words[1] : words.at(0);
    const CliStepResult r = RunCliStep(args, std::move(words));
    *out = r.out;
    // An interrupted step is said once, by the report itself.
    if (args.verbose) err << r.err;
    else if (r.code != CLI_OK && r.code != CLI_INTERRUPTED) err << "halvex8k: " << r.error << "\n";
    if (r.code != CLI_OK) *why = step + ": " + r.error;
    return r.code;
}

// "Unknown" is what the session says of a value it could not read.
ReportIdentityValue ModuleValue(const QJsonValue& v)
{
    const std::string text = v.toString().toStdString();
    if (text.empty() || text == "Unknown") return {};
    return {text, ReportValueSource::Module};
}

std::vector<std::string> CaptureFilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    QDir dir(QString::fromStdString(folder));
    for (const QString& f : dir.entryList({"*.dat"}, QDir::Files, QDir::Name))
        files.push_back(dir.filePath(f).toStdString());
    return files;
}

// Reads the module into the record folder (its parameters, then the recording) and names the
// folder after its serial.
// Between the empty room and the walk-through: on a terminal, the technician says when the
// walk starts (Enter); otherwise it follows at once.
int WaitForTheWalk(double walkSeconds, std::ostream& err)
{
#if defined(_WIN32)
    (void)walkSeconds;
    (void)err;
    return CLI_OK;
#else
    if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO)) return CLI_OK;
    err << "The empty room is recorded. Walk through the detection range for " << CliSecondsText(walkSeconds)
        << " s: press Enter to start the walk-through recording.\n";
    err.flush();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWalkPromptSeconds);
    while (!CliInterrupted()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            err << "halvex8k: no answer at the prompt for " << kWalkPromptSeconds << " s\n";
            return CLI_NO_ANSWER;
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            char c = 0;
            const ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n <= 0 || c == '\n') return CLI_OK;
        }
    }
    return CLI_INTERRUPTED;
#endif
}

int Measure(const CliArgs& args, double seconds, double walkSeconds, CReportRecord& record, ReportInputs* in,
            std::ostream& err, std::string* why)
{
    in->live = true;
    in->port = args.port;
    in->paramsSource = "module";
    in->powerMeasured = true;
    const std::string moduleXml = record.PathOf(kRecordParams);
    std::string out;
    if (int code = Sub(args, {"params", "read", "--json", "--out", moduleXml}, &out, err, why)) return code;
    const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    in->firmwareVersion = ModuleValue(read.value("version"));
    in->serialNumber = ModuleValue(read.value("serialNumber"));
    std::string error;
    if (!record.Rename(in->serialNumber.text, &error)) {
        err << "halvex8k: " << error << "\n";
        return CLI_FILE_ERROR;
    }
    if (LoadParamFile(Utf8ToWide(record.PathOf(kRecordParams)).c_str(), in->params) != ParamFileResult::Ok) {
        err << "halvex8k: cannot read back " << record.PathOf(kRecordParams) << "\n";
        return CLI_FILE_ERROR;
    }
    // PowerInterference is not in the file: it comes with the read.
    in->params.PowerInterferenceState = static_cast<uint16_t>(read.value("PowerInterferenceState").toInt());
    in->params.PowerInterferenceFrequency = static_cast<uint16_t>(read.value("PowerInterferenceFrequency").toInt());
    if (int code = Sub(args, {"fw", "info", "--json"}, &out, err, why)) return code;
    in->runningPartition = ModuleValue(QJsonDocument::fromJson(QByteArray::fromStdString(out)).object().value("running"));
    char secs[32];
    std::snprintf(secs, sizeof secs, "%g", seconds);
    // One slice for the whole stretch: one file to name and hash.
    char slice[32];
    std::snprintf(slice, sizeof slice, "%g", std::max(std::ceil(seconds), 10.0));
    const std::string captureDir = record.PathOf(kRecordEmptyFolder);
    in->recordingStarted = ReportTimeText(QDateTime::currentDateTime());
    if (int code = Sub(args, {"capture", "--seconds", secs, "--slice", slice, "--out", captureDir}, &out, err, why)) return code;
    in->recordingEnded = ReportTimeText(QDateTime::currentDateTime());
    in->emptyFiles = CaptureFilesIn(captureDir);
    in->emptySeconds = seconds;
    if (in->emptyFiles.empty()) {
        err << "halvex8k: the recording left no capture file in " << captureDir << "\n";
        return CLI_FILE_ERROR;
    }
    if (walkSeconds <= 0) return CLI_OK;
    if (int code = WaitForTheWalk(walkSeconds, err)) return code;
    std::snprintf(secs, sizeof secs, "%g", walkSeconds);
    std::snprintf(slice, sizeof slice, "%g", std::max(std::ceil(walkSeconds), 10.0));
    const std::string walkDir = record.PathOf(kRecordWalkFolder);
    if (int code = Sub(args, {"capture", "--seconds", secs, "--slice", slice, "--out", walkDir}, &out, err, why)) return code;
    in->recordingEnded = ReportTimeText(QDateTime::currentDateTime());
    in->walkFiles = CaptureFilesIn(walkDir);
    in->walkSeconds = walkSeconds;
    if (in->walkFiles.empty()) {
        err << "halvex8k: the walk-through left no capture file in " << walkDir << "\n";
        return CLI_FILE_ERROR;
    }
    return CLI_OK;
}

// An offline report into a record folder: the files it is made from are copied in.
int CopyInputs(CReportRecord& record, ReportInputs* in, std::ostream& err)
{
    std::string error;
    // Large recordings take a while: Ctrl+C ends the copy between chunks.
    auto copyFailed = [&] {
        if (CliInterrupted()) return CLI_INTERRUPTED;
        err << "halvex8k: " << error << "\n";
        return CLI_FILE_ERROR;
    };
    if (!record.AddCopy(in->paramsSource, kRecordParams, &error, &CliInterruptFlag())) return copyFailed();
    for (auto [files, folder] : {std::pair{&in->emptyFiles, kRecordEmptyFolder}, std::pair{&in->walkFiles, kRecordWalkFolder}}) {
        std::vector<std::string> copies;
        for (size_t i = 0; i < files->size(); ++i) {
            // Numbered, so two files of one name from two folders both stay, in their order.
            char name[32];
            std::snprintf(name, sizeof name, "%03zu_", i + 1);
            const std::string rel = std::string(folder) + "/" + name +
                                    U8(std::filesystem::u8path((*files)[i]).filename().u8string());
            if (!record.AddCopy((*files)[i], rel, &error, &CliInterruptFlag())) return copyFailed();
            copies.push_back(record.PathOf(rel));
        }
        *files = copies;
    }
    return CLI_OK;
}

// The inputs of a report read back from its record folder (checked against its manifest first).
int FromRecord(const std::string& folder, ReportInputs* in, std::ostream& err)
{
    std::vector<std::string> problems;
    if (!VerifyReportRecord(folder, &problems)) {
        err << "halvex8k: " << folder << ": " << problems.front();
        if (problems.size() > 1) err << " (and " << problems.size() - 1 << " more)";
        err << "\n";
        return CLI_FILE_ERROR;
    }
    QFile f(QString::fromStdString(folder + "/" + kRecordJson));
    const QJsonObject j = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    if (j.value("format").toString() != QLatin1String(kReportJsonFormat)) {
        err << "halvex8k: " << folder << "/" << kRecordJson << " is not a report of this tool\n";
        return CLI_FILE_ERROR;
    }
    auto text = [&](const char* key) { return j.value(key).toString().toStdString(); };
    auto identity = [&](const char* key) {
        ReportIdentityValue v;
        if (!j.value(key).isString()) return v;
        v.text = text(key);
        v.source = text((std::string(key) + "_source").c_str()) == "given" ? ReportValueSource::Given
                                                                           : ReportValueSource::Module;
        return v;
    };
    in->created = text("created");
    in->live = text("source") == "module";
    in->port = text("port");
    in->firmwareVersion = identity("firmware_version");
    in->runningPartition = identity("running_partition");
    in->serialNumber = identity("serial");
    in->customer = {text("site"), text("customer"), text("technician"), text("report_id")};
    in->recordingStarted = text("recording_started");
    in->recordingEnded = text("recording_ended");
    in->paramsSource = text("parameters_source");
    const std::string params = folder + "/" + kRecordParams;
    if (LoadParamFile(Utf8ToWide(params).c_str(), in->params) != ParamFileResult::Ok) {
        err << "halvex8k: cannot load " << params << "\n";
        return CLI_FILE_ERROR;
    }
    const QJsonValue power = j.value("power_interference");
    in->powerMeasured = power.isObject();
    in->params.PowerInterferenceState = static_cast<uint16_t>(power.toObject().value("state").toInt());
    in->params.PowerInterferenceFrequency = static_cast<uint16_t>(power.toObject().value("frequency_khz").toInt());
    if (QFileInfo::exists(QString::fromStdString(folder + "/" + kRecordReference))) {
        in->referencePath = folder + "/" + kRecordReference;
        in->referenceShown = j.value("reference").toObject().value("path").toString().toStdString();
    }
    if (QFileInfo::exists(QString::fromStdString(folder + "/" + kRecordCompared))) {
        in->comparePath = folder + "/" + kRecordCompared;
        in->compareShown = j.value("comparison").toObject().value("path").toString().toStdString();
    }
    in->emptyFiles = CaptureFilesIn(folder + "/" + kRecordEmptyFolder);
    in->walkFiles = CaptureFilesIn(folder + "/" + kRecordWalkFolder);
    // The stretches' measured lengths as the record holds them; capture files made elsewhere
    // were read at the nominal rate.
    if (in->live) {
        in->emptySeconds = j.value("recorded_seconds").toDouble();
        in->walkSeconds = j.value("walk").toObject().value("recorded_seconds").toDouble();
    }
    in->marginDb = j.value("verdict").toObject().value("margin_db").toDouble(kReportLowMarginDb);
    return CLI_OK;
}

bool EndsWithPdf(const std::string& path)
{
    return QString::fromStdString(path).endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
}

int ExitOf(ReportBuildStatus status, bool live)
{
    switch (status) {
    case ReportBuildStatus::Ok: return CLI_OK;
    case ReportBuildStatus::Interrupted: return CLI_INTERRUPTED;
    case ReportBuildStatus::NoReports: return live ? CLI_NO_ANSWER : CLI_FILE_ERROR;
    default: return CLI_FILE_ERROR;
    }
}

int MakeReport(const CliArgs& given, std::ostream& out, std::ostream& err)
{
    CliArgs args = given;
    args.port = args.Value("--port");
    if (args.Has("--baud") && (!ParseCliUnsigned(args.Value("--baud"), &args.baud) || args.baud == 0)) {
        err << "halvex8k: --baud needs a baud rate\n";
        return CLI_USAGE;
    }
    const bool live = args.Has("--port"), again = args.Has("--from-record");
    const bool offline = args.Has("--from-capture") || args.Has("--empty");
    if (live + offline + again != 1 || (args.Has("--from-capture") && args.Has("--empty"))) {
        err << "halvex8k: report takes either --port P, --empty FILE... (or --from-capture FILE...) or --from-record DIR\n";
        return CLI_USAGE;
    }
    if (offline && !args.Has("--params")) {
        err << "halvex8k: report --empty/--from-capture needs --params P.xml (the module's parameters)\n";
        return CLI_USAGE;
    }
    if (args.Has("--walk") && !offline) {
        err << "halvex8k: --walk FILE... goes with --empty FILE... (with --port: --walk-seconds S)\n";
        return CLI_USAGE;
    }
    double marginDb = kReportLowMarginDb;
    if (args.Has("--margin") && (again || !ParseCliNumber(args.Value("--margin"), &marginDb) || !(marginDb >= 0 && marginDb <= kMarginMaxDb))) {
        err << "halvex8k: --margin must be a number of dB from 0 to " << kMarginMaxDb << " (a record keeps its own)\n";
        return CLI_USAGE;
    }
    for (const char* given : {"--serial", "--firmware"})
        if (args.Has(given) && !offline) {
            err << "halvex8k: " << given << " is for --empty (offline reports) (with --port it is read from the module)\n";
            return CLI_USAGE;
        }
    if (again && args.Has("--params")) {
        err << "halvex8k: --from-record takes its parameters from the record\n";
        return CLI_USAGE;
    }
    double seconds = kDefaultSeconds, walkSeconds = 0;
    for (const char* option : {"--seconds", "--empty-seconds", "--walk-seconds"}) {
        double value = 0;
        if (args.Has(option) &&
            (!live || !ParseCliNumber(args.Value(option), &value) || !(value >= 1 && value <= 3600))) {
            err << "halvex8k: " << option << " (with --port) must be from 1 to 3600\n";
            return CLI_USAGE;
        }
        if (args.Has(option)) (std::string(option) == "--walk-seconds" ? walkSeconds : seconds) = value;
    }
    if (args.Has("--seconds") && args.Has("--empty-seconds")) {
        err << "halvex8k: --seconds and --empty-seconds are one option; give one\n";
        return CLI_USAGE;
    }
    // --out: the PDF (its record folder beside it) or a folder to make the record folder in.
    const std::string outArg = args.Value("--out");
    const bool pdfOut = EndsWithPdf(outArg);
    if (again && !pdfOut) {
        err << "halvex8k: report --from-record writes a PDF: --out REPORT.pdf\n";
        return CLI_USAGE;
    }
    if (again) {
        // A record stays as it was made: nothing is written into it.
        const QString record = QFileInfo(QString::fromStdString(args.Value("--from-record"))).absoluteFilePath() + "/";
        for (const char* option : {"--out", "--json"})
            if (args.Has(option) &&
                QFileInfo(QString::fromStdString(args.Value(option))).absoluteFilePath().startsWith(record)) {
                err << "halvex8k: " << option << " must not be inside the record folder\n";
                return CLI_USAGE;
            }
    }
    ReportInputs in;
    if (!ChineseReport(args, &in.chinese, err)) return CLI_USAGE;
    in.toolVersion = HX_PROJECT_VERSION;
    in.customer = {args.Value("--site"), args.Value("--customer"), args.Value("--technician"), args.Value("--id")};
    in.stop = &CliInterruptFlag();
    in.marginDb = marginDb;

    // Both outputs are checked before anything is measured or written.
    const bool force = args.Has("--force");
    const std::string jsonOut = args.Value("--json");
    std::string error;
    // A folder for the record is made at --out unless it names a PDF: an existing file there is
    // neither, and stays as it is.
    if (!pdfOut && !outArg.empty()) {
        std::error_code ec;
        const auto st = std::filesystem::symlink_status(std::filesystem::u8path(outArg), ec);
        if (!ec && st.type() != std::filesystem::file_type::not_found &&
            !std::filesystem::is_directory(std::filesystem::u8path(outArg), ec)) {
            err << "halvex8k: " << outArg << " exists and is neither a PDF (REPORT.pdf) nor a folder; it is kept\n";
            return CLI_FILE_ERROR;
        }
    }
    if ((pdfOut && !CheckReportTarget(outArg, ReportFileKind::Pdf, force, &error)) ||
        (!jsonOut.empty() && !CheckReportTarget(jsonOut, ReportFileKind::Json, force, &error))) {
        err << "halvex8k: " << error << "\n";
        return CLI_FILE_ERROR;
    }
    if (offline) {
        in.paramsSource = args.Value("--params");
        in.emptyFiles = args.Values(args.Has("--empty") ? "--empty" : "--from-capture");
        in.walkFiles = args.Values("--walk");
        if (!LoadAnalysisParamFile(in.paramsSource, &in.params, &error)) {
            err << "halvex8k: " << error << "\n";
            return CLI_FILE_ERROR;
        }
        // Every input readable before a record folder is made for them.
        std::vector<std::string> inputs = in.emptyFiles;
        inputs.insert(inputs.end(), in.walkFiles.begin(), in.walkFiles.end());
        for (const std::string& f : inputs)
            if (!CliInputIsRegularFile(f, &error)) {
                err << "halvex8k: cannot read " << f << ": " << error << "\n";
                return CLI_FILE_ERROR;
            }
        if (args.Has("--serial")) in.serialNumber = {args.Value("--serial"), ReportValueSource::Given};
        if (args.Has("--firmware")) in.firmwareVersion = {args.Value("--firmware"), ReportValueSource::Given};
    }
    // With --port the parameter file is the reference to compare with.
    if (live && args.Has("--params")) {
        in.referencePath = args.Value("--params");
        RadarOperatorConfig reference;
        if (!LoadAnalysisParamFile(in.referencePath, &reference, &error)) {
            err << "halvex8k: --params: " << error << "\n";
            return CLI_FILE_ERROR;
        }
    }

    if (args.Has("--compare")) {
        in.comparePath = args.Value("--compare");
        QFile f(QString::fromStdString(in.comparePath));
        if (!f.open(QIODevice::ReadOnly) || !IsOurReport(f.read(64LL * 1024 * 1024).toStdString(), ReportFileKind::Json)) {
            err << "halvex8k: " << in.comparePath << " is not a JSON report of this tool (--compare)\n";
            return CLI_FILE_ERROR;
        }
    }
    // The PDF writer lays text out with Qt Gui's fonts.
    const auto app = MakeCliApplication(CliAppKind::Gui, args.verbose);
    if (!CliHasGuiApplication()) {
        err << "halvex8k: the report needs a GUI application object, and this run has another kind\n";
        return CLI_FILE_ERROR;
    }
    // A record folder for every measured report, and for an offline one asked into a folder.
    CReportRecord record;
    const bool recorded = live || (offline && !pdfOut);
    if (recorded) {
        const QFileInfo pdfInfo(QString::fromStdString(outArg));
        const std::string parent = pdfOut ? pdfInfo.absolutePath().toStdString() : outArg;
        const std::string prefix = pdfOut ? pdfInfo.completeBaseName().toStdString() + "_" : std::string();
        if (!record.Create(parent, prefix, in.serialNumber.text, RecordUtcStamp(), &error)) {
            err << "halvex8k: " << error << "\n";
            return CLI_FILE_ERROR;
        }
    }
    auto failed = [&](int code, const std::string& why) {
        record.MarkIncomplete(why);
        return code;
    };
    if (!in.referencePath.empty() && recorded && !record.AddCopy(in.referencePath, kRecordReference, &error)) {
        err << "halvex8k: cannot load the reference file " << in.referencePath << "\n";
        return failed(CLI_FILE_ERROR, error);
    }
    if (!in.comparePath.empty() && recorded && !record.AddCopy(in.comparePath, kRecordCompared, &error)) {
        err << "halvex8k: " << error << "\n";
        return failed(CLI_FILE_ERROR, error);
    }
    if (live) {
        std::string why = "the measurement failed";
        if (int code = Measure(args, seconds, walkSeconds, record, &in, err, &why))
            return failed(code, code == CLI_INTERRUPTED ? "interrupted" : why);
    } else if (offline && recorded) {
        if (int code = CopyInputs(record, &in, err))
            return failed(code, code == CLI_INTERRUPTED ? "interrupted" : "its files could not be copied");
    } else if (again) {
        if (int code = FromRecord(args.Value("--from-record"), &in, err)) return code;
    }

    CommissioningReport r;
    const ReportBuildResult built = BuildCommissioningReport(in, &r);
    if (built.status != ReportBuildStatus::Ok) {
        if (built.status != ReportBuildStatus::Interrupted) err << "halvex8k: " << built.error << "\n";
        return failed(ExitOf(built.status, live), built.error);
    }
    ReportDocuments docs;
    if (!RenderReportDocuments(r, &docs, &error)) {
        err << "halvex8k: " << error << "\n";
        return failed(CLI_FILE_ERROR, error);
    }
    // The copies asked for first, then the record is completed: a run that fails anywhere
    // leaves no PDF of its own and its folder marked.
    std::vector<std::string> written;
    auto write = [&](const std::string& path, const std::string& bytes) {
        if (!WriteReportFile(path, bytes, &error)) return false;
        written.push_back(path);
        return true;
    };
    if ((!jsonOut.empty() && !write(jsonOut, docs.json)) || (pdfOut && !write(outArg, docs.pdf)) ||
        (recorded && !record.Complete(docs, &error))) {
        for (const std::string& f : written) std::filesystem::remove(std::filesystem::u8path(f));
        err << "halvex8k: " << error << "\n";
        return failed(CLI_FILE_ERROR, error);
    }
    out << "Report: " << (pdfOut ? outArg : record.PathOf(kRecordPdf)) << " (" << r.stats.records << " reports, "
        << r.lowMarginGates << " gates with less than " << CliSecondsText(r.marginDb) << " dB margin): "
        << (r.pass ? "PASS" : "FAIL") << "\n";
    if (recorded) out << "Record: " << record.Folder() << "\n";
    return CLI_OK;
}

int RunReport(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const int code = MakeReport(args, out, err);
    if (code == CLI_INTERRUPTED) err << "halvex8k: interrupted\n";
    return code;
}

}  // namespace

std::vector<CliCommand> ReportCliCommands()
{
    CliCommandSyntax report;
    report.words = {"report"};
    report.summary = "the commissioning report (A4 PDF): the module, its parameters, a recorded stretch of its "
                     "reports and the threshold margins per gate, with a record folder of everything it is made from";
    report.options = {
        {"--port", "P", "measure the connected module on this port"},
        {"--baud", "B", "baud rate (default 115200)"},
        {"--seconds", "S", "how long to record the empty room with --port (default 60; also --empty-seconds)"},
        {"--empty-seconds", "S", "the same as --seconds"},
        {"--walk-seconds", "S", "with --port: then record a walk-through this long (a prompt on a terminal between)"},
        {"--empty", "FILE...", "report on capture files of the empty room instead (needs --params)", false, true, "*.dat"},
        {"--walk", "FILE...", "with --empty: capture files of a walk-through", false, true, "*.dat"},
        {"--from-capture", "FILE...", "the same as --empty", false, true, "*.dat"},
        {"--margin", "DB", "the margin over the empty room's maximum each threshold must keep (default 3)"},
        {"--from-record", "DIR", "render a record folder's report again (its manifest checked first)"},
        {"--params", "P.xml", "with --port: a reference to compare the module's values with; with --empty: "
                              "the module's parameter file"},
        {"--serial", "S", "with --empty: the module's serial number (printed as given, not read)"},
        {"--firmware", "V", "with --empty: the module's firmware version (printed as given, not read)"},
        {"--site", "TEXT", "where the module is installed"},
        {"--customer", "TEXT", "the customer"},
        {"--technician", "TEXT", "who commissions it"},
        {"--id", "TEXT", "the report's identifier"},
        {"--language", "en|zh", "the report's language (default: the window's interface language)"},
        {"--out", "REPORT.pdf|DIR", "the PDF to write (its record folder beside it), or a folder for the record folder",
         true},
        {"--json", "R.json", "the same numbers as JSON"},
        {"--compare", "OLD.json", "an earlier report of the module (its JSON): what changed since, as a section of its own"},
        {"--force", "", "replace files at --out and --json that are not reports of this tool"},
    };
    // Its steps are sub-commands with bounds of their own, and the recording lasts --seconds.
    report.timeoutHelp.clear();
    return {{report, RunReport}};
}
