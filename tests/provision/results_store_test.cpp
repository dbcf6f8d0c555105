#include "provision/results_store.h"

#include "tests/support/temp_folder.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// The PostgreSQL server tools/test starts; CI must have it, elsewhere its cases are skipped.
bool PostgresTarget(ResultsDbTarget* target)
{
    const char* url = std::getenv("HX_TEST_PG_URL");
    if (!url || !*url) return false;
    std::string error;
    EXPECT_TRUE(ParseResultsDb(url, target, &error)) << error;
    return true;
}

#define NEED_POSTGRES(target)                                                                \
    if (!PostgresTarget(&(target))) {                                                        \
        if (std::getenv("CI")) FAIL() << "HX_TEST_PG_URL is not set (tools/test starts it)"; \
        GTEST_SKIP() << "no HX_TEST_PG_URL";                                                 \
    }

ResultsFilter Filter(const std::string& serial, const std::string& since)
{
    ResultsFilter f;
    f.serial = serial;
    f.since = since;
    return f;
}

// A folder this process cannot write in: its permissions do it, or, for root (whom they do not
// stop), a read-only bind mount of it, as read-only media are.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& p) : m_path(p)
    {
        if (::geteuid() != 0) {
            std::filesystem::permissions(p, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            m_ok = true;
            return;
        }
        m_mounted = ::mount(p.c_str(), p.c_str(), nullptr, MS_BIND, nullptr) == 0;
        m_ok = m_mounted && ::mount(nullptr, p.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
        else std::filesystem::permissions(m_path, std::filesystem::perms::owner_all);
    }
    bool Ok() const { return m_ok; }

private:
    std::filesystem::path m_path;
    bool m_ok = false, m_mounted = false;
};

std::string Unique() { return QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString(); }

// A run's whole life, as provision writes it, then read back with the filters.
void RoundTrip(const ResultsDbTarget& target)
{
    CResultsStore store;
    std::string error;
    ASSERT_TRUE(store.Open(target, &error)) << error;
    const std::string serial = "HX-" + Unique();

    ProvisionRunResult run;
    run.port = "/dev/pts/7";
    run.recipe = "hall";
    run.recipeSha256 = "ab12";
    run.host = "bench-3";
    run.station = "B2";
    run.operatorName = "li";
    run.lot = "L7";
    run.attempt = 2;
    run.previousRun = 41;
    run.started = ResultsTimestampNow();
    ASSERT_TRUE(store.BeginRun(&run, &error)) << error;
    EXPECT_GT(run.id, 0);
    // Killed here: the row says so.
    std::vector<ProvisionRunResult> runs;
    ASSERT_TRUE(store.ListRuns(Filter("", ""), &runs, &error)) << error;
    auto mine = [&](const std::vector<ProvisionRunResult>& rs) -> const ProvisionRunResult* {
        for (const auto& r : rs)
            if (r.id == run.id) return &r;
        return nullptr;
    };
    ASSERT_NE(mine(runs), nullptr);
    EXPECT_EQ(mine(runs)->outcome, "unfinished");
    EXPECT_TRUE(mine(runs)->finished.empty());

    run.serial = serial;
    run.versionBefore = "v1.2.0";
    ASSERT_TRUE(store.AddStep(run.id, {"identify", "ok", 0, 350, "firmware v1.2.0"}, &error)) << error;
    ASSERT_TRUE(store.UpdateRun(run, &error)) << error;
    ASSERT_TRUE(store.AddStep(run.id, {"parameters", "failed", 4, 610, "refused"}, &error)) << error;
    run.outcome = "parameters";
    run.exitCode = 4;
    run.versionAfter = "v1.2.0";
    run.imageSha256 = "aa";
    run.thresholds = "[]";
    run.disturbedGates = "1,2";
    run.powerInterference = "1";
    run.reportVerdict = "FAIL";
    run.finished = ResultsTimestampNow();
    ASSERT_TRUE(store.FinishRun(run, &error)) << error;

    ASSERT_TRUE(store.ListRuns(Filter(serial, ""), &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    const ProvisionRunResult r = runs[0];
    EXPECT_EQ(r.serial, serial);
    EXPECT_EQ(r.port, "/dev/pts/7");
    EXPECT_EQ(r.host, "bench-3");
    EXPECT_EQ(r.outcome, "parameters");
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.versionBefore, "v1.2.0");
    EXPECT_EQ(r.reportVerdict, "FAIL");
    EXPECT_FALSE(r.finished.empty());
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_EQ(r.steps[0].name, "identify");
    EXPECT_EQ(r.steps[1].exitCode, 4);
    EXPECT_EQ(r.steps[1].durationMs, 610);

    // Filters are bound values, never SQL.
    ASSERT_TRUE(store.ListRuns(Filter(serial + "' OR '1'='1", ""), &runs, &error)) << error;
    EXPECT_TRUE(runs.empty());
    ASSERT_TRUE(store.ListRuns(Filter(serial, "2999-01-01"), &runs, &error)) << error;
    EXPECT_TRUE(runs.empty());
    ASSERT_TRUE(store.ListRuns(Filter(serial, r.started.substr(0, 10)), &runs, &error)) << error;
    EXPECT_EQ(runs.size(), 1u);
    // A run started at that very millisecond is in; one a millisecond later is out.
    ASSERT_TRUE(store.ListRuns(Filter(serial, r.started), &runs, &error)) << error;
    EXPECT_EQ(runs.size(), 1u);
    QDateTime later = QDateTime::fromString(QString::fromStdString(r.started), Qt::ISODateWithMs).addMSecs(1);
    ASSERT_TRUE(store.ListRuns(Filter(serial, later.toString(Qt::ISODateWithMs).toStdString()), &runs, &error)) << error;
    EXPECT_TRUE(runs.empty());
    // The other filters, each a bound value.
    const struct {
        std::string ResultsFilter::*field;
        std::string value;
        size_t rows;
    } filters[] = {{&ResultsFilter::outcome, "parameters", 1}, {&ResultsFilter::outcome, "ok", 0}, {&ResultsFilter::recipe, "hall", 1}, {&ResultsFilter::recipe, "hall' OR '1'='1", 0}, {&ResultsFilter::station, "B2", 1}, {&ResultsFilter::station, "B3", 0}, {&ResultsFilter::lot, "L7", 1}, {&ResultsFilter::lot, "L8", 0}, {&ResultsFilter::operatorName, "li", 1}, {&ResultsFilter::operatorName, "wang", 0}};
    for (const auto& f : filters) {
        ResultsFilter filter = Filter(serial, "");
        filter.*f.field = f.value;
        ASSERT_TRUE(store.ListRuns(filter, &runs, &error)) << error;
        EXPECT_EQ(runs.size(), f.rows) << f.value;
    }
    EXPECT_EQ(r.station, "B2");
    EXPECT_EQ(r.operatorName, "li");
    EXPECT_EQ(r.attempt, 2);
    EXPECT_EQ(r.previousRun, 41);
    EXPECT_EQ(r.imageSha256, "aa");
    EXPECT_EQ(r.thresholds, "[]");
    EXPECT_EQ(r.disturbedGates, "1,2");
    EXPECT_EQ(r.powerInterference, "1");

    // A second open (another process would do the same) finds the schema in place.
    CResultsStore again;
    ASSERT_TRUE(again.Open(target, &error)) << error;
}

}  // namespace

TEST(ResultsStore, SqliteKeepsARunsLifeAndItsSteps)
{
    TempFolder t;
    ResultsDbTarget target;
    target.path = t / "sub/provision.sqlite";
    RoundTrip(target);
}

TEST(ResultsStore, PostgresKeepsARunsLifeAndItsSteps)
{
    ResultsDbTarget target;
    NEED_POSTGRES(target);
    RoundTrip(target);
}

TEST(ResultsStore, RefusesASchemaNewerThanTheTool)
{
    TempFolder t;
    ResultsDbTarget target;
    target.path = t / "p.sqlite";
    std::string error;
    {
        CResultsStore store;
        ASSERT_TRUE(store.Open(target, &error)) << error;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "newer");
        db.setDatabaseName(QString::fromStdString(target.path));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("UPDATE hx_schema SET version = 99"));
    }
    QSqlDatabase::removeDatabase("newer");
    CResultsStore store;
    EXPECT_FALSE(store.Open(target, &error));
    EXPECT_NE(error.find("schema version 99"), std::string::npos) << error;
}

TEST(ResultsStore, DatabaseAddresses)
{
    const struct {
        const char* text;
        bool ok;
        const char* describeOrError;
    } cases[] = {
        {"runs.sqlite", true, "runs.sqlite"},
        {"postgresql://line@db.local/results", true, "postgresql://line@db.local:5432/results"},
        {"postgresql://line@10.0.0.2:6543/results", true, "postgresql://line@10.0.0.2:6543/results"},
        {"postgresql://line:secret@db.local/results", false, "PGPASSWORD"},
        {"postgresql://db.local/results", false, "needs a user"},
        {"postgresql://line@db.local/", false, "needs a user and a database"},
        {"postgresql://line@db.local/results?sslmode=disable", false, "takes no options"},
        {"mysql://line@db.local/results", false, "file path or postgresql://"},
        {"", false, "empty"},
    };
    for (const auto& c : cases) {
        ResultsDbTarget t;
        std::string error;
        EXPECT_EQ(ParseResultsDb(c.text, &t, &error), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(t.Describe(), c.describeOrError);
        else EXPECT_NE(error.find(c.describeOrError), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(ResultsStore, WhatWaitingCannotClearIsSaidAtOnce)
{
    TempFolder t;
    std::filesystem::create_directories(t.Path() / "ro");
    const ReadOnlyFolder ro(t.Path() / "ro");
    if (!ro.Ok()) GTEST_SKIP() << "cannot make a read-only folder here";
    const struct {
        std::string path;
        const char* error;
    } cases[] = {
        {":memory:", "no file that the runs can share"},
        {"file:x.sqlite?mode=memory", "no file that the runs can share"},
        {t / "ro/p.sqlite", "read-only"},
        {t / "ro", "not a regular file"},
    };
    for (const auto& c : cases) {
        ResultsDbTarget target;
        target.path = c.path;
        CResultsStore store;
        std::string error;
        EXPECT_FALSE(store.Open(target, &error)) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << " -> " << error;
    }
}

TEST(ResultsStore, ADatabaseOnReadOnlyMediaCanBeRead)
{
    TempFolder t;
    ResultsDbTarget target;
    target.path = t / "media/p.sqlite";
    std::string error;
    {
        CResultsStore store;
        ASSERT_TRUE(store.Open(target, &error)) << error;
        ProvisionRunResult run;
        run.serial = "HX-RO";
        run.started = ResultsTimestampNow();
        ASSERT_TRUE(store.BeginRun(&run, &error)) << error;
    }
    {
        const ReadOnlyFolder ro(t.Path() / "media");
        if (!ro.Ok()) GTEST_SKIP() << "cannot make a read-only folder here";
        CResultsStore reader;
        ASSERT_TRUE(reader.OpenForReading(target, &error)) << error;
        std::vector<ProvisionRunResult> runs;
        ASSERT_TRUE(reader.ListRuns({}, &runs, &error)) << error;
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].serial, "HX-RO");
        CResultsStore writer;
        EXPECT_FALSE(writer.Open(target, &error));
        EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    }
    ResultsDbTarget missing;
    missing.path = t / "none.sqlite";
    CResultsStore reader;
    EXPECT_FALSE(reader.OpenForReading(missing, &error));
    EXPECT_FALSE(std::filesystem::exists(missing.path));  // reading creates nothing
}

TEST(ResultsStore, AFileOfTheFirstSchemaIsBroughtUpToDateWithItsRowsKept)
{
    TempFolder t;
    ResultsDbTarget target;
    target.path = t / "v1.sqlite";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v1");
        db.setDatabaseName(QString::fromStdString(target.path));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : {
                 "CREATE TABLE hx_schema (version INTEGER NOT NULL)", "INSERT INTO hx_schema VALUES (1)",
                 "CREATE TABLE hx_runs (id BIGINT PRIMARY KEY, serial TEXT NOT NULL, port TEXT NOT NULL,"
                 " recipe TEXT NOT NULL, recipe_sha256 TEXT NOT NULL, host TEXT NOT NULL, started TEXT NOT NULL,"
                 " finished TEXT, outcome TEXT NOT NULL, exit_code INTEGER NOT NULL, version_before TEXT NOT NULL,"
                 " version_after TEXT NOT NULL, report_path TEXT NOT NULL)",
                 "CREATE TABLE hx_steps (run_id BIGINT NOT NULL REFERENCES hx_runs(id), seq INTEGER NOT NULL,"
                 " name TEXT NOT NULL, outcome TEXT NOT NULL, exit_code INTEGER NOT NULL, duration_ms BIGINT NOT NULL,"
                 " detail TEXT NOT NULL, PRIMARY KEY (run_id, seq))",
                 "INSERT INTO hx_runs VALUES (1, 'HX-OLD', 'p', 'hall', 'ab', 'h', '2026-12-21T08:00:00.000Z',"
                 " '2026-12-21T08:01:00.000Z', 'ok', 0, 'v1.2.0', 'v1.3.0', '')"})
            ASSERT_TRUE(q.exec(sql)) << sql;
    }
    QSqlDatabase::removeDatabase("v1");
    std::string error;
    CResultsStore reader;
    EXPECT_FALSE(reader.OpenForReading(target, &error));
    EXPECT_NE(error.find("schema version 1"), std::string::npos) << error;
    CResultsStore store;
    ASSERT_TRUE(store.Open(target, &error)) << error;
    std::vector<ProvisionRunResult> runs;
    ASSERT_TRUE(store.ListRuns({}, &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].serial, "HX-OLD");
    EXPECT_EQ(runs[0].versionAfter, "v1.3.0");
    EXPECT_EQ(runs[0].attempt, 1);
    EXPECT_EQ(runs[0].station, "");
    EXPECT_EQ(runs[0].reportVerdict, "");
    ASSERT_TRUE(reader.OpenForReading(target, &error)) << error;
}

TEST(ResultsStore, AFullDiskIsSaidAtOnce)
{
    TempFolder t;
    const std::filesystem::path small = t.Path() / "small";
    std::filesystem::create_directories(small);
    // A file system of 256 KiB (as root: a tmpfs mounted for the test), then filled up.
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        std::filesystem::path p;
        ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{small};
    ResultsDbTarget existing;
    existing.path = small / "p.sqlite";
    std::string error;
    CResultsStore store;
    ASSERT_TRUE(store.Open(existing, &error)) << error;
    {
        std::FILE* f = std::fopen((small / "filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    ProvisionRunResult run;
    run.serial = std::string(60000, 's');  // more than any page left
    run.started = ResultsTimestampNow();
    EXPECT_FALSE(store.BeginRun(&run, &error));
    EXPECT_NE(error.find("full"), std::string::npos) << error;
    ResultsDbTarget fresh;
    fresh.path = small / "new.sqlite";
    CResultsStore other;
    EXPECT_FALSE(other.Open(fresh, &error));
    EXPECT_NE(error.find("full"), std::string::npos) << error;
}
