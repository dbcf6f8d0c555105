// Provisioning end to end: simulated modules on pseudo-terminals (halvex8k-sim), the real
// halvex8k, several at once through GNU parallel into one results database.
#include "provision/results_store.h"
#include "device/common/port_lock.h"

#include "tests/support/cli_run.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include <csignal>

#include <sys/stat.h>

#include <algorithm>

namespace {

// The code stays -1 unless the program ended by itself, so a failed start, a timeout or a crash
// cannot be taken for an exit code of the program.
struct Result {
    int code = -1;
    std::string out, err;
};

Result RunProgram(const QString& program, const QStringList& args, int boundMs = 120000)
{
    QProcess p;
    p.start(program, args);
    Result r;
    if (!p.waitForStarted(10000)) {
        r.err = "cannot start " + program.toStdString();
        return r;
    }
    if (!p.waitForFinished(boundMs)) {
        // After the kill a second wait lets the process really end, since a QProcess should not be
        // destroyed while its program runs; the output gathered so far is still read below.
        p.kill();
        p.waitForFinished(5000);
        r.err = program.toStdString() + " did not end within " + std::to_string(boundMs) + " ms";
    } else {
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    r.out = p.readAllStandardOutput().toStdString();
    r.err += p.readAllStandardError().toStdString();
    return r;
}

// One halvex8k-sim; its pty path is the first line it prints.
class SimModule {
public:
    // Returns once the simulator has printed a full line, has ended, or 15 s have passed. Without
    // a full line Path() is empty, which the recipe setup and the four-module run assert against.
    SimModule(const std::string& serial, const QStringList& extra = {})
    {
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start(HX_SIM_EXE, QStringList{"--baud", "115200", "--serial", QString::fromStdString(serial),
                                             "--generation-ms", "300", "--no-person"} +
                                     extra);
        QByteArray line;
        hxtest::WaitUntil(
            [&] {
                // No event loop runs here, so this wait is what brings the process's output in; 50
                // ms keeps each turn short. The text is gathered in line because one read may
                // bring only part of the path.
                m_proc.waitForReadyRead(50);
                line += m_proc.readAllStandardOutput();
                return line.contains('\n') || m_proc.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(15));
        m_path = line.left(line.indexOf('\n')).trimmed().toStdString();
    }
    ~SimModule()
    {
        // The simulator gets 5 s to end on request before it is killed; the wait after the kill
        // has the process gone before m_proc is destroyed.
        m_proc.terminate();
        if (!m_proc.waitForFinished(5000)) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    const std::string& Path() const { return m_path; }

private:
    QProcess m_proc;
    std::string m_path;
};

// Ten upper-case hex digits, new on each call. A database that outlives the test may hold rows of
// earlier runs, and this keeps a lookup by serial to the modules of one run.
std::string Unique() { return QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper().toStdString(); }

// A recipe in its own folder: an image that boots as v1.3.0, a parameter file with a range of
// 7.0 m and an absence delay of 33 s, thresholds generated afterwards.
class LineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string image(6144, '\0');
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        image.replace(256, 19, "HX8K-VERSION=v1.3.0");
        t.Write("line/fw/HX8K_v1.3.0.bin", image);
        SimModule source("HX-SOURCE");
        ASSERT_FALSE(source.Path().empty());
        const Result read = RunProgram(HX_CLI_EXE, {"params", "read", "--port", QString::fromStdString(source.Path()), "--out",
                                                    QString::fromStdString(t / "line/hall.xml")});
        ASSERT_EQ(read.code, 0) << read.err;
        std::string xml = ReadText(t / "line/hall.xml");
        for (auto [from, to] : {std::pair<std::string, std::string>{"DetectRangeMax=\"10.5\"", "DetectRangeMax=\"7\""},
                                {"ObjectDisappearDelayTime=\"20\"", "ObjectDisappearDelayTime=\"33\""}}) {
            const size_t at = xml.find(from);
            ASSERT_NE(at, std::string::npos) << xml;
            xml.replace(at, from.size(), to);
        }
        WriteText(t / "line/hall.xml", xml);
        t.Write("line/hall.json", R"({"name": "hall", "firmware": {"image": "fw/HX8K_v1.3.0.bin", "partition": 0,
            "version": "v1.3.0"}, "parameters": "hall.xml", "thresholds": {"moving": 2.0, "motionless": 2.0},
            "report": false})");
        recipe = t / "line/hall.json";
    }

    // Four modules at once through GNU parallel; the third refuses its parameter write.
    void FourAtOnce(const std::string& db)
    {
        const std::string prefix = "HX-" + Unique() + "-";
        std::vector<std::unique_ptr<SimModule>> sims;
        QStringList ports;
        for (int i = 0; i < 4; ++i) {
            sims.push_back(std::make_unique<SimModule>(prefix + std::to_string(i),
                                                       i == 2 ? QStringList{"--refuse-write", "0"} : QStringList{}));
            ASSERT_FALSE(sims.back()->Path().empty());
            ports << QString::fromStdString(sims.back()->Path());
        }
        const Result par = RunProgram("parallel", QStringList{"--will-cite", "-j4", HX_CLI_EXE, "provision", "--port", "{}", "--recipe", QString::fromStdString(recipe), "--db", QString::fromStdString(db), "--json", ":::"} + ports,
                                      180000);
        // GNU parallel's exit code counts the failed jobs.
        EXPECT_EQ(par.code, 1) << par.out << par.err;

        std::map<std::string, QJsonObject> rows;
        for (int i = 0; i < 4; ++i) {
            const Result res = RunProgram(HX_CLI_EXE, {"results", "--db", QString::fromStdString(db), "--serial",
                                                       QString::fromStdString(prefix + std::to_string(i)), "--json"});
            ASSERT_EQ(res.code, 0) << res.err;
            const QList<QByteArray> lines = QByteArray::fromStdString(res.out).trimmed().split('\n');
            ASSERT_EQ(lines.size(), 1) << "module " << i << ": " << res.out;  // one row, never two
            rows[prefix + std::to_string(i)] = QJsonDocument::fromJson(lines[0]).object();
        }
        for (int i = 0; i < 4; ++i) {
            const QJsonObject row = rows[prefix + std::to_string(i)];
            EXPECT_EQ(row["port"].toString(), ports[i]);
            EXPECT_EQ(row["recipe"].toString(), "hall");
            EXPECT_EQ(row["version_before"].toString(), "v1.2.0");
            EXPECT_EQ(row["version_after"].toString(), "v1.3.0");
            EXPECT_FALSE(row["finished"].isNull());
            if (i == 2) {
                EXPECT_EQ(row["outcome"].toString(), "parameters");
                EXPECT_EQ(row["exit_code"].toInt(), 4);
                continue;
            }
            EXPECT_EQ(row["outcome"].toString(), "ok");
            EXPECT_EQ(row["exit_code"].toInt(), 0);
            EXPECT_EQ(row["steps"].toArray().size(), 6);
            // What the module holds now.
            const Result now = RunProgram(HX_CLI_EXE, {"params", "read", "--port", ports[i], "--json"});
            ASSERT_EQ(now.code, 0) << now.err;
            const QJsonObject p = QJsonDocument::fromJson(QByteArray::fromStdString(now.out)).object();
            EXPECT_EQ(p["version"].toString(), "v1.3.0");
            EXPECT_DOUBLE_EQ(p["DetectRangeMax"].toDouble(), 7.0);
            EXPECT_EQ(p["ObjectDisappearDelayTime"].toInt(), 33);
        }
    }

    TempFolder t;
    std::string recipe;
};

}  // namespace

TEST_F(LineFixture, FourModulesAtOnceIntoOneSqliteFile)
{
    FourAtOnce(t / "line/provision.sqlite");
}

TEST_F(LineFixture, FourModulesAtOnceIntoPostgres)
{
    const char* url = std::getenv("HX_TEST_PG_URL");
    if (!url || !*url) {
        // In CI a missing server is a failure, since a skip there could leave the Postgres case
        // untested without anyone noticing; elsewhere the test is skipped.
        if (std::getenv("CI")) FAIL() << "HX_TEST_PG_URL is not set (tools/test starts the server)";
        GTEST_SKIP() << "no HX_TEST_PG_URL";
    }
    FourAtOnce(url);
}

TEST_F(LineFixture, ASecondRunOnTheSamePortIsRefused)
{
    SimModule sim("HX-" + Unique());
    CPortLock held;
    std::string error;
    ASSERT_TRUE(held.TryAcquire(sim.Path(), &error)) << error;
    const std::string db = t / "line/p.sqlite";
    const Result r = RunProgram(HX_CLI_EXE, {"provision", "--port", QString::fromStdString(sim.Path()), "--recipe",
                                             QString::fromStdString(recipe), "--db", QString::fromStdString(db)});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("is in use by another provisioning run"), std::string::npos) << r.err;
    const Result list = RunProgram(HX_CLI_EXE, {"results", "--db", QString::fromStdString(db), "--csv"});
    EXPECT_EQ(list.out.find('\n'), list.out.size() - 1) << list.out;  // the header alone
}

TEST_F(LineFixture, AKilledRunLeavesARowThatSaysItDidNotFinish)
{
    const std::string serial = "HX-" + Unique();
    SimModule sim(serial, {"--fw-packet", "64"});
    const std::string db = t / "line/k.sqlite";
    QProcess p;
    p.start(HX_CLI_EXE, {"provision", "--port", QString::fromStdString(sim.Path()), "--recipe",
                         QString::fromStdString(recipe), "--db", QString::fromStdString(db)});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Killed while it flashes: the identify step is in, the flash is not.
    CResultsStore store;
    ResultsDbTarget target;
    target.path = db;
    std::vector<ProvisionRunResult> runs;
    ASSERT_TRUE(hxtest::WaitUntil(
        [&] {
            std::string e;
            if (!store.Open(target, &e)) return false;
            return store.ListRuns({}, &runs, &e) && runs.size() == 1 && runs[0].steps.size() == 1;
        },
        std::chrono::seconds(60)));
    p.kill();
    ASSERT_TRUE(p.waitForFinished(10000));
    std::string error;
    ASSERT_TRUE(store.ListRuns({}, &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outcome, "unfinished");
    EXPECT_TRUE(runs[0].finished.empty());
    EXPECT_NE(runs[0].exitCode, 0);
    // It already names its module.
    EXPECT_EQ(runs[0].serial, serial);
    EXPECT_EQ(runs[0].versionBefore, "v1.2.0");
    EXPECT_EQ(runs[0].versionAfter, "");  // never read after a flash
    const Result list = RunProgram(HX_CLI_EXE, {"results", "--db", QString::fromStdString(db)});
    EXPECT_NE(list.out.find("unfinished"), std::string::npos) << list.out;
}

namespace {

QJsonObject JsonLine(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text).trimmed().split('\n').last()).object();
}

Result Provision(const std::string& port, const std::string& recipe, const std::string& db, const QStringList& extra = {})
{
    return RunProgram(HX_CLI_EXE, QStringList{"provision", "--port", QString::fromStdString(port), "--recipe",
                                              QString::fromStdString(recipe), "--db", QString::fromStdString(db),
                                              "--json"} +
                                      extra);
}

}  // namespace

TEST_F(LineFixture, AReportStepWritesItsPdfIntoTheRunsRecordFolder)
{
    t.Write("line/report.json", R"({"name": "hall-report", "parameters": "hall.xml", "report": {"seconds": 2},
        "output": "records"})");
    const std::string serial = "HX-" + Unique();
    SimModule sim(serial);
    const Result r = Provision(sim.Path(), t / "line/report.json", t / "line/r.sqlite");
    // The simulated room leaves the module's thresholds too little margin: the report says FAIL,
    // and a module that fails its report is not provisioned, though its record is complete.
    ASSERT_EQ(r.code, 4) << r.err;
    const QJsonObject row = JsonLine(r.out);
    EXPECT_EQ(row["outcome"].toString(), "report");
    EXPECT_EQ(row["report_verdict"].toString(), "FAIL");
    const std::string pdf = row["report"].toString().toStdString();
    const std::string folder = (t.Path() / "line/records").string() + "/" + serial + "_";
    EXPECT_EQ(pdf.rfind(folder, 0), 0u) << pdf;
    ASSERT_GT(pdf.size(), 11u);
    EXPECT_EQ(pdf.substr(pdf.size() - 11), "/report.pdf");
    // A complete record folder: the documents, a manifest, no mark of a run that broke off.
    const std::filesystem::path record = std::filesystem::path(pdf).parent_path();
    EXPECT_TRUE(std::filesystem::is_regular_file(record / "report.json"));
    EXPECT_TRUE(std::filesystem::is_regular_file(record / "manifest.sha256"));
    EXPECT_FALSE(std::filesystem::exists(record / "INCOMPLETE"));
    // The PDF's text layer names the module and what it holds.
    const Result text = RunProgram("pdftotext", {QString::fromStdString(pdf), "-"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find(serial), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("v1.2.0"), std::string::npos);
    EXPECT_NE(text.out.find("DetectRangeMax"), std::string::npos);
}

TEST_F(LineFixture, AModuleWaitingInItsBootLoaderIsFlashedAndRecordedUnderItsSerial)
{
    const std::string serial = "HX-" + Unique();
    SimModule sim(serial, {"--boot-loader"});
    const std::string db = t / "line/b.sqlite";
    const Result r = Provision(sim.Path(), recipe, db);
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject row = JsonLine(r.out);
    EXPECT_EQ(row["serial"].toString().toStdString(), serial);
    EXPECT_EQ(row["version_before"].toString(), "");
    EXPECT_EQ(row["version_after"].toString(), "v1.3.0");
    EXPECT_EQ(row["steps"].toArray()[1].toObject()["name"].toString(), "flash");
    const Result list = RunProgram(HX_CLI_EXE, {"results", "--db", QString::fromStdString(db), "--serial",
                                                QString::fromStdString(serial), "--json"});
    EXPECT_EQ(JsonLine(list.out)["outcome"].toString(), "ok") << list.out;
}

TEST_F(LineFixture, AReRunThatSkipsItsFlashWithADatabaseThatFailsIsExit5)
{
    const std::string serial = "HX-" + Unique();
    SimModule sim(serial);
    const std::string db = t / "line/f.sqlite";
    ASSERT_EQ(Provision(sim.Path(), recipe, db).code, 0);
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "plant");
        d.setDatabaseName(QString::fromStdString(db));
        ASSERT_TRUE(d.open());
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec("CREATE TRIGGER full BEFORE INSERT ON hx_steps WHEN NEW.name = 'flash'"
                           " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    }
    QSqlDatabase::removeDatabase("plant");
    const Result again = Provision(sim.Path(), recipe, db);
    EXPECT_EQ(again.code, 5) << again.err;
    const QJsonObject row = JsonLine(again.out);
    EXPECT_EQ(row["outcome"].toString(), "record");
    EXPECT_EQ(row["exit_code"].toInt(), 5);
    EXPECT_NE(row["record_error"].toString().indexOf("full"), -1) << again.out;
    EXPECT_NE(again.err.find("database or disk is full"), std::string::npos) << again.err;
    const Result list = RunProgram(HX_CLI_EXE, {"results", "--db", QString::fromStdString(db), "--json"});
    const QList<QByteArray> lines = QByteArray::fromStdString(list.out).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object()["outcome"].toString(), "unfinished");
}

TEST_F(LineFixture, CheckLooksAtTheRecipeAndItsFilesOnly)
{
    t.Write("line/no-params.json", R"({"name": "n", "parameters": "missing.xml"})");
    t.Write("line/text-image.json", R"({"name": "n", "firmware": {"image": "hall.xml", "version": "v1.3.0"}})");
    const struct {
        std::string recipe;
        int code;
        const char* text;
    } cases[] = {
        {recipe, 0, "Recipe hall: ok"},
        {std::string(HX_SOURCE_DIR) + "/examples/provision/hall.json", 0, "Recipe hall-ceiling-2026: ok"},
        {t / "line/no-params.json", 5, "missing.xml: no such file"},
        {t / "line/text-image.json", 5, "XML text, not an image"},
        {t / "line/none.json", 5, "no such file"},
    };
    for (const auto& c : cases) {
        const Result r = RunProgram(HX_CLI_EXE, {"provision", "--check", "--recipe", QString::fromStdString(c.recipe)});
        EXPECT_EQ(r.code, c.code) << c.recipe << ": " << r.err;
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << c.recipe << ": " << r.out << r.err;
    }
    // A run checks the same before it opens the port or the database.
    const Result run = Provision("/dev/null", t / "line/no-params.json", t / "line/c.sqlite");
    EXPECT_EQ(run.code, 5);
    EXPECT_FALSE(std::filesystem::exists(t / "line/c.sqlite"));
}

namespace {

// Rows as provision would leave them, written straight into a results file.
void AddRun(CResultsStore& store, const std::string& serial, const std::string& recipe, const std::string& station,
            const std::string& started, const std::string& outcome, const std::vector<ProvisionStepResult>& steps = {})
{
    ProvisionRunResult run;
    run.serial = serial;
    run.port = "/dev/pts/1";
    run.recipe = recipe;
    run.station = station;
    run.started = started;
    std::string error;
    ASSERT_TRUE(store.BeginRun(&run, &error)) << error;
    for (const auto& s : steps) ASSERT_TRUE(store.AddStep(run.id, s, &error)) << error;
    if (outcome == "unfinished") return;
    run.outcome = outcome;
    run.exitCode = outcome == "ok" ? 0 : 4;
    run.finished = started;
    ASSERT_TRUE(store.FinishRun(run, &error)) << error;
}

Result Results(const std::string& db, const QStringList& extra)
{
    return RunProgram(HX_CLI_EXE, QStringList{"results", "--db", QString::fromStdString(db)} + extra);
}

}  // namespace

TEST(Results, CsvCellsASpreadsheetWouldTakeForAFormulaStayText)
{
    TempFolder t;
    const std::string db = t / "r.sqlite";
    const struct {
        std::string serial;
        std::string cell;  // as the CSV must hold it
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+1", "\"'+1\""},
        {"-2", "\"'-2\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"HX-1", "HX-1"},
        {"a,b", "\"a,b\""},
        {"a=b", "a=b"},
    };
    {
        CResultsStore store;
        ResultsDbTarget target;
        target.path = db;
        std::string error;
        ASSERT_TRUE(store.Open(target, &error)) << error;
        for (const auto& c : cases) AddRun(store, c.serial, "hall", "", "2027-01-04T08:00:00.000Z", "ok");
    }
    const Result r = Results(db, {"--csv"});
    ASSERT_EQ(r.code, 0) << r.err;
    int id = 1;
    for (const auto& c : cases) {
        const std::string row = "\n" + std::to_string(id++) + "," + c.cell + ",";
        EXPECT_NE(r.out.find(row), std::string::npos) << c.cell << " in\n"
                                                      << r.out;
    }
}

TEST(Results, SummaryLatestAndSteps)
{
    TempFolder t;
    const std::string db = t / "r.sqlite";
    {
        CResultsStore store;
        ResultsDbTarget target;
        target.path = db;
        std::string error;
        ASSERT_TRUE(store.Open(target, &error)) << error;
        AddRun(store, "A", "hall", "B1", "2027-01-04T08:00:00.000Z", "ok",
               {{"identify", "ok", 0, 300, "firmware v1.2.0"}, {"flash", "skipped", 0, 0, "=not older"}});
        AddRun(store, "B", "hall", "B1", "2027-01-04T08:01:00.000Z", "parameters");
        AddRun(store, "B", "hall", "B1", "2027-01-04T08:02:00.000Z", "ok");
        AddRun(store, "C", "hall", "B1", "2027-01-04T08:03:00.000Z", "unfinished");
        AddRun(store, "D", "hall", "B2", "2027-01-04T08:04:00.000Z", "flash");
        AddRun(store, "A", "hall", "B1", "2027-01-05T07:00:00.000Z", "parameters");
    }
    // Per recipe, station and day (counted by hand from the rows above).
    const Result summary = Results(db, {"--summary", "--json"});
    ASSERT_EQ(summary.code, 0) << summary.err;
    const QList<QByteArray> groups = QByteArray::fromStdString(summary.out).trimmed().split('\n');
    ASSERT_EQ(groups.size(), 3) << summary.out;
    const QJsonObject b1 = QJsonDocument::fromJson(groups[0]).object();
    EXPECT_EQ(b1["station"].toString(), "B1");
    EXPECT_EQ(b1["day"].toString(), "2027-01-04");
    EXPECT_EQ(b1["runs"].toInt(), 4);
    EXPECT_EQ(b1["ok"].toInt(), 2);
    EXPECT_EQ(b1["unfinished"].toInt(), 1);
    EXPECT_EQ(b1["failed"].toObject()["parameters"].toInt(), 1);
    EXPECT_DOUBLE_EQ(b1["yield_percent"].toDouble(), 50.0);
    EXPECT_EQ(QJsonDocument::fromJson(groups[1]).object()["day"].toString(), "2027-01-05");
    const QJsonObject b2 = QJsonDocument::fromJson(groups[2]).object();
    EXPECT_EQ(b2["station"].toString(), "B2");
    EXPECT_EQ(b2["failed"].toObject()["flash"].toInt(), 1);
    EXPECT_DOUBLE_EQ(b2["yield_percent"].toDouble(), 0.0);

    // One row per serial, its last run: A's second day, B's retry, C, D.
    const Result latest = Results(db, {"--latest", "--json"});
    std::vector<std::pair<std::string, int>> seen;
    for (const QByteArray& line : QByteArray::fromStdString(latest.out).trimmed().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        seen.emplace_back(o["serial"].toString().toStdString(), o["id"].toInt());
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"B", 3}, {"C", 4}, {"D", 5}, {"A", 6}}));
    // Modules whose last run failed at its parameters: A (its second day), not B (retried).
    const Result lastFailed = Results(db, {"--latest", "--outcome", "parameters", "--json"});
    EXPECT_EQ(JsonLine(lastFailed.out)["serial"].toString(), "A");
    EXPECT_EQ(std::count(lastFailed.out.begin(), lastFailed.out.end(), '\n'), 1) << lastFailed.out;
    const Result okOnB1 = Results(db, {"--station", "B1", "--outcome", "ok", "--csv"});
    EXPECT_EQ(std::count(okOnB1.out.begin(), okOnB1.out.end(), '\n'), 3) << okOnB1.out;

    // Steps, one row each, for a manufacturing system.
    const Result steps = Results(db, {"--steps", "--csv", "--serial", "A"});
    ASSERT_EQ(steps.code, 0) << steps.err;
    EXPECT_EQ(steps.out, "run,seq,serial,recipe,station,lot,step,outcome,exit_code,duration_ms,detail\n"
                         "1,0,A,hall,B1,,identify,ok,0,300,firmware v1.2.0\n"
                         "1,1,A,hall,B1,,flash,skipped,0,0,\"'=not older\"\n");
    const Result stepsJson = Results(db, {"--steps", "--json", "--serial", "A"});
    const QJsonObject first = JsonLine(stepsJson.out.substr(0, stepsJson.out.find('\n')));
    EXPECT_EQ(first["run"].toInt(), 1);
    EXPECT_EQ(first["name"].toString(), "identify");
    EXPECT_EQ(first["duration_ms"].toInt(), 300);
}

TEST_F(LineFixture, TheOnDoneHookGetsEachRunsJsonAndItsFailureIsRecordedOnly)
{
    const std::string serial = "HX-" + Unique();
    SimModule sim(serial);
    const std::string db = t / "line/h.sqlite";
    const std::string got = t / "line/got dir/run.json";
    std::filesystem::create_directories(t.Path() / "line/got dir");
    const Result r = Provision(sim.Path(), recipe, db,
                               {"--on-done", QString::fromStdString("cp /dev/stdin '" + got + "'"), "--station", "B4"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject hooked = JsonLine(ReadText(got));
    EXPECT_EQ(hooked["serial"].toString().toStdString(), serial);
    EXPECT_EQ(hooked["outcome"].toString(), "ok");
    EXPECT_EQ(hooked["station"].toString(), "B4");
    // A failing hook: recorded, the run stays what the module did.
    const Result failing = Provision(sim.Path(), recipe, db, {"--on-done", "false"});
    EXPECT_EQ(failing.code, 0) << failing.err;
    EXPECT_NE(failing.err.find("on-done: failed"), std::string::npos) << failing.err;
    const Result list = Results(db, {"--serial", QString::fromStdString(serial), "--json"});
    const QJsonArray steps = JsonLine(list.out)["steps"].toArray();
    EXPECT_EQ(steps.last().toObject()["name"].toString(), "on-done");
    EXPECT_EQ(steps.last().toObject()["outcome"].toString(), "failed");
    EXPECT_EQ(JsonLine(list.out)["outcome"].toString(), "ok");
}

TEST_F(LineFixture, RetriesAreRowsOfTheirOwnLinkedToTheEarlierAttempt)
{
    const std::string serial = "HX-" + Unique();
    SimModule sim(serial, {"--refuse-write", "0"});
    const std::string db = t / "line/t.sqlite";
    const Result r = Provision(sim.Path(), recipe, db, {"--retries", "2", "--lot", "L7"});
    EXPECT_EQ(r.code, 0) << r.err;
    const Result list = Results(db, {"--serial", QString::fromStdString(serial), "--json"});
    const QList<QByteArray> lines = QByteArray::fromStdString(list.out).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << list.out;  // the second attempt passed: no third
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(first["outcome"].toString(), "parameters");
    EXPECT_EQ(first["attempt"].toInt(), 1);
    EXPECT_TRUE(first["previous_run"].isNull());
    EXPECT_EQ(second["outcome"].toString(), "ok");
    EXPECT_EQ(second["attempt"].toInt(), 2);
    EXPECT_EQ(second["previous_run"].toInt(), first["id"].toInt());
    EXPECT_EQ(second["lot"].toString(), "L7");
    for (const char* bad : {"11", "-1", "x"}) {
        const Result usage = Provision(sim.Path(), recipe, db, {"--retries", bad});
        EXPECT_EQ(usage.code, 1) << bad;
    }
}

TEST_F(LineFixture, WatchProvisionsModulesAsTheyAppearAndCtrlCEndsTheRunsInFlight)
{
    const std::filesystem::path bus = t.Path() / "bus";
    std::filesystem::create_directories(bus);
    const std::string db = t / "line/w.sqlite";
    QProcess watch;
    watch.start(HX_CLI_EXE, {"provision", "--watch", "--match", QString::fromStdString((bus / "m-*").string()), "--recipe",
                             QString::fromStdString(recipe), "--db", QString::fromStdString(db)});
    ASSERT_TRUE(watch.waitForStarted(10000));
    QByteArray err;
    ASSERT_TRUE(hxtest::WaitUntil(
        [&] {
            watch.waitForReadyRead(50);
            err += watch.readAllStandardError();
            return err.contains("watching");
        },
        std::chrono::seconds(20)))
        << err.toStdString();

    CResultsStore store;
    ResultsDbTarget target;
    target.path = db;
    auto rowsOf = [&](const std::string& serial) {
        std::vector<ProvisionRunResult> runs;
        std::string e;
        ResultsFilter f;
        f.serial = serial;
        if (!store.Open(target, &e) || !store.ListRuns(f, &runs, &e)) runs.clear();
        return runs;
    };
    auto done = [&](const std::string& serial) {
        return hxtest::WaitUntil(
            [&] {
                watch.waitForReadyRead(50);
                const auto runs = rowsOf(serial);
                return !runs.empty() && !runs.back().finished.empty();
            },
            std::chrono::seconds(90));
    };
    const std::string prefix = "HX-" + Unique() + "-";
    SimModule one(prefix + "1");
    std::filesystem::create_symlink(one.Path(), bus / "m-1");
    ASSERT_TRUE(done(prefix + "1"));
    // More appear while it runs; the first goes away meanwhile. The third is caught in its flash.
    SimModule two(prefix + "2");
    std::filesystem::create_symlink(two.Path(), bus / "m-2");
    std::filesystem::remove(bus / "m-1");
    ASSERT_TRUE(done(prefix + "2"));
    SimModule three(prefix + "3", {"--fw-packet", "64"});
    std::filesystem::create_symlink(three.Path(), bus / "m-3");
    ASSERT_TRUE(hxtest::WaitUntil(
        [&] {
            watch.waitForReadyRead(20);
            const auto runs = rowsOf(prefix + "3");
            return !runs.empty() && runs[0].steps.size() == 1;  // identified, flashing
        },
        std::chrono::seconds(60)));
    ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
    ASSERT_TRUE(watch.waitForFinished(60000));
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 130);
    const QList<QByteArray> lines = watch.readAllStandardOutput().trimmed().split('\n');
    EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();  // one line per module

    for (const char* n : {"1", "2"}) {
        const auto runs = rowsOf(prefix + n);
        ASSERT_EQ(runs.size(), 1u) << n;  // once per plugging
        EXPECT_EQ(runs[0].outcome, "ok") << n;
    }
    // The run in flight ended with its closing sequence and says so; its module waits in its
    // boot loader, and the next run completes it.
    auto runs = rowsOf(prefix + "3");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outcome, "interrupted");
    EXPECT_EQ(runs[0].exitCode, 130);
    EXPECT_FALSE(runs[0].finished.empty());
    const Result again = Provision(three.Path(), recipe, db);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(JsonLine(again.out)["serial"].toString().toStdString(), prefix + "3");
}

TEST_F(LineFixture, APostgresServerThatStopsMidRunIsOneErrorLineAndExit5)
{
    if (!std::getenv("HX_TEST_PG_URL")) {
        if (std::getenv("CI")) FAIL() << "HX_TEST_PG_URL is not set (tools/test starts the server)";
        GTEST_SKIP() << "no HX_TEST_PG_URL (no PostgreSQL server here)";
    }
    // A server of its own, stopped while the module flashes.
    const QString server = QString::fromStdString(std::string(HX_SOURCE_DIR) + "/tools/pg_server");
    const QString dir = QString::fromStdString(t / "pg");
    const Result started = RunProgram("bash", {server, "start", dir});
    ASSERT_EQ(started.code, 0) << started.err;
    const std::string url = QByteArray::fromStdString(started.out).trimmed().toStdString();
    SimModule sim("HX-" + Unique());
    QProcess p;
    p.start(HX_CLI_EXE, {"provision", "--port", QString::fromStdString(sim.Path()), "--recipe",
                         QString::fromStdString(recipe), "--db", QString::fromStdString(url)});
    ASSERT_TRUE(p.waitForStarted(10000));
    CResultsStore store;
    ResultsDbTarget target;
    std::string error;
    ASSERT_TRUE(ParseResultsDb(url, &target, &error)) << error;
    ASSERT_TRUE(hxtest::WaitUntil(
        [&] {
            std::vector<ProvisionRunResult> runs;
            std::string e;
            return store.Open(target, &e) && store.ListRuns({}, &runs, &e) && runs.size() == 1 &&
                   runs[0].steps.size() == 1;
        },
        std::chrono::seconds(60)));
    store.Close();
    EXPECT_EQ(RunProgram("bash", {server, "stop", dir}).code, 0);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 5);
    EXPECT_NE(p.readAllStandardOutput().indexOf("failed at record"), -1);
    // Nothing but the step lines and the one error line.
    const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
    for (const QByteArray& line : lines)
        EXPECT_TRUE(line.startsWith("provision: ") || line.startsWith("halvex8k: results database ")) << line.toStdString();
    EXPECT_TRUE(lines.last().startsWith("halvex8k: results database ")) << lines.last().toStdString();
}

TEST_F(LineFixture, APortThatIsNoCharacterDeviceIsRefusedBeforeAnythingIsSent)
{
    t.Write("line/plain-file", "x");
    std::filesystem::create_directories(t.Path() / "line/folder");
    ASSERT_EQ(::mkfifo((t / "line/fifo").c_str(), 0600), 0);
    const std::string db = t / "line/l.sqlite";
    const struct {
        std::string port;
        const char* error;
    } cases[] = {
        {t / "line/plain-file", "is not a serial device"},
        {t / "line/folder", "is not a serial device"},
        {t / "line/fifo", "is not a serial device"},
        {t / "line/none", "No such file"},
    };
    for (const auto& c : cases) {
        const Result r = Provision(c.port, recipe, db);
        EXPECT_EQ(r.code, 2) << c.port << ": " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.port << ": " << r.err;
    }
    EXPECT_EQ(ReadText(t / "line/plain-file"), "x");
    const Result list = Results(db, {"--csv"});
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1) << list.out;  // no run started
}

TEST_F(LineFixture, CtrlCOnTheReadmesParallelCommandEndsEveryRunWithItsRow)
{
    // GNU parallel's --termseq as the README gives it: one signal each, time to end the step.
    const std::string prefix = "HX-" + Unique() + "-";
    std::vector<std::unique_ptr<SimModule>> sims;
    QStringList ports;
    for (int i = 0; i < 2; ++i) {
        sims.push_back(std::make_unique<SimModule>(prefix + std::to_string(i), QStringList{"--fw-packet", "64"}));
        ports << QString::fromStdString(sims.back()->Path());
    }
    const std::string db = t / "line/par.sqlite";
    QProcess par;
    par.start("parallel", QStringList{"--will-cite", "-j0", "--termseq", "INT,30000,KILL,25", HX_CLI_EXE, "provision",
                                      "--port", "{}", "--recipe", QString::fromStdString(recipe), "--db",
                                      QString::fromStdString(db), ":::"} +
                              ports);
    ASSERT_TRUE(par.waitForStarted(10000));
    CResultsStore store;
    ResultsDbTarget target;
    target.path = db;
    // Both identified and flashing.
    ASSERT_TRUE(hxtest::WaitUntil(
        [&] {
            std::vector<ProvisionRunResult> runs;
            std::string e;
            if (!store.Open(target, &e) || !store.ListRuns({}, &runs, &e) || runs.size() != 2) return false;
            return runs[0].steps.size() == 1 && runs[1].steps.size() == 1;
        },
        std::chrono::seconds(60)));
    ::kill(static_cast<pid_t>(par.processId()), SIGINT);
    ASSERT_TRUE(par.waitForFinished(60000));
    std::vector<ProvisionRunResult> runs;
    std::string error;
    ASSERT_TRUE(store.ListRuns({}, &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 2u);
    for (const auto& r : runs) {
        EXPECT_EQ(r.outcome, "interrupted") << r.serial;
        EXPECT_EQ(r.exitCode, 130) << r.serial;
        EXPECT_FALSE(r.finished.empty()) << r.serial;
        EXPECT_EQ(r.versionAfter, "") << r.serial;  // stopped in its flash: never checked
    }
}

TEST_F(LineFixture, FlashAfterCtrlCSendsNothingAndTheModuleKeepsItsApplication)
{
    SimModule sim("HX-" + Unique());
    SetCliInterrupted(true);
    const hxtest::CliRun flash =
        hxtest::Cli({"flash", "--port", sim.Path(), "--partition", "0", t / "line/fw/HX8K_v1.3.0.bin"});
    SetCliInterrupted(false);
    EXPECT_EQ(flash.code, 130) << flash.err;
    // Still the old application, not a boot loader waiting for an image.
    const hxtest::CliRun read = hxtest::Cli({"params", "read", "--port", sim.Path(), "--json"});
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(JsonLine(read.out)["version"].toString(), "v1.2.0");
}

TEST_F(LineFixture, ASerialIsTakenAsTheModuleGivesItOrRefused)
{
    const std::string unique = Unique();
    const struct {
        std::string serial;
        int code;
        const char* says;  // in the run's error line
    } cases[] = {
        // A control character is refused, never stripped into another module's name.
        {"HX\x1b[2J" + unique, 4, "not printable"},
        {"HX\t" + unique, 4, "not printable"},
        {"HX-" + unique, 0, "provisioned"},
    };
    for (const auto& c : cases) {
        SimModule sim(c.serial);
        ASSERT_FALSE(sim.Path().empty());
        const std::string db = t / ("line/s" + std::to_string(c.code) + ".sqlite");
        const Result r = Provision(sim.Path(), recipe, db);
        EXPECT_EQ(r.code, c.code) << r.err;
        const QJsonObject row = JsonLine(r.out);
        EXPECT_EQ(row["outcome"].toString(), c.code ? "identify" : "ok") << r.err;
        if (c.code) {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_EQ(row["serial"].toString(), "");  // no module named by a cleaned serial
        } else {
            EXPECT_EQ(row["serial"].toString().toStdString(), c.serial);
        }
    }
}

TEST_F(LineFixture, CtrlCDuringTheFlashSaysInterrupted)
{
    SimModule sim("HX-" + Unique(), {"--fw-packet", "64"});
    const std::string db = t / "line/i.sqlite";
    QProcess p;
    p.start(HX_CLI_EXE, {"provision", "--port", QString::fromStdString(sim.Path()), "--recipe",
                         QString::fromStdString(recipe), "--db", QString::fromStdString(db)});
    ASSERT_TRUE(p.waitForStarted(10000));
    CResultsStore store;
    ResultsDbTarget target;
    target.path = db;
    ASSERT_TRUE(hxtest::WaitUntil(
        [&] {
            std::vector<ProvisionRunResult> runs;
            std::string e;
            return store.Open(target, &e) && store.ListRuns({}, &runs, &e) && runs.size() == 1 &&
                   runs[0].steps.size() == 1;
        },
        std::chrono::seconds(60)));
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 130);
    // Not "failed at interrupted": no step of that name.
    const std::string line = p.readAllStandardOutput().toStdString();
    EXPECT_NE(line.find(": interrupted (recipe hall, v1.2.0 -> ?;"), std::string::npos) << line;
    EXPECT_EQ(line.find("failed at"), std::string::npos) << line;
}

TEST_F(LineFixture, AnOutputThatNamesAPdfIsRefusedBeforeAnyModule)
{
    const struct {
        const char* recipe;
        QStringList extra;
        const char* says;
    } cases[] = {
        {R"({"name": "r", "report": {"seconds": 2}})", {"--out", "run1.PDF"}, "--out run1.PDF is the folder"},
        {R"({"name": "r", "report": {"seconds": 2}, "output": "run1.pdf"})", {}, "line/run1.pdf is the folder for the reports' record folders, not a PDF"},
    };
    for (const auto& c : cases) {
        t.Write("line/pdf.json", c.recipe);
        const std::string db = t / "line/pdf.sqlite";
        const Result r = RunProgram(HX_CLI_EXE, QStringList{"provision", "--port", "/dev/null", "--recipe",
                                                            QString::fromStdString(t / "line/pdf.json"), "--db",
                                                            QString::fromStdString(db)} +
                                                    c.extra);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(db)) << "no run begun";
    }
}
