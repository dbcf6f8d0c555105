#include "results_store.h"

#include "device/common/platform_paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <atomic>

namespace {

// Takes the first text that is not blank: the database's own message, then the driver's, then Qt's
// combined one. Trimming removes the line break that server messages tend to end with.
std::string SqlError(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.driverText().trimmed();
    if (t.isEmpty()) t = e.text().trimmed();
    return t.toStdString();
}

// SQLITE_BUSY and SQLITE_LOCKED (and their extended codes): another run holds the file for a
// moment. Anything else (read-only, full, corrupt) does not clear by waiting.
bool Busy(const QSqlError& e)
{
    bool number = false;
    const int code = e.nativeErrorCode().toInt(&number) & 0xFF;
    return number && (code == 5 || code == 6);
}

// The schema, one list of statements per version step (index 0 makes version 1). Types that
// both SQLite and PostgreSQL take.
const std::vector<std::vector<const char*>>& Migrations()
{
    static const std::vector<std::vector<const char*>> m = {
        {
            "CREATE TABLE IF NOT EXISTS hx_runs ("
            " id BIGINT PRIMARY KEY,"
            " serial TEXT NOT NULL, port TEXT NOT NULL, recipe TEXT NOT NULL, recipe_sha256 TEXT NOT NULL,"
            " host TEXT NOT NULL, started TEXT NOT NULL, finished TEXT,"
            " outcome TEXT NOT NULL, exit_code INTEGER NOT NULL,"
            " version_before TEXT NOT NULL, version_after TEXT NOT NULL, report_path TEXT NOT NULL)",
            "CREATE TABLE IF NOT EXISTS hx_steps ("
            " run_id BIGINT NOT NULL REFERENCES hx_runs(id), seq INTEGER NOT NULL,"
            " name TEXT NOT NULL, outcome TEXT NOT NULL, exit_code INTEGER NOT NULL,"
            " duration_ms BIGINT NOT NULL, detail TEXT NOT NULL, PRIMARY KEY (run_id, seq))",
            "CREATE INDEX IF NOT EXISTS hx_runs_serial ON hx_runs(serial)",
        },
        {
            "ALTER TABLE hx_runs ADD COLUMN image_sha256 TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE hx_runs ADD COLUMN params_sha256 TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE hx_runs ADD COLUMN thresholds TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE hx_runs ADD COLUMN disturbed_gates TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE hx_runs ADD COLUMN power_interference TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE hx_runs ADD COLUMN station TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE hx_runs ADD COLUMN operator TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE hx_runs ADD COLUMN lot TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE hx_runs ADD COLUMN attempt INTEGER NOT NULL DEFAULT 1",
            "ALTER TABLE hx_runs ADD COLUMN previous_run BIGINT NOT NULL DEFAULT 0",
            "CREATE INDEX IF NOT EXISTS hx_runs_started ON hx_runs(started)",
        },
        {
            "ALTER TABLE hx_runs ADD COLUMN report_verdict TEXT NOT NULL DEFAULT ''",
        },
    };
    return m;
}

}  // namespace

std::string ResultsDbTarget::Describe() const
{
    if (!postgres) return path;
    return "postgresql://" + user + "@" + host + ":" + std::to_string(port) + "/" + database;
}

bool ParseResultsDb(const std::string& text, ResultsDbTarget* target, std::string* error)
{
    ResultsDbTarget t;
    const QString s = QString::fromStdString(text);
    if (s.startsWith("postgresql://") || s.startsWith("postgres://")) {
        const QUrl url(s, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            *error = "not a PostgreSQL address: postgresql://user@host[:port]/database";
            return false;
        }
        if (!url.password().isEmpty()) {
            *error = "a password does not go in the address; set PGPASSWORD or use ~/.pgpass";
            return false;
        }
        // ResultsDbTarget has no field for options, so something like "?sslmode=require" is
        // refused instead of being dropped silently.
        if (url.hasQuery() || url.hasFragment()) {
            *error = "the PostgreSQL address takes no options: postgresql://user@host[:port]/database";
            return false;
        }
        t.postgres = true;
        t.user = url.userName().toStdString();
        t.host = url.host().toStdString();
        t.port = url.port(5432);
        QString db = url.path();
        // The URL path is "/line" for database line. A slash that remains after this, as in
        // "/a/b", is an error.
        if (db.startsWith('/')) db.remove(0, 1);
        if (t.user.empty() || db.isEmpty() || db.contains('/')) {
            *error = "the PostgreSQL address needs a user and a database: postgresql://user@host[:port]/database";
            return false;
        }
        t.database = db.toStdString();
    } else if (s.contains("://")) {
        *error = "a results database is a file path or postgresql://user@host[:port]/database";
        return false;
    } else {
        if (text.empty()) {
            *error = "an empty database path";
            return false;
        }
        t.path = text;
    }
    *target = t;
    return true;
}

std::string DefaultResultsDbPath()
{
    return (QDir(QString::fromStdString(hxplat::UserDataFolder())).filePath("provision.sqlite")).toStdString();
}

std::string ResultsTimestampNow()
{
    // Always UTC, with milliseconds and the same width, so comparing the texts compares the times.
    // ListRuns depends on this for its order and its since filter.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

CResultsStore::CResultsStore()
{
    // Qt keeps connection names for the whole process, and adding one under a name in use replaces
    // the old connection. The counter gives each store its own name, "hx_results_0",
    // "hx_results_1" and so on.
    static std::atomic<int> counter{0};
    m_connection = "hx_results_" + std::to_string(counter.fetch_add(1));
}

CResultsStore::~CResultsStore() { Close(); }

void CResultsStore::Close()
{
    // Makes Close harmless on a store that was never opened or is already closed.
    if (!QSqlDatabase::contains(QString::fromStdString(m_connection))) return;
    {
        // The false fetches the connection without opening it. The inner block ends db before
        // removeDatabase, because Qt warns and leaves queries unusable when a connection is
        // removed while a copy of it is alive.
        QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_connection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QString::fromStdString(m_connection));
}

// For statements without parameters: schema and transaction control. The query object ends with
// the call, so no statement stays open behind it.
bool CResultsStore::Exec(const std::string& sql, std::string* error)
{
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_connection)));
    if (!q.exec(QString::fromStdString(sql))) {
        *error = SqlError(q.lastError());
        return false;
    }
    return true;
}

bool CResultsStore::Open(const ResultsDbTarget& target, std::string* error)
{
    return OpenConnection(target, false, error) && Migrate(error);
}

bool CResultsStore::OpenForReading(const ResultsDbTarget& target, std::string* error)
{
    if (!target.postgres && !QFileInfo::exists(QString::fromStdString(target.path))) {
        *error = "no such file " + target.path;
        return false;
    }
    return OpenConnection(target, !target.postgres, error) && CheckSchema(error);
}

bool CResultsStore::OpenConnection(const ResultsDbTarget& target, bool readOnly, std::string* error)
{
    Close();
    m_postgres = target.postgres;
    const QString name = QString::fromStdString(m_connection);
    const char* driver = target.postgres ? "QPSQL" : "QSQLITE";
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *error = std::string("Qt's ") + driver + " driver is not installed (" +
                 (target.postgres ? "libqt6sql6-psql" : "libqt6sql6-sqlite") + ")";
        return false;
    }
    const QFileInfo info(QString::fromStdString(target.path));
    if (!target.postgres) {
        // Runs of several processes share the file: a database in memory would hold one run
        // and be gone with it.
        if (target.path == ":memory:" || target.path.rfind("file:", 0) == 0) {
            *error = target.path + " is no file that the runs can share; give a file path";
            return false;
        }
        if (info.exists() && !info.isFile()) {
            *error = target.path + " is not a regular file";
            return false;
        }
        if (!readOnly && !QDir().mkpath(info.absolutePath())) {
            *error = "cannot create the folder " + info.absolutePath().toStdString();
            return false;
        }
        if (!readOnly && !QFileInfo(info.absolutePath()).isWritable()) {
            // SQLite needs its journal files beside the database; waiting never makes room.
            *error = "cannot write in " + info.absolutePath().toStdString() +
                     " (read-only?); results can still read a database there";
            return false;
        }
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    if (target.postgres) {
        db.setHostName(QString::fromStdString(target.host));
        db.setPort(target.port);
        db.setUserName(QString::fromStdString(target.user));
        db.setDatabaseName(QString::fromStdString(target.database));
        db.setConnectOptions("connect_timeout=10");
    } else if (readOnly && !QFileInfo(info.absolutePath()).isWritable()) {
        // On read-only media SQLite cannot make the shared-memory file a WAL reader needs; the
        // file is then read as it stands (no writer can be at work there).
        QUrl uri = QUrl::fromLocalFile(info.absoluteFilePath());
        uri.setQuery("immutable=1");
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
    } else {
        db.setDatabaseName(info.absoluteFilePath());
        // Parallel runs on one PC wait for each other's short writes instead of failing.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=30000");
    }
    if (!db.open()) {
        *error = "cannot open " + target.Describe() + ": " + SqlError(db.lastError());
        return false;
    }
    if (target.postgres) {
        // The schema's "already exists, skipping" notices and a stopping server's warning are
        // no news to the user (libpq prints them on stderr); what fails is said once, as an error.
        QSqlQuery q(db);
        q.exec("SET client_min_messages = error");
    } else if (!readOnly) {
        // WAL lets readers and one writer go on at once; the switch itself is kept in the file.
        // It needs the file to itself and does not wait on the busy timeout, so runs that open
        // a new file at the same moment take turns (bounded); any other error is final.
        bool wal = false;
        for (int attempt = 0; attempt < 600 && !wal; ++attempt) {
            QSqlQuery q(db);
            wal = q.exec("PRAGMA journal_mode=WAL") && q.next() &&
                  q.value(0).toString().compare("wal", Qt::CaseInsensitive) == 0;
            if (wal) break;
            if (!Busy(q.lastError())) {
                const std::string why = SqlError(q.lastError());
                *error = "cannot use " + target.Describe() + ": " +
                         (why.empty() ? std::string("it does not take the WAL journal mode") : why);
                return false;
            }
            QThread::msleep(50);
        }
        if (!wal) {
            *error = "cannot switch " + target.Describe() + " to WAL: another process holds it";
            return false;
        }
    }
    return true;
}

bool CResultsStore::CheckSchema(std::string* error)
{
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_connection)));
    if (!q.exec("SELECT version FROM hx_schema") || !q.next()) {
        *error = "not a results database (" + SqlError(q.lastError()) + ")";
        return false;
    }
    const int version = q.value(0).toInt();
    if (version != kResultsSchemaVersion) {
        *error = "the results database has schema version " + std::to_string(version) + ", this tool reads " +
                 std::to_string(kResultsSchemaVersion) +
                 (version < kResultsSchemaVersion ? " (a provision run on it brings it up to date)" : "; update the tool");
        return false;
    }
    return true;
}

bool CResultsStore::Migrate(std::string* error)
{
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_connection));
    // One migrating process at a time: SQLite's write lock from the start, PostgreSQL's
    // transaction-scoped advisory lock.
    if (!Exec(m_postgres ? "BEGIN" : "BEGIN IMMEDIATE", error)) return false;
    // The argument is often *error itself, so the rollback reports into a separate string and the
    // first message survives.
    auto fail = [&](const std::string& what) {
        std::string ignored;
        Exec("ROLLBACK", &ignored);
        *error = what;
        return false;
    };
    if (m_postgres && !Exec("SELECT pg_advisory_xact_lock(4815162342)", error)) return fail(*error);
    if (!Exec("CREATE TABLE IF NOT EXISTS hx_schema (version INTEGER NOT NULL)", error)) return fail(*error);
    int version = 0;
    {
        // A new database has no row here, which leaves version at 0. The read is finished before
        // the statements that change the schema.
        QSqlQuery q(db);
        if (!q.exec("SELECT version FROM hx_schema")) return fail(SqlError(q.lastError()));
        if (q.next()) version = q.value(0).toInt();
        q.finish();
    }
    // Refuses before touching a table, as this tool cannot know what a later schema looks like.
    if (version > kResultsSchemaVersion)
        return fail("the results database has schema version " + std::to_string(version) +
                    ", newer than this tool's " + std::to_string(kResultsSchemaVersion) + "; update the tool");
    const auto& steps = Migrations();
    // From version 0 to 1 this runs entry 0 only; a database already at the current version runs
    // nothing and skips the version write below.
    for (int v = version; v < kResultsSchemaVersion; ++v)
        for (const char* sql : steps[static_cast<size_t>(v)])
            if (!Exec(sql, error)) return fail(*error);
    if (version != kResultsSchemaVersion) {
        QSqlQuery q(db);
        // At version 0 the row is missing or holds 0, so deleting and inserting leaves exactly one
        // row. Later versions update that row. Both forms end with one placeholder, so the binding
        // below serves either.
        const bool ok = version == 0 ? q.exec("DELETE FROM hx_schema") &&
                                           q.prepare("INSERT INTO hx_schema (version) VALUES (?)")
                                     : q.prepare("UPDATE hx_schema SET version = ?");
        if (!ok) return fail(SqlError(q.lastError()));
        q.addBindValue(kResultsSchemaVersion);
        if (!q.exec()) return fail(SqlError(q.lastError()));
    }
    // Tables and version number are committed together, so a failure at any step leaves the
    // database at its earlier version.
    return Exec("COMMIT", error) || fail(*error);
}

bool CResultsStore::BeginRun(ProvisionRunResult* run, std::string* error)
{
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_connection));
    run->outcome = "unfinished";
    // The id comes from the largest one under the write lock, so parallel runs never share one
    // (SQLite and PostgreSQL alike, without driver-specific sequences).
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!Exec(m_postgres ? "BEGIN" : "BEGIN IMMEDIATE", error)) return false;
        if (m_postgres) Exec("LOCK TABLE hx_runs IN EXCLUSIVE MODE", error);
        QSqlQuery next(db);
        int64_t id = 1;
        if (next.exec("SELECT COALESCE(MAX(id), 0) + 1 FROM hx_runs") && next.next()) id = next.value(0).toLongLong();
        // A statement left open keeps its read snapshot, and a write from an old snapshot is
        // refused at once, busy timeout or not.
        next.finish();
        QSqlQuery q(db);
        q.prepare("INSERT INTO hx_runs (id, serial, port, recipe, recipe_sha256, host, started, finished, outcome,"
                  " exit_code, version_before, version_after, report_path, image_sha256, params_sha256, thresholds,"
                  " disturbed_gates, power_interference, station, operator, lot, attempt, previous_run, report_verdict)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q.addBindValue(QVariant::fromValue<qlonglong>(id));
        for (const std::string* s : {&run->serial, &run->port, &run->recipe, &run->recipeSha256, &run->host, &run->started,
                                     &run->outcome})
            q.addBindValue(QString::fromStdString(*s));
        q.addBindValue(run->exitCode);
        for (const std::string* s : {&run->versionBefore, &run->versionAfter, &run->reportPath, &run->imageSha256,
                                     &run->paramsSha256, &run->thresholds, &run->disturbedGates, &run->powerInterference,
                                     &run->station, &run->operatorName, &run->lot})
            q.addBindValue(QString::fromStdString(*s));
        q.addBindValue(run->attempt);
        q.addBindValue(QVariant::fromValue<qlonglong>(run->previousRun));
        q.addBindValue(QString::fromStdString(run->reportVerdict));
        QSqlError failed;
        if (q.exec()) {
            QSqlQuery commit(db);
            if (commit.exec("COMMIT")) {
                run->id = id;
                return true;
            }
            failed = commit.lastError();
        } else {
            failed = q.lastError();
        }
        *error = SqlError(failed);
        std::string ignored;
        Exec("ROLLBACK", &ignored);
        // Only another writer's moment clears by trying again (a full disk never does).
        if (!m_postgres && !Busy(failed)) return false;
        QThread::msleep(50);
    }
    return false;
}

bool CResultsStore::UpdateRun(const ProvisionRunResult& run, std::string* error)
{
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_connection)));
    q.prepare("UPDATE hx_runs SET serial = ?, version_before = ?, version_after = ?, image_sha256 = ?,"
              " params_sha256 = ?, thresholds = ?, disturbed_gates = ?, power_interference = ? WHERE id = ?");
    for (const std::string* s : {&run.serial, &run.versionBefore, &run.versionAfter, &run.imageSha256, &run.paramsSha256,
                                 &run.thresholds, &run.disturbedGates, &run.powerInterference})
        q.addBindValue(QString::fromStdString(*s));
    q.addBindValue(QVariant::fromValue<qlonglong>(run.id));
    if (!q.exec()) {
        *error = SqlError(q.lastError());
        return false;
    }
    return true;
}

// Numbers the step by how many the run already has: 0 for the first, 2 for the third. This holds
// while one process writes a run's steps and none are deleted; the primary key (run_id, seq)
// refuses a number used twice. No transaction is opened, so each step is committed by itself and
// stays if the process is killed later.
bool CResultsStore::AddStep(int64_t runId, const ProvisionStepResult& step, std::string* error)
{
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_connection));
    QSqlQuery count(db);
    count.prepare("SELECT COUNT(*) FROM hx_steps WHERE run_id = ?");
    count.addBindValue(QVariant::fromValue<qlonglong>(runId));
    int seq = 0;
    if (count.exec() && count.next()) seq = count.value(0).toInt();
    // Releases the read before the insert, for the snapshot reason given in BeginRun.
    count.finish();
    QSqlQuery q(db);
    q.prepare("INSERT INTO hx_steps (run_id, seq, name, outcome, exit_code, duration_ms, detail) VALUES (?, ?, ?, ?, ?, ?, ?)");
    q.addBindValue(QVariant::fromValue<qlonglong>(runId));
    q.addBindValue(seq);
    q.addBindValue(QString::fromStdString(step.name));
    q.addBindValue(QString::fromStdString(step.outcome));
    q.addBindValue(step.exitCode);
    q.addBindValue(QVariant::fromValue<qlonglong>(step.durationMs));
    q.addBindValue(QString::fromStdString(step.detail));
    if (!q.exec()) {
        *error = SqlError(q.lastError());
        return false;
    }
    return true;
}

bool CResultsStore::FinishRun(const ProvisionRunResult& run, std::string* error)
{
    if (!UpdateRun(run, error)) return false;
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_connection)));
    q.prepare("UPDATE hx_runs SET finished = ?, outcome = ?, exit_code = ?, report_path = ?, report_verdict = ?"
              " WHERE id = ?");
    q.addBindValue(QString::fromStdString(run.finished));
    q.addBindValue(QString::fromStdString(run.outcome));
    q.addBindValue(run.exitCode);
    q.addBindValue(QString::fromStdString(run.reportPath));
    q.addBindValue(QString::fromStdString(run.reportVerdict));
    q.addBindValue(QVariant::fromValue<qlonglong>(run.id));
    if (!q.exec()) {
        *error = SqlError(q.lastError());
        return false;
    }
    return true;
}

bool CResultsStore::ListRuns(const ResultsFilter& filter, std::vector<ProvisionRunResult>* runs, std::string* error)
{
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(m_connection));
    QString sql = "SELECT id, serial, port, recipe, recipe_sha256, host, started, finished, outcome, exit_code,"
                  " version_before, version_after, report_path, image_sha256, params_sha256, thresholds,"
                  " disturbed_gates, power_interference, station, operator, lot, attempt, previous_run, report_verdict"
                  " FROM hx_runs WHERE 1 = 1";
    QStringList values;
    const std::pair<const char*, const std::string*> equal[] = {{" AND serial = ?", &filter.serial},
                                                                {" AND outcome = ?", &filter.outcome},
                                                                {" AND recipe = ?", &filter.recipe},
                                                                {" AND station = ?", &filter.station},
                                                                {" AND lot = ?", &filter.lot},
                                                                {" AND operator = ?", &filter.operatorName}};
    for (const auto& [clause, value] : equal) {
        if (value->empty()) continue;
        sql += clause;
        values << QString::fromStdString(*value);
    }
    // The rows' UTC texts have one width, so their order is the times' order.
    if (!filter.since.empty()) {
        sql += " AND started >= ?";
        values << QString::fromStdString(filter.since);
    }
    sql += " ORDER BY started, id";
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QString& v : values) q.addBindValue(v);
    if (!q.exec()) {
        *error = SqlError(q.lastError());
        return false;
    }
    runs->clear();
    while (q.next()) {
        ProvisionRunResult r;
        r.id = q.value(0).toLongLong();
        r.serial = q.value(1).toString().toStdString();
        r.port = q.value(2).toString().toStdString();
        r.recipe = q.value(3).toString().toStdString();
        r.recipeSha256 = q.value(4).toString().toStdString();
        r.host = q.value(5).toString().toStdString();
        r.started = q.value(6).toString().toStdString();
        r.finished = q.value(7).isNull() ? std::string() : q.value(7).toString().toStdString();
        r.outcome = q.value(8).toString().toStdString();
        r.exitCode = q.value(9).toInt();
        r.versionBefore = q.value(10).toString().toStdString();
        r.versionAfter = q.value(11).toString().toStdString();
        r.reportPath = q.value(12).toString().toStdString();
        std::string* texts[] = {&r.imageSha256, &r.paramsSha256, &r.thresholds, &r.disturbedGates,
                                &r.powerInterference, &r.station, &r.operatorName, &r.lot};
        for (int i = 0; i < 8; ++i) *texts[i] = q.value(13 + i).toString().toStdString();
        r.attempt = q.value(21).toInt();
        r.previousRun = q.value(22).toLongLong();
        r.reportVerdict = q.value(23).toString().toStdString();
        runs->push_back(std::move(r));
    }
    for (auto& r : *runs) {
        QSqlQuery s(db);
        s.prepare("SELECT name, outcome, exit_code, duration_ms, detail FROM hx_steps WHERE run_id = ? ORDER BY seq");
        s.addBindValue(QVariant::fromValue<qlonglong>(r.id));
        if (!s.exec()) {
            *error = SqlError(s.lastError());
            return false;
        }
        while (s.next())
            r.steps.push_back({s.value(0).toString().toStdString(), s.value(1).toString().toStdString(), s.value(2).toInt(),
                               s.value(3).toLongLong(), s.value(4).toString().toStdString()});
    }
    return true;
}
