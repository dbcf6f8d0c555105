// The real executable, offscreen, with its own simulator: connect, read, end on a signal.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// Keeps one QCoreApplication alive around the whole test run, created before the first test and
// deleted after the last.
class QtCoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
        // both must outlast SetUp; locals would dangle.
        static int argc = 1;
        static char name[] = "shell_app_test";
        static char* argv[] = {name, nullptr};
        m_app = new QCoreApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QCoreApplication* m_app = nullptr;
};

// Registered while globals are initialised, before the tests start. GoogleTest takes ownership of
// the environment, so nothing here deletes it; the variable exists just to run the call.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new QtCoreEnvironment);

// A file that cannot be opened reads as empty, so a caller polling for text simply finds none yet.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the last log by name, which is the current one as long as later logs sort after earlier
// ones. Returns an empty string while there is no log.
QString LogPath(const QString& home)
{
    const QStringList logs = QDir(home + QStringLiteral("/Log")).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
    return logs.isEmpty() ? QString() : home + QStringLiteral("/Log/") + logs.last();
}

// Waits, against a hang only, until this run's log (not an earlier one) holds text.
bool WaitForLog(QProcess& p, const QString& home, const QByteArray& text, const QString& earlierLog = QString())
{
    // 1200 rounds of 100 ms give up after about two minutes.
    for (int i = 0; i < 1200; ++i) {
        const QString log = LogPath(home);
        // The log is searched before the process state, so a tool that wrote the text and then
        // ended still counts as found; a dead process without it ends the wait early.
        if (!log.isEmpty() && log != earlierLog && ReadAll(log).contains(text)) return true;
        if (p.state() == QProcess::NotRunning) return false;
        QThread::msleep(100);
    }
    return false;
}

// Starts the tool with a controlled environment. ASSERT_TRUE needs a void function and leaves just
// this helper, so the caller's own waits must end the test if the start failed.
void StartTool(QProcess& p, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Under AddressSanitizer a leak report at exit would change the exit code the tests check.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // A home folder inherited from the developer's shell must not reach the child.
    env.remove(QStringLiteral("HALVEX8K_HOME"));
    p.setProcessEnvironment(env);
    p.setProgram(QStringLiteral(HX_TOOL_EXE));
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start();
    ASSERT_TRUE(p.waitForStarted(30000));
}

}  // namespace

TEST(ToolEndToEnd, ConnectsToItsSimulatorAndShutsDownCleanlyOnASignal)
{
    // Each signal gets a fresh home folder, so the second case cannot pass on the log or settings
    // of the first.
    struct Case {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcess p;
        StartTool(p, {QStringLiteral("--simulator"), QStringLiteral("--connect"), QStringLiteral("--home"), home.path()});
        // Waiting for the settings to be read puts the signal after the connection is up, so the
        // shutdown has an open port to close.
        ASSERT_TRUE(WaitForLog(p, home.path(), "ReadSetting_RadarOperatorConfig, result: Success\r\n"))
            << ReadAll(LogPath(home.path())).toStdString();
#ifdef Q_OS_UNIX
        // QProcess::terminate sends SIGTERM on Unix, so SIGINT can be tested only with a direct
        // kill.
        ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), c.signal), 0);
#else
        p.terminate();
#endif
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);

        // Read after the process has ended, when the settings written at exit are complete.
        const QByteArray config = ReadAll(home.path() + QStringLiteral("/appConfig.xml"));
        EXPECT_TRUE(config.startsWith("<?xml version=\"1.0\"?>\n")) << config.toStdString();
        EXPECT_TRUE(config.contains("<AppConfig BaudRate=\"115200\" PortName=\"halvex8k-sim\">")) << config.toStdString();
        EXPECT_TRUE(config.contains("<ParamSetting RangeResolution=\"0.7\" DetectRangeMax=\"10.5\""));
        const QByteArray log = ReadAll(LogPath(home.path()));
        EXPECT_TRUE(log.contains("Module simulator on ")) << log.toStdString();
        // The port was closed the normal way before the log went.
        const qsizetype read = log.indexOf("ReadSetting_RadarOperatorConfig, result: Success");
        // The search starts at the successful read, so an earlier "closed" does not count; if none
        // follows, the index is -1 and the check fails.
        const qsizetype closed = log.indexOf("closed", read);
        EXPECT_GT(closed, read) << log.toStdString();
    }
}

TEST(ToolEndToEnd, UnchangedSettingsAreNotRewrittenAndBadOptionsStopAtOnce)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString configPath = home.path() + QStringLiteral("/appConfig.xml");
    // The first run creates the settings file, the second must leave it alone. Both share one
    // home, so the log of the first run has to be excluded by name: it already contains the
    // awaited text.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const QByteArray before = ReadAll(configPath);
        const QDateTime modified = QFileInfo(configPath).lastModified();
        const QString earlierLog = LogPath(home.path());
        QProcess p;
        StartTool(p, {QStringLiteral("--simulator"), QStringLiteral("--home"), home.path()});
        ASSERT_TRUE(WaitForLog(p, home.path(), "Module simulator on ", earlierLog));
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0);
        if (run == 1) {
            EXPECT_EQ(ReadAll(configPath), before);
            // The time stamp catches a rewrite with identical bytes, which the comparison of
            // contents would miss.
            EXPECT_EQ(QFileInfo(configPath).lastModified(), modified);
        } else {
            EXPECT_TRUE(ReadAll(configPath).contains("<ParamSetting"));
        }
    }

    QProcess bad;
    // An option without its value must end the program by itself with code 2; no signal is sent
    // here.
    StartTool(bad, {QStringLiteral("--home")});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_EQ(bad.exitCode(), 2);
}

// --help and --version print and end with 0; without a display the program says so in one
// line and ends with 1 instead of the toolkit's abort.
TEST(ToolEndToEnd, HelpVersionAndAMissingDisplayEndBeforeAnyWindow)
{
    struct Case {
        QStringList args;
        bool display;
        int exitCode;
        const char* stdoutHas;
        const char* stderrHas;
    } cases[] = {
        {{QStringLiteral("--help")}, true, 0, "usage: QMX_Halvex8K_Tool", ""},
        {{QStringLiteral("--simulator"), QStringLiteral("--version")}, true, 0, "QMX_Halvex8K_Tool " HX_PROJECT_VERSION "\n", ""},
        {{QStringLiteral("--simulator")}, false, 1, "", "QMX_Halvex8K_Tool: no display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // All three variables go first, so a desktop session running the tests cannot supply a
        // display to the last case; the others then get the offscreen platform.
        for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(var));
        if (c.display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(HX_TOOL_EXE), c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        EXPECT_TRUE(out.contains(c.stdoutHas)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.stderrHas)) << err.toStdString();
        if (!c.display) {
            // Exactly one line break means the message is a single line with nothing from the
            // toolkit around it.
            EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        }
    }
}
