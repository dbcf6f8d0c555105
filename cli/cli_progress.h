// Progress of a long halvex8k operation on stderr: only when stderr is a terminal (scripts and
// pipes see nothing), and only once the operation has taken more than a second. One line,
// rewritten in place, cleared when the progress object goes away.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

class CliProgress {
public:
    // label: what is going on ("Writing parameters"). Writes to stderr when it is a terminal.
    explicit CliProgress(std::string label);
    // For tests: writes to out as if it were a terminal when terminal is true.
    CliProgress(std::string label, std::ostream& out, bool terminal);
    ~CliProgress();
    CliProgress(const CliProgress&) = delete;
    CliProgress& operator=(const CliProgress&) = delete;

    // done of total steps (total 0: unknown, only the label and the elapsed time are shown).
    void Update(uint64_t done, uint64_t total);
    // Clears the line now (the destructor does it otherwise).
    void Finish();

    static bool StderrIsTerminal();

private:
    std::string m_label;
    std::ostream* m_out;
    bool m_terminal;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};
