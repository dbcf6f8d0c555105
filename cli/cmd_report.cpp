#include "cmd_report.h"

#include "analysis/capture_stats_files.h"
#include "params/core/param_file.h"
#include "report/commissioning_report.h"
#include "report/report_json.h"
#include "report/report_pdf.h"

#include "device/appdata/app_settings.h"
#include "device/common/base_string.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <memory>
#include <ostream>
#include <sstream>

namespace {

constexpr double kDefaultSeconds = 60.0;

// The PDF writer lays text out with Qt Gui's fonts; no window is opened, so any display will do.
std::unique_ptr<QGuiApplication> EnsureGuiApp(bool verbose)
{
    if (QCoreApplication::instance()) return nullptr;
    // Qt's own notes (a missing runtime folder, ...) are no news on a command line.
    if (!verbose) qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "halvex8k: %s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "halvex8k";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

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
        const char* language = GetAppConfigNode().GetAttribute("Language");
        *chinese = LocaleNameForLanguage(language ? language : "").rfind("zh-", 0) == 0;
    }
    return true;
}

// A sub-command of the same port; its error line (everything with --verbose) goes on to err.
int Sub(const CliArgs& args, std::vector<std::string> words, std::string* out, std::ostream& err)
{
    const CliStepResult r = RunCliStep(args, std::move(words));
    *out = r.out;
    if (args.verbose) err << r.err;
    else if (r.code != CLI_OK) err << "halvex8k: " << r.error << "\n";
    return r.code;
}

int Measure(const CliArgs& args, double seconds, const std::string& captureDir, CommissioningReport* r,
            std::vector<std::string>* files, std::ostream& err)
{
    r->live = true;
    r->port = args.port;
    r->paramsSource = "module";
    const std::string moduleXml = captureDir + "/module_parameters.xml";
    std::string out;
    if (int code = Sub(args, {"params", "read", "--json", "--out", moduleXml, "--force"}, &out, err)) return code;
    const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    r->firmwareVersion = read.value("version").toString("Unknown").toStdString();
    r->serialNumber = read.value("serialNumber").toString("Unknown").toStdString();
    if (LoadParamFile(Utf8ToWide(moduleXml).c_str(), r->params) != ParamFileResult::Ok) {
        err << "halvex8k: cannot read back " << moduleXml << "\n";
        return CLI_FILE_ERROR;
    }
    // PowerInterference is not in the file: it comes with the read.
    r->params.PowerInterferenceState = static_cast<uint16_t>(read.value("PowerInterferenceState").toInt());
    r->params.PowerInterferenceFrequency = static_cast<uint16_t>(read.value("PowerInterferenceFrequency").toInt());
    if (int code = Sub(args, {"fw", "info", "--json"}, &out, err)) return code;
    r->runningPartition =
        QJsonDocument::fromJson(QByteArray::fromStdString(out)).object().value("running").toString("Unknown").toStdString();
    char secs[32];
    std::snprintf(secs, sizeof secs, "%g", seconds);
    // One slice for the whole stretch: one file to name and hash.
    char slice[32];
    std::snprintf(slice, sizeof slice, "%g", std::max(seconds, 10.0));
    if (int code = Sub(args, {"capture", "--seconds", secs, "--slice", slice, "--out", captureDir}, &out, err)) return code;
    QDir dir(QString::fromStdString(captureDir));
    for (const QString& f : dir.entryList({"RadarData_*.dat"}, QDir::Files, QDir::Name))
        files->push_back(dir.filePath(f).toStdString());
    if (files->empty()) {
        err << "halvex8k: the recording left no capture file in " << captureDir << "\n";
        return CLI_FILE_ERROR;
    }
    return CLI_OK;
}

int RunReport(const CliArgs& given, std::ostream& out, std::ostream& err)
{
    CliArgs args = given;
    args.port = args.Value("--port");
    if (args.Has("--baud") && (!ParseCliUnsigned(args.Value("--baud"), &args.baud) || args.baud == 0)) {
        err << "halvex8k: --baud needs a baud rate\n";
        return CLI_USAGE;
    }
    const bool live = args.Has("--port"), offline = args.Has("--from-capture");
    if (live == offline) {
        err << "halvex8k: report takes either --port P or --from-capture FILE...\n";
        return CLI_USAGE;
    }
    if (offline && !args.Has("--params")) {
        err << "halvex8k: report --from-capture needs --params P.xml (the module's parameters)\n";
        return CLI_USAGE;
    }
    double seconds = kDefaultSeconds;
    if (args.Has("--seconds") &&
        (!live || !ParseCliNumber(args.Value("--seconds"), &seconds) || !(seconds >= 1 && seconds <= 3600))) {
        err << "halvex8k: --seconds (with --port) must be from 1 to 3600\n";
        return CLI_USAGE;
    }
    CommissioningReport r;
    if (!ChineseReport(args, &r.chinese, err)) return CLI_USAGE;
    const auto app = EnsureGuiApp(args.verbose);
    r.created = QDateTime::currentDateTime().toString(Qt::ISODate).replace('T', ' ').toStdString();
    r.toolVersion = HX_PROJECT_VERSION;

    const std::string pdf = args.Value("--out");
    const QFileInfo pdfInfo(QString::fromStdString(pdf));
    if (pdfInfo.exists() && !pdfInfo.isFile()) {
        err << "halvex8k: " << pdf << " is not a regular file; it is not replaced\n";
        return CLI_FILE_ERROR;
    }
    // With --port the parameter file is the reference to compare with; offline it is the
    // module's parameters.
    if (live && args.Has("--params")) {
        r.referencePath = args.Value("--params");
        if (LoadParamFile(Utf8ToWide(r.referencePath).c_str(), r.reference) != ParamFileResult::Ok) {
            err << "halvex8k: cannot load the reference file " << r.referencePath << "\n";
            return CLI_FILE_ERROR;
        }
    }
    std::vector<std::string> files;
    if (live) {
        // The recording stays beside the report, so the data can be examined again.
        const std::string captureDir =
            (pdfInfo.absolutePath() + "/" + pdfInfo.completeBaseName() + "_capture").toStdString();
        if (!QDir().mkpath(QString::fromStdString(captureDir))) {
            err << "halvex8k: cannot create " << captureDir << "\n";
            return CLI_FILE_ERROR;
        }
        if (int code = Measure(args, seconds, captureDir, &r, &files, err)) return code;
    } else {
        files = args.Values("--from-capture");
        r.paramsSource = args.Value("--params");
        if (LoadParamFile(Utf8ToWide(r.paramsSource).c_str(), r.params) != ParamFileResult::Ok) {
            err << "halvex8k: cannot load the parameter file " << r.paramsSource << "\n";
            return CLI_FILE_ERROR;
        }
    }
    const CaptureStatsRun run = StatsOfCaptureFiles(files, r.params, {0.5, 0.9, 0.99}, 7.0);
    if (!run.ok) {
        err << "halvex8k: cannot read " << run.failedPath << "\n";
        return CLI_FILE_ERROR;
    }
    if (run.stats.records == 0) {
        err << "halvex8k: the recording holds no reports\n";
        return live ? CLI_NO_ANSWER : CLI_FILE_ERROR;
    }
    r.stats = run.stats;
    if (live) {
        // The module's own rate over the stretch, not the capture files' nominal one.
        r.recordedSeconds = seconds;
        r.stats.framesPerSecond = static_cast<double>(run.stats.records) / seconds;
        for (size_t i = 0; i < r.stats.presence.reports.size(); ++i)
            r.stats.presence.seconds[i] = static_cast<double>(r.stats.presence.reports[i]) / r.stats.framesPerSecond;
    } else {
        r.recordedSeconds = run.stats.records / run.stats.framesPerSecond;
    }
    for (const std::string& f : files) {
        ReportCaptureFile c;
        if (!HashReportCapture(f, &c)) {
            err << "halvex8k: cannot read " << f << "\n";
            return CLI_FILE_ERROR;
        }
        r.captures.push_back(c);
    }
    CompleteCommissioningReport(&r);

    std::string error;
    if (!WriteCommissioningReportPdf(r, pdf, &error)) {
        err << "halvex8k: cannot write " << pdf << ": " << error << "\n";
        return CLI_FILE_ERROR;
    }
    if (args.Has("--json")) {
        const QString json = QString::fromStdString(args.Value("--json"));
        QFile f(json);
        const QFileInfo ji(json);
        const std::string text = CommissioningReportJson(r) + "\n";
        if ((ji.exists() && !ji.isFile()) || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
            err << "halvex8k: cannot write " << args.Value("--json") << "\n";
            return CLI_FILE_ERROR;
        }
    }
    out << "Report: " << pdf << " (" << r.stats.records << " reports, " << r.lowMarginGates
        << " gates with less than 3 dB margin)\n";
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> ReportCliCommands()
{
    CliCommandSyntax report;
    report.words = {"report"};
    report.summary = "the commissioning report (A4 PDF): the module, its parameters, a recorded stretch of its "
                     "reports and the threshold margins per gate";
    report.options = {
        {"--port", "P", "measure the connected module on this port"},
        {"--baud", "B", "baud rate (default 115200)"},
        {"--seconds", "S", "how long to record with --port (default 60)"},
        {"--from-capture", "FILE...", "report on capture files instead (needs --params)", false, true, "*.dat"},
        {"--params", "P.xml", "with --port: a reference to compare the module's values with; with --from-capture: "
                              "the module's parameter file"},
        {"--language", "en|zh", "the report's language (default: the window's interface language)"},
        {"--out", "REPORT.pdf", "the PDF to write", true},
        {"--json", "R.json", "the same numbers as JSON"},
    };
    // Its steps are sub-commands with bounds of their own, and the recording lasts --seconds.
    report.timeoutHelp.clear();
    return {{report, RunReport}};
}
