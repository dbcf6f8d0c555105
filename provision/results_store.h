// The provisioning results database: one row a run, one row a step, in SQLite (one file that
// parallel runs on one PC share: WAL and a busy timeout) or PostgreSQL (one server for a line
// of bench PCs). The tool creates and migrates the schema itself (table hx_schema holds its
// version).
//
// A run's row is written when the run starts, with the outcome "unfinished", and completed at
// its end; a run that is killed leaves that row, never one that claims success. Every value
// goes in as a bound parameter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProvisionStepResult {
    std::string name;  // "identify", "flash", "verify-version", "parameters", "thresholds", "report"
    std::string outcome;  // "ok", "failed", "skipped"
    int exitCode = 0;
    int64_t durationMs = 0;
    std::string detail;  // one line: what the step did or why it failed
};

struct ProvisionRunResult {
    int64_t id = 0;
    std::string serial, port, recipe, recipeSha256, host;
    std::string started, finished;  // UTC, ISO 8601 ("2026-12-21T16:55:03.120Z"); finished empty while running
    std::string outcome;  // "unfinished", "ok", or the name of the failing step
    int exitCode = -1;
    std::string versionBefore, versionAfter, reportPath;
    std::string reportVerdict;  // "PASS" or "FAIL" as the report gave it; empty: no report made
    // What the module got and holds: SHA-256 of the image and of the parameter file as sent
    // (empty when not sent), its thresholds read back at the end (JSON: per gate trigger, hold,
    // motionless), the gates generation reported disturbed ("0,3"; empty: none or no
    // generation), the power interference state it reports (empty: not read).
    std::string imageSha256, paramsSha256, thresholds, disturbedGates, powerInterference;
    std::string station, operatorName, lot;
    int attempt = 1;  // 1, or the retry's number
    int64_t previousRun = 0;  // the earlier attempt's id; 0 for a first attempt
    std::vector<ProvisionStepResult> steps;
};

struct ResultsFilter {
    std::string serial;  // empty: every module
    std::string since;  // ISO 8601 date or date-time; empty: every run
    std::string outcome, recipe, station, lot, operatorName;  // empty: any
};

// Where the results go: a file path (SQLite) or postgresql://user@host[:port]/database. The
// password never comes in the URL: libpq takes it from PGPASSWORD or ~/.pgpass.
struct ResultsDbTarget {
    bool postgres = false;
    std::string path;  // SQLite
    std::string user, host, database;
    int port = 5432;
    std::string Describe() const;  // for messages; never holds a password
};

bool ParseResultsDb(const std::string& text, ResultsDbTarget* target, std::string* error);
// provision.sqlite in the per-user data folder.
std::string DefaultResultsDbPath();
// The current time in the form the rows keep.
std::string ResultsTimestampNow();

constexpr int kResultsSchemaVersion = 3;

class CResultsStore {
public:
    CResultsStore();
    ~CResultsStore();
    CResultsStore(const CResultsStore&) = delete;
    CResultsStore& operator=(const CResultsStore&) = delete;

    // Connects and brings the schema to kResultsSchemaVersion (refusing a newer one). An error
    // that waiting cannot clear (read-only media, a full disk, no such folder) is given at once.
    bool Open(const ResultsDbTarget& target, std::string* error);
    // For reading only (results): a SQLite file is opened read-only and never migrated, so a
    // database on read-only media can be read; its schema must be the tool's.
    bool OpenForReading(const ResultsDbTarget& target, std::string* error);
    void Close();

    // Inserts run (outcome "unfinished") and sets run->id.
    bool BeginRun(ProvisionRunResult* run, std::string* error);
    // Serial number and versions as far as they are known.
    bool UpdateRun(const ProvisionRunResult& run, std::string* error);
    bool AddStep(int64_t runId, const ProvisionStepResult& step, std::string* error);
    // Outcome, exit code, end time, report.
    bool FinishRun(const ProvisionRunResult& run, std::string* error);

    // Oldest first, each with its steps.
    bool ListRuns(const ResultsFilter& filter, std::vector<ProvisionRunResult>* runs, std::string* error);

private:
    bool OpenConnection(const ResultsDbTarget& target, bool readOnly, std::string* error);
    bool Migrate(std::string* error);
    bool CheckSchema(std::string* error);
    bool Exec(const std::string& sql, std::string* error);

    std::string m_connection;
    bool m_postgres = false;
};
