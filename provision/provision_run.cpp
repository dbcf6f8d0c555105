#include "provision_run.h"

#include "firmware/catalogue/version_compare.h"
#include "firmware/core/firmware_image_check.h"
#include "device/common/file_sha256.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <cstdio>

namespace {

// %g keeps six significant digits and drops trailing zeros: 2.50 becomes "2.5", 1.2345678 becomes
// "1.23457". The module gets this rounded text.
std::string Number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// "Disturbed gates: 0 (0.0 m), 3 (2.1 m)" of thresholds generate -> "0,3"; "none" -> "".
std::string DisturbedGates(const std::string& out)
{
    const std::string mark = "Disturbed gates: ";
    const size_t at = out.find(mark);
    if (at == std::string::npos) return {};
    const std::string line = out.substr(at + mark.size(), out.find('\n', at) - at - mark.size());
    std::string gates;
    for (const QString& item : QString::fromStdString(line).split(", ", Qt::SkipEmptyParts)) {
        bool ok = false;
        const int gate = item.section(' ', 0, 0).toInt(&ok);
        if (ok) gates += (gates.empty() ? "" : ",") + std::to_string(gate);
    }
    return gates;
}

}  // namespace

std::string WithoutOptionHints(std::string line)
{
    for (size_t at; (at = line.find(" (--")) != std::string::npos;) {
        const size_t end = line.find(')', at);
        if (end == std::string::npos) break;
        line.erase(at, end - at + 1);
    }
    return line;
}

std::string SerialProblem(const std::string& serial)
{
    if (serial.empty() || serial == "Unknown") return "the module gave no serial number";
    if (serial.size() > kSerialMaxChars)
        return "the module's serial number has " + std::to_string(serial.size()) + " characters, more than " +
               std::to_string(kSerialMaxChars);
    for (const char c : serial)
        if (c < 0x20 || c > 0x7E) return "the module's serial number holds a character that is not printable";
    if (serial.front() == ' ' || serial.back() == ' ') return "the module's serial number begins or ends with a space";
    return {};
}

CProvisionRun::CProvisionRun(const ProvisionRecipe& recipe, const RecipeFileSums& sums, const ProvisionOptions& options,
                             IProvisionModule& module, CResultsStore* store, StepLine onStep)
    : m_recipe(recipe), m_sums(sums), m_options(options), m_module(module), m_store(store), m_onStep(std::move(onStep))
{
}

bool CProvisionRun::Record(const ProvisionStepResult& step)
{
    m_run.steps.push_back(step);
    if (m_onStep) m_onStep(step);
    if (!m_dbError.empty()) return false;
    if (!m_store) return true;
    std::string error;
    // The run's fields first: a run killed once its step's row is in already names its module.
    if (!m_store->UpdateRun(m_run, &error) || !m_store->AddStep(m_run.id, step, &error)) {
        m_dbError = error.empty() ? "the write failed" : error;
        return false;
    }
    return true;
}

void CProvisionRun::RecordFailed()
{
    m_run.exitCode = kProvisionFileError;
    m_run.outcome = "record";
}

bool CProvisionRun::Step(const std::string& name, const std::function<int(std::string*)>& body)
{
    if (m_module.Interrupted()) {
        m_run.exitCode = kProvisionInterrupted;
        m_run.outcome = "interrupted";
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string detail;
    const int code = body(&detail);
    ProvisionStepResult step;
    step.name = name;
    step.outcome = code == 0 ? "ok" : "failed";
    step.exitCode = code;
    step.durationMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    step.detail = code == 0 ? detail : WithoutOptionHints(detail);
    if (code != 0) {
        m_run.exitCode = code;
        m_run.outcome = code == kProvisionInterrupted ? "interrupted" : name;
    }
    if (!Record(step)) {
        RecordFailed();
        return false;
    }
    return code == 0;
}

bool CProvisionRun::Skip(const std::string& name, const std::string& why)
{
    ProvisionStepResult step;
    step.name = name;
    step.outcome = "skipped";
    step.detail = why;
    if (Record(step)) return true;
    RecordFailed();
    return false;
}

int CProvisionRun::Identify(std::string* detail, std::string* version, bool* bootLoader)
{
    std::string serial, error;
    const int code = m_module.Identify(version, &serial, &error);
    if (code != 0) {
        // A run that broke off during its flash leaves the module waiting in its boot loader,
        // which has no version or serial to give: the recipe's image completes the update.
        if (bootLoader && code != kProvisionInterrupted && m_recipe.firmware && m_module.WaitsInBootLoader()) {
            *bootLoader = true;
            version->clear();
            *detail = "the module waits in its boot loader; the recipe's image completes its update";
            return 0;
        }
        *detail = error;
        return code;
    }
    if (version->empty() || *version == "Unknown") {
        *detail = "the module did not report its firmware version";
        return kProvisionNoAnswer;
    }
    // No serial, no run: two modules under one name would make the line's record a lie.
    if (const std::string problem = SerialProblem(serial); !problem.empty()) {
        *detail = problem;
        return serial.empty() || serial == "Unknown" ? kProvisionNoAnswer : kProvisionNotVerified;
    }
    if (!m_run.serial.empty() && m_run.serial != serial) {
        *detail = "the module on the port reports serial " + serial + ", the run began with " + m_run.serial;
        return kProvisionNotVerified;
    }
    m_run.serial = serial;
    *detail = "firmware " + *version + ", serial " + serial;
    return 0;
}

int CProvisionRun::SameFile(const std::string& path, const std::string& sha256, uint64_t maxBytes, std::string* detail)
{
    std::string error;
    const std::string now = FileSha256(path, maxBytes, &error);
    if (now == sha256) return 0;
    *detail = path + " changed during the run (" + (now.empty() ? error : "another SHA-256") +
              "); the row would not name what was sent";
    return kProvisionFileError;
}

int CProvisionRun::Flash(std::string* detail)
{
    const RecipeFirmware& fw = *m_recipe.firmware;
    std::string out, error;
    const int code = m_module.Run({"flash", "--partition", std::to_string(fw.partition), fw.image}, &out, &error);
    if (code != 0) {
        *detail = error;
        return code;
    }
    if (int changed = SameFile(fw.image, m_sums.image, kFirmwareImageMaxBytes, detail)) return changed;
    m_run.imageSha256 = m_sums.image;
    *detail = fw.image + " into partition " + std::to_string(fw.partition) + " (SHA-256 " + m_sums.image + ")";
    return 0;
}

int CProvisionRun::VerifyVersion(std::string* detail)
{
    const RecipeFirmware& fw = *m_recipe.firmware;
    std::string version;
    const int code = Identify(detail, &version, nullptr);
    if (code != 0) return code;
    m_run.versionAfter = version;
    int parsed = 0;
    if (QMX_Upgrade_CompareVersion(version.c_str(), fw.version.c_str(), &parsed) != 0 || !parsed) {
        *detail = "the module reports " + version + " after the flash, the recipe expects " + fw.version;
        return kProvisionNotVerified;
    }
    *detail = "the module reports " + version + ", serial " + m_run.serial;
    return 0;
}

int CProvisionRun::Thresholds(std::string* detail)
{
    const RecipeThresholds& t = *m_recipe.thresholds;
    std::string out, error;
    const int code = m_module.Run(
        {"thresholds", "generate", "--moving", Number(t.moving), "--motionless", Number(t.motionless)}, &out, &error);
    if (code != 0) {
        *detail = error;
        return code;
    }
    m_run.disturbedGates = DisturbedGates(out);
    *detail = "generated with coefficients " + Number(t.moving) + " and " + Number(t.motionless) + "; disturbed gates: " +
              (m_run.disturbedGates.empty() ? "none" : m_run.disturbedGates);
    return 0;
}

int CProvisionRun::ReadBack(std::string* detail)
{
    std::string out, error;
    const int code = m_module.Run({"params", "read", "--json"}, &out, &error);
    if (code != 0) {
        *detail = error;
        return code;
    }
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    const QJsonArray gates = o.value("gates").toArray();
    if (gates.isEmpty() || !o.value("PowerInterferenceState").isDouble()) {
        *detail = "the module's parameters could not be read back";
        return kProvisionNotVerified;
    }
    const std::string serial = o.value("serialNumber").toString().toStdString();
    if (serial != m_run.serial) {
        *detail = "the module on the port reports serial " + serial + ", the run began with " + m_run.serial;
        return kProvisionNotVerified;
    }
    QJsonArray thresholds;
    for (const QJsonValue g : gates) {
        const QJsonObject gate = g.toObject();
        thresholds.append(QJsonObject{{"gate", gate.value("gate")},
                                      {"trigger", gate.value("trigger")},
                                      {"hold", gate.value("hold")},
                                      {"motionless", gate.value("motionless")}});
    }
    m_run.thresholds = QJsonDocument(thresholds).toJson(QJsonDocument::Compact).toStdString();
    m_run.powerInterference = std::to_string(o.value("PowerInterferenceState").toInt());
    *detail = "thresholds of " + std::to_string(thresholds.size()) + " gates and power interference state " +
              m_run.powerInterference;
    return 0;
}

int CProvisionRun::Report(std::string* detail)
{
    if (!m_options.hasReportCommand) {
        *detail = "this tool cannot make reports";
        return 1;
    }
    // The report makes the run's record folder under the output folder and says where.
    std::vector<std::string> words = {"report", "--seconds", Number(m_recipe.reportSeconds), "--out",
                                      m_options.outDir.empty() ? "." : m_options.outDir};
    if (!m_recipe.parameters.empty()) {
        words.push_back("--params");
        words.push_back(m_recipe.parameters);
    }
    std::string out, error;
    const int code = m_module.Run(words, &out, &error);
    if (code != 0) {
        *detail = error;
        return code;
    }
    // "Report: PATH (...): PASS" and "Record: DIR".
    std::string folder, verdict;
    for (const QString& line : QString::fromStdString(out).split('\n')) {
        if (line.startsWith("Record: ")) folder = line.mid(8).toStdString();
        if (line.startsWith("Report: ") && (line.endsWith(": PASS") || line.endsWith(": FAIL")))
            verdict = line.right(4).toStdString();
    }
    if (folder.empty()) {
        *detail = "the report did not name its record folder";
        return kProvisionFileError;
    }
    m_run.reportPath = folder + "/report.pdf";
    if (verdict.empty()) {
        *detail = "the report did not give its verdict: " + m_run.reportPath;
        return kProvisionFileError;
    }
    m_run.reportVerdict = verdict;
    // A module whose thresholds keep too little margin over its empty room is not commissioned.
    if (verdict != "PASS") {
        *detail = "the report's verdict is " + verdict + ": " + m_run.reportPath;
        return kProvisionNotVerified;
    }
    *detail = m_run.reportPath + " (PASS)";
    return 0;
}

ProvisionRunResult CProvisionRun::Run()
{
    m_run = {};
    m_dbError.clear();
    m_run.port = m_options.port;
    m_run.recipe = m_recipe.name;
    m_run.recipeSha256 = m_recipe.sha256;
    m_run.host = m_options.host;
    m_run.station = m_options.station;
    m_run.operatorName = m_options.operatorName;
    m_run.lot = m_options.lot;
    m_run.attempt = m_options.attempt;
    m_run.previousRun = m_options.previousRun;
    m_run.started = ResultsTimestampNow();
    m_run.exitCode = -1;
    if (m_store) {
        std::string error;
        if (!m_store->BeginRun(&m_run, &error)) {
            m_dbError = error;
            RecordFailed();
            m_run.finished = ResultsTimestampNow();
            return m_run;
        }
    }
    m_run.exitCode = 0;
    m_run.outcome = "ok";

    bool bootLoader = false;
    // The version after stays empty until a read after the last flash (or its skip) gives it:
    // a run that stops before then does not claim what the module holds.
    bool go = Step("identify", [&](std::string* d) { return Identify(d, &m_run.versionBefore, &bootLoader); });
    if (go && !m_recipe.firmware) m_run.versionAfter = m_run.versionBefore;
    if (go && m_recipe.firmware) {
        int parsed = 0;
        const int cmp =
            QMX_Upgrade_CompareVersion(m_run.versionBefore.c_str(), m_recipe.firmware->version.c_str(), &parsed);
        const bool older = !parsed || cmp < 0;
        if (bootLoader || m_options.forceFlash || older) {
            go = Step("flash", [&](std::string* d) { return Flash(d); }) &&
                 Step("verify-version", [&](std::string* d) { return VerifyVersion(d); });
        } else {
            m_run.versionAfter = m_run.versionBefore;
            go = Skip("flash", "the module has " + m_run.versionBefore + ", not older than " + m_recipe.firmware->version);
        }
    }
    if (go && !m_recipe.parameters.empty()) {
        go = Step("parameters", [&](std::string* d) {
            std::string out, error;
            const int code = m_module.Run({"params", "write", "--in", m_recipe.parameters}, &out, &error);
            if (code != 0) {
                *d = error;
                return code;
            }
            if (int changed = SameFile(m_recipe.parameters, m_sums.parameters, kParamFileMaxBytes, d)) return changed;
            m_run.paramsSha256 = m_sums.parameters;
            *d = m_recipe.parameters + " written and read back (SHA-256 " + m_sums.parameters + ")";
            return 0;
        });
    }
    if (go && m_recipe.thresholds) go = Step("thresholds", [&](std::string* d) { return Thresholds(d); });
    if (go) go = Step("read-back", [&](std::string* d) { return ReadBack(d); });
    if (go && m_recipe.report) Step("report", [&](std::string* d) { return Report(d); });
    if (m_module.Interrupted() && m_run.exitCode == 0) {
        m_run.exitCode = kProvisionInterrupted;
        m_run.outcome = "interrupted";
    }
    m_run.finished = ResultsTimestampNow();
    // A run is only what its row says: no "ok" unless the row says so too.
    if (m_store && m_dbError.empty()) {
        std::string error;
        if (!m_store->FinishRun(m_run, &error)) m_dbError = error.empty() ? "the write failed" : error;
    }
    if (!m_dbError.empty()) RecordFailed();
    return m_run;
}
