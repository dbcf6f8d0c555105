#include "cli_param_transfer.h"

#include "cli_progress.h"

ParamTransferControl CliTransferControl(CliSession& s, CliProgress* progress)
{
    ParamTransferControl c;
    c.stop = [&s] { return s.ShouldStop(); };
    c.requestTimeoutMs = [&s](int wanted) { return s.RequestTimeoutMs(wanted); };
    if (progress) c.progress = [progress](int done, int total) { progress->Update(done, total); };
    return c;
}

int CliTransferFailure(CliSession& s, const ParamTransferOutcome& o, const std::string& what)
{
    switch (o.result) {
    case PARAM_TRANSFER_OK: return CLI_OK;
    case PARAM_TRANSFER_STOPPED: return s.StopCode(what);
    case PARAM_TRANSFER_NOT_CONNECTED:
        return s.Fail(CLI_PORT_ERROR, what + ": the link to " + s.Port() + " was lost" +
                                          (o.request >= 0 ? " at " + o.Where() : std::string()));
    case PARAM_TRANSFER_NO_ANSWER:
        if (s.ShouldStop()) return s.StopCode(what);
        return s.Fail(CLI_NO_ANSWER, what + ": no answer from the module on " + s.Port() + " to " + o.Where() +
                                         " (check the port and the baud rate " + std::to_string(s.Baud()) + ")");
    default:
        return s.Fail(CLI_REFUSED, what + ": " + o.Where() + ": " + CliStatusText(o.status));
    }
}
