#include "provision/results_store.h"

#include "tests/support/temp_folder.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>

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

#define NEED_POSTGRES(target)                                                                 \
    if (!PostgresTarget(&target)) {                                                           \
        if (std::getenv("CI")) FAIL() << "HX_TEST_PG_URL is not set (tools/test starts it)"; \
        GTEST_SKIP() << "no HX_TEST_PG_URL";                                                  \
    }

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
    run.started = ResultsTimestampNow();
    ASSERT_TRUE(store.BeginRun(&run, &error)) << error;
    EXPECT_GT(run.id, 0);
    // Killed here: the row says so.
    std::vector<ProvisionRunResult> runs;
    ASSERT_TRUE(store.ListRuns({"", ""}, &runs, &error)) << error;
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
    run.finished = ResultsTimestampNow();
    ASSERT_TRUE(store.FinishRun(run, &error)) << error;

    ASSERT_TRUE(store.ListRuns({serial, ""}, &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    const ProvisionRunResult r = runs[0];
    EXPECT_EQ(r.serial, serial);
    EXPECT_EQ(r.port, "/dev/pts/7");
    EXPECT_EQ(r.host, "bench-3");
    EXPECT_EQ(r.outcome, "parameters");
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.versionBefore, "v1.2.0");
    EXPECT_FALSE(r.finished.empty());
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_EQ(r.steps[0].name, "identify");
    EXPECT_EQ(r.steps[1].exitCode, 4);
    EXPECT_EQ(r.steps[1].durationMs, 610);

    // Filters are bound values, never SQL.
    ASSERT_TRUE(store.ListRuns({serial + "' OR '1'='1", ""}, &runs, &error)) << error;
    EXPECT_TRUE(runs.empty());
    ASSERT_TRUE(store.ListRuns({serial, "2999-01-01"}, &runs, &error)) << error;
    EXPECT_TRUE(runs.empty());
    ASSERT_TRUE(store.ListRuns({serial, r.started.substr(0, 10)}, &runs, &error)) << error;
    EXPECT_EQ(runs.size(), 1u);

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
