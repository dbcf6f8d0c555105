// The command a line runs after each provisioning run (a label printer, an upload to the
// manufacturing system): started without a shell, from words split as a shell splits them
// (quotes and backslashes only; no variables, globs, pipes or redirections), with the run's
// JSON on its stdin, and ended when it takes longer than its bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 'single quotes' keep everything, "double quotes" keep everything but \" and \\, a backslash
// outside quotes keeps the next character. False with why for an unclosed quote or no words.
bool SplitHookCommand(const std::string& text, std::vector<std::string>* words, std::string* error);

struct DoneHookResult {
    int exitCode = -1;  // the command's, or -1 when it did not end by itself
    std::string error;  // empty when it exited 0
    int64_t elapsedMs = 0;  // from its start to its end (or to its stop at the bound)
};

// Runs words[0] (looked up in PATH) with words[1..] and stdinText on its stdin; its stderr goes
// to the tool's stderr, its stdout (which carries the tool's own results) nowhere.
DoneHookResult RunDoneHook(const std::vector<std::string>& words, const std::string& stdinText, int boundMs);
