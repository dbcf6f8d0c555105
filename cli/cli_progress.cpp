/*
 * Redraws one terminal line with the label, the percentage when the total is known, and the
 * elapsed time. Update decides on each call whether drawing is due, and m_shown tells Finish
 * whether there is a line to clear.
 */
#include "cli_progress.h"

#include <cstdio>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
}  // namespace

bool CliProgress::StderrIsTerminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

CliProgress::CliProgress(std::string label) : CliProgress(std::move(label), std::cerr, StderrIsTerminal()) {}

CliProgress::CliProgress(std::string label, std::ostream& out, bool terminal)
    : m_label(std::move(label)), m_out(&out), m_terminal(terminal), m_start(std::chrono::steady_clock::now())
{
}

CliProgress::~CliProgress() { Finish(); }

void CliProgress::Update(uint64_t done, uint64_t total)
{
    if (!m_terminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_start < kQuietTime) return;
    // Limits redraws to one per 100 ms, except that reaching a known total is drawn at once.
    if (m_shown && now - m_lastDraw < kRedrawEvery && !(total && done >= total)) return;
    m_lastDraw = now;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    char tail[64];
    if (total) std::snprintf(tail, sizeof tail, " %3u%% (%.0f s)", static_cast<unsigned>(done * 100 / total), seconds);
    else std::snprintf(tail, sizeof tail, " (%.0f s)", seconds);
    *m_out << "\r\x1b[K" << m_label << tail << std::flush;
    m_shown = true;
}

void CliProgress::Finish()
{
    // Nothing was drawn for a short operation, so nothing is cleared; this also makes a second
    // call, such as the destructor's, harmless.
    if (!m_shown) return;
    *m_out << "\r\x1b[K" << std::flush;
    m_shown = false;
}
