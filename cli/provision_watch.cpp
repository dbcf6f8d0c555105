#include "provision_watch.h"

#include "cli_session.h"
#include "device/common/platform_paths.h"
#include "device/common/tty_device_events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>
#include <ostream>
#include <set>

#if !defined(_WIN32)
#include <climits>
#include <csignal>
#include <cstdlib>
#include <glob.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

int RunProvisionWatch(const std::string&, const std::vector<std::string>&, std::ostream&, std::ostream& err)
{
    err << "halvex8k: provision --watch needs a system with device paths (Linux)\n";
    return CLI_USAGE;
}

#else

namespace {

constexpr int kScanMs = 250;
constexpr int kInterruptPollMs = 20;
// After Ctrl+C each run ends its step and its closing sequence (a flash stops between packets);
// one that has not ended by then is ended at once.
constexpr int kStopBoundMs = 30000;

// The paths that match now, by the device each names (a by-id link and its node are one).
std::map<std::string, std::string> Present(const std::string& pattern)
{
    std::map<std::string, std::string> found;
    glob_t g{};
    if (::glob(pattern.c_str(), 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc; ++i) {
            char real[PATH_MAX];
            if (::realpath(g.gl_pathv[i], real)) found.emplace(real, g.gl_pathv[i]);
        }
    }
    ::globfree(&g);
    return found;
}

struct Run {
    std::string path;
    std::unique_ptr<QProcess> process;
    bool ended = false;
    std::string outTail, errTail;  // a line not yet complete
};

// Whole lines of what arrived, each as prefix + line; the rest waits in tail.
void PassLines(const QByteArray& data, std::string* tail, const std::string& prefix, std::ostream& to)
{
    *tail += data.toStdString();
    size_t start = 0;
    for (size_t nl; (nl = tail->find('\n', start)) != std::string::npos; start = nl + 1)
        to << prefix << tail->substr(start, nl - start) << "\n";
    tail->erase(0, start);
    to.flush();
}

class Watch {
public:
    Watch(std::string match, std::vector<std::string> childArgs, std::ostream& out, std::ostream& err)
        : m_match(std::move(match)), m_childArgs(std::move(childArgs)), m_out(out), m_err(err)
    {
    }

    int Exec()
    {
        QEventLoop loop;
        m_loop = &loop;
        CTtyDeviceEvents events;
        std::unique_ptr<QSocketNotifier> notifier;
        if (events.Open()) {
            notifier = std::make_unique<QSocketNotifier>(events.Fd(), QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] {
                if (events.Drain()) Scan();
            });
        }
        QTimer scan;
        QObject::connect(&scan, &QTimer::timeout, [this] { Scan(); });
        scan.start(kScanMs);
        QTimer interrupt;
        QObject::connect(&interrupt, &QTimer::timeout, [this] { CheckInterrupt(); });
        interrupt.start(kInterruptPollMs);
        m_err << "provision: watching " << m_match << (notifier ? " (udev events)" : "") << "; Ctrl+C ends\n";
        m_err.flush();
        Scan();
        loop.exec();
        return CLI_INTERRUPTED;
    }

private:
    void Scan()
    {
        if (m_stopping) return;
        const auto present = Present(m_match);
        // A port that went away may come back with another module.
        for (auto it = m_runs.begin(); it != m_runs.end();) {
            if (it->second.ended && !present.count(it->first)) it = m_runs.erase(it);
            else ++it;
        }
        for (const auto& [device, path] : present)
            if (!m_runs.count(device)) Start(device, path);
    }

    void Start(const std::string& device, const std::string& path)
    {
        Run& run = m_runs[device];
        run.path = path;
        run.process = std::make_unique<QProcess>();
        QProcess* p = run.process.get();
        // A group of its own: the terminal's Ctrl+C reaches the watch alone, which passes one
        // on to each run (a second would end it before its closing sequence).
        p->setChildProcessModifier([] { ::setpgid(0, 0); });
        QStringList args{"provision", "--port", QString::fromStdString(path)};
        for (const auto& a : m_childArgs) args << QString::fromStdString(a);
        QObject::connect(p, &QProcess::readyReadStandardOutput,
                         [this, &run] { PassLines(run.process->readAllStandardOutput(), &run.outTail, "", m_out); });
        QObject::connect(p, &QProcess::readyReadStandardError, [this, &run] {
            PassLines(run.process->readAllStandardError(), &run.errTail, run.path + ": ", m_err);
        });
        QObject::connect(p, &QProcess::finished, [this, &run](int code, QProcess::ExitStatus status) {
            PassLines(run.process->readAllStandardOutput() + (run.outTail.empty() ? "" : "\n"), &run.outTail, "", m_out);
            PassLines(run.process->readAllStandardError() + (run.errTail.empty() ? "" : "\n"), &run.errTail,
                      run.path + ": ", m_err);
            if (status != QProcess::NormalExit) m_err << run.path << ": the run ended by a signal\n";
            else if (code == CLI_PORT_ERROR || code == CLI_USAGE) m_err << run.path << ": the run ended with exit " << code << "\n";
            m_err.flush();
            run.ended = true;
            if (m_stopping && Running() == 0) m_loop->quit();
        });
        QObject::connect(p, &QProcess::errorOccurred, [this, &run](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart) return;
            m_err << run.path << ": cannot start a run: " << run.process->errorString().toStdString() << "\n";
            run.ended = true;
        });
        p->start(QString::fromStdString(hxplat::ExecutablePath()), args);
    }

    int Running() const
    {
        int n = 0;
        for (const auto& [device, run] : m_runs) n += !run.ended;
        return n;
    }

    void CheckInterrupt()
    {
        if (!CliInterrupted() || m_stopping) return;
        m_stopping = true;
        m_err << "provision: interrupted; ending " << Running() << " run(s) in flight\n";
        m_err.flush();
        for (auto& [device, run] : m_runs)
            if (!run.ended && run.process->processId() > 0) ::kill(static_cast<pid_t>(run.process->processId()), SIGINT);
        if (Running() == 0) {
            m_loop->quit();
            return;
        }
        QTimer::singleShot(kStopBoundMs, [this] {
            for (auto& [device, run] : m_runs) {
                if (run.ended) continue;
                m_err << run.path << ": the run did not end within " << kStopBoundMs / 1000 << " s; ended\n";
                run.process->kill();
            }
        });
    }

    std::string m_match;
    std::vector<std::string> m_childArgs;
    std::ostream& m_out;
    std::ostream& m_err;
    QEventLoop* m_loop = nullptr;
    std::map<std::string, Run> m_runs;
    bool m_stopping = false;
};

}  // namespace

int RunProvisionWatch(const std::string& match, const std::vector<std::string>& childArgs, std::ostream& out,
                      std::ostream& err)
{
    InstallCliInterruptHandlers();
    Watch watch(match, childArgs, out, err);
    return watch.Exec();
}

#endif
