// Provisioning one module against four at once (GNU parallel, one results file): the ports are
// independent, so four should take about as long as one. Each repetition provisions fresh
// simulated modules (halvex8k-sim on ptys at 115200 baud: identify, flash a 6 KiB image,
// version check, parameters, thresholds, read-back); one and four alternate, and the summary
// gives the four-to-one ratio of their minimum and median times.
//
// Ctrl+C during a flash's wait for the boot loader: the time from SIGINT to the run's exit
// (its step stopped, its row completed), against GNU parallel's default 200 ms before the
// second signal of its termination sequence, which ends a run at once.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Times the provisioning command run against simulated modules in processes of their own.
// MakeRecipe runs first and leaves a firmware image, a parameter file and the recipe naming both
// in one temporary directory. ProvisionAtOnce then starts new simulators, hands their terminal
// paths to parallel and returns the elapsed seconds, which the benchmark gathers in two lists and
// reduces to counters. The runs share the recipe, but each has its own database file and serial
// numbers. A failed step ends the benchmark with an error.
constexpr int kRepetitions = 5;

class Sim {
public:
    explicit Sim(int n)
    {
        m_p.start(HX_SIM_EXE, {"--baud", "115200", "--serial", QString("HX-B%1").arg(n), "--generation-ms", "300",
                               "--no-person"});
        QByteArray line;
        QElapsedTimer t;
        t.start();
        // Output can arrive in pieces, so it is gathered until the first newline, which ends the
        // terminal path. An early exit or 15 s without a newline also ends the wait.
        while (!line.contains('\n') && t.elapsed() < 15000 && m_p.state() != QProcess::NotRunning) {
            m_p.waitForReadyRead(100);
            line += m_p.readAllStandardOutput();
        }
        path = QString::fromUtf8(line.left(line.indexOf('\n')).trimmed());
    }
    ~Sim()
    {
        m_p.terminate();
        // A simulator that ignores the request to end for 5 s is killed. The last wait lets it
        // finish before its QProcess is destroyed.
        if (!m_p.waitForFinished(5000)) m_p.kill();
        m_p.waitForFinished(5000);
    }
    QString path;

private:
    QProcess m_p;
};

bool MakeRecipe(const QString& dir)
{
    QByteArray image(6144, '\0');
    for (int i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    // The version text is exactly the 19 bytes it replaces, so the image stays 6144 bytes long. It
    // must match the version in the recipe below.
    image.replace(256, 19, "HX8K-VERSION=v1.3.0");
    QFile fw(dir + "/fw.bin");
    if (!fw.open(QIODevice::WriteOnly) || fw.write(image) != image.size()) return false;
    fw.close();
    // The recipe's parameters are read from a simulator of its own, number 0, which the timed runs
    // never use: theirs start at 1.
    Sim source(0);
    QProcess read;
    read.start(HX_CLI_EXE, {"params", "read", "--port", source.path, "--out", dir + "/p.xml"});
    if (!read.waitForFinished(60000) || read.exitCode() != 0) return false;
    QFile r(dir + "/r.json");
    if (!r.open(QIODevice::WriteOnly)) return false;
    r.write(R"({"name": "bench", "firmware": {"image": "fw.bin", "version": "v1.3.0"}, "parameters": "p.xml",
               "thresholds": {"moving": 2.0, "motionless": 2.0}})");
    return true;
}

// Seconds to provision n fresh modules at once; negative when a run failed.
double ProvisionAtOnce(const QString& dir, int n, int round)
{
    std::vector<std::unique_ptr<Sim>> sims;
    QStringList args = {"--will-cite", "-j", QString::number(n), HX_CLI_EXE, "provision", "--port", "{}", "--recipe",
                        dir + "/r.json", "--db", dir + QString("/bench%1.sqlite").arg(round), ":::"};
    for (int i = 0; i < n; ++i) {
        // Round 3 with four modules gives numbers 31 to 34. Numbers stay distinct between rounds
        // while n is at most 9.
        sims.push_back(std::make_unique<Sim>(round * 10 + i + 1));
        args << sims.back()->path;
    }
    QProcess p;
    QElapsedTimer t;
    // The clock starts once the simulators have reported their paths, so their start-up is not
    // counted.
    t.start();
    p.start("parallel", args);
    // GNU parallel exits with zero only when all its jobs succeeded, so one failed module fails
    // the run.
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
        return -1;
    }
    return t.elapsed() / 1000.0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // The middle of an odd count, index 2 of 5; an even count would give the upper of the two
    // middle values. The list must not be empty.
    return v[v.size() / 2];
}

void BM_ProvisionFourAgainstOne(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!MakeRecipe(dir.path())) {
        state.SkipWithError("cannot make the recipe");
        return;
    }
    std::vector<double> one, four;
    for ([[maybe_unused]] auto _ : state) {
        for (int r = 0; r < kRepetitions; ++r) {
            const double a = ProvisionAtOnce(dir.path(), 1, 2 * r);
            const double b = ProvisionAtOnce(dir.path(), 4, 2 * r + 1);
            if (a < 0 || b < 0) {
                state.SkipWithError("a provisioning run failed");
                return;
            }
            one.push_back(a);
            four.push_back(b);
        }
    }
    const double minOne = *std::min_element(one.begin(), one.end());
    const double minFour = *std::min_element(four.begin(), four.end());
    state.counters["one_min_s"] = minOne;
    state.counters["one_median_s"] = Median(one);
    state.counters["four_min_s"] = minFour;
    state.counters["four_median_s"] = Median(four);
    state.counters["ratio_min"] = minFour / minOne;
    state.counters["ratio_median"] = Median(four) / Median(one);
}
BENCHMARK(BM_ProvisionFourAgainstOne)->Iterations(1)->Unit(benchmark::kSecond);

void BM_CtrlCDuringTheBootLoaderWait(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!MakeRecipe(dir.path())) {
        state.SkipWithError("cannot make the recipe");
        return;
    }
    constexpr double kBudgetMs = 200.0;
    std::vector<double> ms;
    for ([[maybe_unused]] auto _ : state) {
        for (int r = 0; r < kRepetitions; ++r) {
            Sim sim(50 + r);
            QProcess p;
            p.start(HX_CLI_EXE, {"provision", "--port", sim.path, "--recipe", dir.path() + "/r.json", "--db",
                                 dir.path() + "/int.sqlite"});
            QByteArray err;
            QElapsedTimer bound;
            bound.start();
            while (!err.contains("identify: ok") && bound.elapsed() < 30000 && p.state() != QProcess::NotRunning) {
                p.waitForReadyRead(20);
                err += p.readAllStandardError();
            }
            // The flash asks for the boot loader at once and then waits 2 s for it: well inside.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            QElapsedTimer t;
            t.start();
            ::kill(static_cast<pid_t>(p.processId()), SIGINT);
            if (!p.waitForFinished(10000) || p.exitCode() != 130) {
                state.SkipWithError("the run did not end as interrupted");
                return;
            }
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    state.counters["exit_after_sigint_min_ms"] = *std::min_element(ms.begin(), ms.end());
    state.counters["exit_after_sigint_median_ms"] = Median(ms);
    state.counters["budget_ms"] = kBudgetMs;
}
BENCHMARK(BM_CtrlCDuringTheBootLoaderWait)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
