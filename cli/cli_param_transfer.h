// The parameter transfers of every sub-command under the session's deadline, Ctrl+C and
// progress, and their outcome as one error line and exit code.
#pragma once

#include "cli_session.h"

#include "params/core/param_transfer.h"

#include <string>

class CliProgress;

// Stops on ShouldStop, cuts each request to what is left of the deadline, shows progress.
ParamTransferControl CliTransferControl(CliSession& s, CliProgress* progress = nullptr);
// 0 for a transfer that succeeded; otherwise its line ("what: ...") and the exit code: 2 link
// lost, 3 no answer (or the deadline), 130 interrupted, 4 refused.
int CliTransferFailure(CliSession& s, const ParamTransferOutcome& o, const std::string& what);
