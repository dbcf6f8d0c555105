/*
 * Takes one module through a recipe as a chain of named steps, with m_run as the shared record
 * that they fill. Run opens the run in the store, then hands each stage's lambda to Step, which
 * times it, turns its exit code into a step result and passes that to Record. The bool that comes
 * back gates the next stage. Lambdas also write into m_run directly, so the version and serial
 * read first are at hand for the flash decision and the report name.
 */
#include "provision_run.h"

#include "firmware/catalogue/version_compare.h"

#include <QDateTime>
#include <QDir>
#include <QString>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kFileError = 5;

// %g keeps six significant digits and drops trailing zeros: 2.50 becomes "2.5", 1.2345678 becomes
// "1.23457". The module gets this rounded text.
std::string Number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A name part for the report file: letters, digits, '-', '_' and '.' only.
std::string FilePart(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Plain ranges instead of isalnum keep the result independent of the locale; each byte of
        // a multi-byte character becomes its own '_'.
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                        c == '_' || c == '.';
        out += ok ? c : '_';
    }
    // "." and ".." pass the filter above but name folders, so they get the fallback as an empty
    // text does.
    return out.empty() || out == "." || out == ".." ? "module" : out;
}

}  // namespace

// The recipe and options are copied; the module and store are only referred to and must outlive
// this object.
CProvisionRun::CProvisionRun(const ProvisionRecipe& recipe, const ProvisionOptions& options, IProvisionModule& module,
                             CResultsStore* store, StepLine onStep)
    : m_recipe(recipe), m_options(options), m_module(module), m_store(store), m_onStep(std::move(onStep))
{
}

bool CProvisionRun::Record(const ProvisionStepResult& step)
{
    m_run.steps.push_back(step);
    // The listener hears of the step before the store is tried, so a failed write does not hide
    // it.
    if (m_onStep) m_onStep(step);
    if (m_store && m_dbError.empty()) {
        std::string error;
        // UpdateRun follows each step because the step may have changed m_run, for example its
        // versions or serial.
        if (!m_store->AddStep(m_run.id, step, &error) || !m_store->UpdateRun(m_run, &error)) {
            m_dbError = error;
            return false;
        }
    }
    return true;
}

bool CProvisionRun::Step(const std::string& name, const std::function<int(std::string*)>& body)
{
    // A step that never started leaves no step record, only the run's outcome.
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
    step.detail = detail;
    // A failed store write outranks the step's own code: a body that returned 4 still ends the run
    // with 5.
    if (!Record(step)) {
        m_run.exitCode = kFileError;
        m_run.outcome = name;
        return false;
    }
    if (code != 0) {
        m_run.exitCode = code;
        // An interruption inside the body arrives as its exit code and is not blamed on the step.
        m_run.outcome = code == kProvisionInterrupted ? "interrupted" : name;
        return false;
    }
    return true;
}

// Leaves the run's exit code and outcome alone, so the stages after a skipped one still run.
void CProvisionRun::Skip(const std::string& name, const std::string& why)
{
    ProvisionStepResult step;
    step.name = name;
    step.outcome = "skipped";
    step.detail = why;
    Record(step);
}

int CProvisionRun::Identify(std::string* detail, std::string* version)
{
    std::string serial, error;
    const int code = m_module.Identify(version, &serial, &error);
    if (code != 0) {
        *detail = error;
        return code;
    }
    // The first usable serial stays for the whole run; the read after a flash only fills in one
    // that was empty or "Unknown".
    if (m_run.serial.empty() || m_run.serial == "Unknown") m_run.serial = serial;
    *detail = "firmware " + *version + ", serial " + serial;
    return 0;
}

ProvisionRunResult CProvisionRun::Run()
{
    m_run = {};
    m_run.port = m_options.port;
    m_run.recipe = m_recipe.name;
    m_run.recipeSha256 = m_recipe.sha256;
    m_run.host = m_options.host;
    m_run.started = ResultsTimestampNow();
    m_run.exitCode = -1;
    if (m_store) {
        std::string error;
        // Must precede the first step, since Record files steps under m_run.id. A failure returns
        // before the module is touched.
        if (!m_store->BeginRun(&m_run, &error)) {
            m_dbError = error;
            m_run.exitCode = kFileError;
            m_run.outcome = "database";
            m_run.finished = ResultsTimestampNow();
            return m_run;
        }
    }
    // Success is assumed from here on; only a failure or an interruption overwrites it.
    m_run.exitCode = 0;
    m_run.outcome = "ok";

    bool go = Step("identify", [&](std::string* d) {
        const int code = Identify(d, &m_run.versionBefore);
        // Without a flash both versions stay equal.
        m_run.versionAfter = m_run.versionBefore;
        return code;
    });
    if (go && m_recipe.firmware) {
        const RecipeFirmware& fw = *m_recipe.firmware;
        int parsed = 0;
        const int cmp = QMX_Upgrade_CompareVersion(m_run.versionBefore.c_str(), fw.version.c_str(), &parsed);
        // A comparison that leaves parsed at 0 counts as older, so the module is flashed.
        const bool older = !parsed || cmp < 0;
        if (m_options.forceFlash || older) {
            go = Step("flash", [&](std::string* d) {
                std::string error;
                const int code = m_module.Run({"flash", "--partition", std::to_string(fw.partition), fw.image}, &error);
                *d = code == 0 ? fw.image + " into partition " + std::to_string(fw.partition) : error;
                return code;
            });
            go = go && Step("verify-version", [&](std::string* d) {
                std::string version;
                const int code = Identify(d, &version);
                if (code != 0) return code;
                // Stored before the check, so a mismatch still records what the module now
                // reports.
                m_run.versionAfter = version;
                int ok = 0;
                // Stricter than the test before the flash: a newer version fails too, and so does
                // one that cannot be compared.
                if (QMX_Upgrade_CompareVersion(version.c_str(), fw.version.c_str(), &ok) != 0 || !ok) {
                    *d = "the module reports " + version + " after the flash, the recipe expects " + fw.version;
                    return kProvisionNotVerified;
                }
                *d = "the module reports " + version;
                return 0;
            });
        } else {
            Skip("flash", "the module has " + m_run.versionBefore + ", not older than " + fw.version);
        }
    }
    if (go && !m_recipe.parameters.empty()) {
        go = Step("parameters", [&](std::string* d) {
            std::string error;
            const int code = m_module.Run({"params", "write", "--in", m_recipe.parameters}, &error);
            *d = code == 0 ? m_recipe.parameters + " written and read back" : error;
            return code;
        });
    }
    // Comes after the parameter write, as thresholds written from a parameter file would replace
    // the generated ones.
    if (go && m_recipe.thresholds) {
        go = Step("thresholds", [&](std::string* d) {
            std::string error;
            const int code = m_module.Run({"thresholds", "generate", "--moving", Number(m_recipe.thresholds->moving),
                                           "--motionless", Number(m_recipe.thresholds->motionless)},
                                          &error);
            *d = code == 0 ? "generated with coefficients " + Number(m_recipe.thresholds->moving) + " and " +
                                 Number(m_recipe.thresholds->motionless)
                           : error;
            return code;
        });
    }
    if (go && m_recipe.report) {
        go = Step("report", [&](std::string* d) {
            if (!m_options.hasReportCommand) {
                *d = "this tool cannot make reports";
                return 1;
            }
            const QString folder = QString::fromStdString(m_options.outDir.empty() ? "." : m_options.outDir);
            if (!QDir().mkpath(folder)) {
                *d = "cannot create " + folder.toStdString();
                return kFileError;
            }
            // The UTC stamp keeps reports of the same module apart, down to one second. Recipe
            // "line A" and serial "12:34" give a name starting "line_A_12_34_".
            const std::string stamp =
                QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss").toStdString();
            const std::string base = QDir(folder).filePath(QString::fromStdString(
                                         FilePart(m_recipe.name) + "_" + FilePart(m_run.serial) + "_" + stamp))
                                         .toStdString();
            std::vector<std::string> words = {"report", "--out", base + ".pdf", "--json", base + ".json"};
            if (!m_recipe.parameters.empty()) {
                words.push_back("--params");
                words.push_back(m_recipe.parameters);
            }
            std::string error;
            const int code = m_module.Run(words, &error);
            if (code == 0) m_run.reportPath = base + ".pdf";
            *d = code == 0 ? m_run.reportPath : error;
            return code;
        });
    }
    // Catches an interruption during the last step that ran, if its body still returned 0; an
    // earlier failure keeps its own code.
    if (m_module.Interrupted() && m_run.exitCode == 0) {
        m_run.exitCode = kProvisionInterrupted;
        m_run.outcome = "interrupted";
    }
    m_run.finished = ResultsTimestampNow();
    if (m_store && m_dbError.empty()) {
        std::string error;
        if (!m_store->FinishRun(m_run, &error)) {
            m_dbError = error;
            // A failing step's code is kept, as it tells more than the failed final write.
            if (m_run.exitCode == 0) m_run.exitCode = kFileError;
        }
    }
    return m_run;
}
