#include "sim_options_cli.h"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>

namespace hxsim {

namespace {
template <typename T>
bool ParseInt(const std::string& s, T* v)
{
    const bool hex = s.size() > 2 && s.compare(0, 2, "0x") == 0;
    const char* begin = s.data() + (hex ? 2 : 0);
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(begin, end, *v, hex ? 16 : 10);
    return !s.empty() && r.ec == std::errc() && r.ptr == end;
}
bool ParseRate(const std::string& s, double* v)
{
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && *v >= 0 && *v <= 1;
}
}  // namespace

std::string SimCommandLineUsage()
{
    return "usage: halvex8k-sim [options]\n"
           "Serves a simulated module on a pseudo-terminal and prints its device path.\n"
           "  --baud N              pace output at N baud (10 bits a byte)\n"
           "  --frame-rate HZ       report frames per second (default 7, the module's nominal rate)\n"
           "  --max-frame N         largest frame the module accepts (default 64)\n"
           "  --fw-packet N         boot loader's largest packet (default: max frame;\n"
           "                        20 or less announces a size that holds no image byte)\n"
           "  --fw-info-high N      upper 16 bits of the file information's answer\n"
           "  --version TEXT        firmware version (default v1.2.0)\n"
           "  --serial TEXT         serial number (default HX8K-000123)\n"
           "  --seed N              scene and fault randomness\n"
           "  --no-person           an empty room\n"
           "  --interference KHZ    abnormal supply interference at KHZ kHz\n"
           "  --saturated           the saturation check fails\n"
           "  --boot-loader         wait in the boot loader from the start (a broken-off download)\n"
           "  --generation-ms MS    how long threshold generation measures (default 4000)\n"
           "  --generation-mask M   gates always reported as disturbed by generation (e.g. 0x0005)\n"
           "  --refuse-generation   refuse the threshold generation command\n"
           "  --generation-silent-at P  stop answering generation commands from progress P on\n"
           "  --generation-stall-at P   generation progress stops rising at P\n"
           "  --power-cycle-ms MS   power cycle this long after the saturation prepare (default 1500)\n"
           "  --refuse-saturation-prepare, --refuse-saturation-start\n"
           "                        refuse that saturation command\n"
           "  --saturation-silent   accept the saturation start but send no result frame\n"
           "  --saturation-frame S  result frame shape: whole, split, garbage (stray bytes\n"
           "                        before it), two (opposite result first), wrong-word\n"
           "  --state-flags N       high four bits (0-15) of each realtime record's state byte\n"
           "  --drop-byte-rate P    drop output bytes with probability P\n"
           "  --corrupt-byte-rate P flip a bit of output bytes with probability P\n"
           "  --refuse-packet N     refuse firmware packet N\n"
           "  --ack-delay-ms MS     hold acknowledgements back\n"
           "  --no-acks             never acknowledge\n"
           "  --drop-link-at-ms MS  hang up after MS milliseconds\n"
           "  --drop-link-at-percent P  hang up when a firmware download has reached P %\n"
           "  --fail-read-chunk N   refuse the N-th parameter read (from 0)\n"
           "  --corrupt-read-chunk N  flip a bit of the N-th parameter read's first value\n"
           "  --late-read-chunk N   answer the N-th parameter read late (--late-read-delay-ms)\n"
           "  --late-read-delay-ms MS  how late (default 3000)\n"
           "  --drop-link-at-write N  hang up when the N-th parameter write arrives\n"
           "  --refuse-write N        refuse the N-th parameter write (from 0)\n";
}

bool ParseSimCommandLine(const std::vector<std::string>& args, SimCommandLine* out, std::string* error)
{
    SimOptions& o = out->options;
    SimFaults& f = out->faults;
    using Handler = std::function<bool(const std::string&)>;
    const std::map<std::string, Handler> valued = {
        {"--baud", [&](const std::string& v) { o.pace = true; return ParseInt(v, &o.baud) && o.baud > 0; }},
        {"--frame-rate", [&](const std::string& v) { return ParseInt(v, &o.frameRateHz) && o.frameRateHz > 0 && o.frameRateHz <= 1000; }},
        {"--max-frame", [&](const std::string& v) { return ParseInt(v, &o.maxFrame) && o.maxFrame >= 16 && o.maxFrame <= 4096; }},
        {"--fw-packet", [&](const std::string& v) { return ParseInt(v, &o.fwPacketMax) && o.fwPacketMax >= 1 && o.fwPacketMax <= 4096; }},
        {"--fw-info-high", [&](const std::string& v) { return ParseInt(v, &o.fwInfoValueHigh); }},
        {"--version", [&](const std::string& v) { o.version = v; return !v.empty() && v.size() < 64; }},
        {"--serial", [&](const std::string& v) { o.serialNumber = v; return !v.empty() && v.size() < 64; }},
        {"--seed", [&](const std::string& v) { return ParseInt(v, &o.seed); }},
        {"--interference", [&](const std::string& v) { o.powerInterferenceState = 2; return ParseInt(v, &o.powerInterferenceKHz); }},
        {"--state-flags", [&](const std::string& v) { return ParseInt(v, &o.reportStateFlags) && o.reportStateFlags <= 15; }},
        {"--drop-byte-rate", [&](const std::string& v) { return ParseRate(v, &f.dropByteRate); }},
        {"--corrupt-byte-rate", [&](const std::string& v) { return ParseRate(v, &f.corruptByteRate); }},
        {"--refuse-packet", [&](const std::string& v) { return ParseInt(v, &f.refusePacket) && f.refusePacket >= 0; }},
        {"--ack-delay-ms", [&](const std::string& v) { return ParseInt(v, &f.ackDelayMs) && f.ackDelayMs >= 0; }},
        {"--drop-link-at-ms", [&](const std::string& v) { return ParseInt(v, &f.dropLinkAtMs) && f.dropLinkAtMs >= 0; }},
        {"--generation-ms", [&](const std::string& v) { return ParseInt(v, &o.generationMs) && o.generationMs > 0; }},
        {"--generation-mask", [&](const std::string& v) { return ParseInt(v, &o.generationExtraMask); }},
        {"--generation-silent-at", [&](const std::string& v) { return ParseInt(v, &f.procedures.generationSilentAtPercent) && f.procedures.generationSilentAtPercent >= 0 && f.procedures.generationSilentAtPercent <= 100; }},
        {"--generation-stall-at", [&](const std::string& v) { return ParseInt(v, &f.procedures.generationStallAtPercent) && f.procedures.generationStallAtPercent >= 0 && f.procedures.generationStallAtPercent < 100; }},
        {"--power-cycle-ms", [&](const std::string& v) { return ParseInt(v, &o.saturationPowerCycleMs) && o.saturationPowerCycleMs >= 0; }},
        {"--saturation-frame", [&](const std::string& v) { return ParseSaturationFrameShape(v, &f.procedures.saturationShape); }},
        {"--drop-link-at-percent", [&](const std::string& v) { return ParseInt(v, &f.dropLinkAtImagePercent) && f.dropLinkAtImagePercent >= 0 && f.dropLinkAtImagePercent <= 100; }},
        {"--fail-read-chunk", [&](const std::string& v) { return ParseInt(v, &f.failReadChunk) && f.failReadChunk >= 0; }},
        {"--corrupt-read-chunk", [&](const std::string& v) { return ParseInt(v, &f.corruptReadChunk) && f.corruptReadChunk >= 0; }},
        {"--late-read-chunk", [&](const std::string& v) {
             if (f.lateReadDelayMs == 0) f.lateReadDelayMs = 3000;
             return ParseInt(v, &f.lateReadChunk) && f.lateReadChunk >= 0;
         }},
        {"--late-read-delay-ms", [&](const std::string& v) { return ParseInt(v, &f.lateReadDelayMs) && f.lateReadDelayMs >= 0; }},
        {"--drop-link-at-write", [&](const std::string& v) { return ParseInt(v, &f.dropLinkAtWrite) && f.dropLinkAtWrite >= 0; }},
        {"--refuse-write", [&](const std::string& v) { return ParseInt(v, &f.refuseWrite) && f.refuseWrite >= 0; }},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            out->help = true;
        } else if (a == "--no-person") {
            o.scenePerson = false;
        } else if (a == "--saturated") {
            o.saturated = true;
        } else if (a == "--boot-loader") {
            o.startInBootLoader = true;
        } else if (a == "--refuse-generation") {
            f.procedures.refuseGeneration = true;
        } else if (a == "--refuse-saturation-prepare") {
            f.procedures.refuseSaturationPrepare = true;
        } else if (a == "--refuse-saturation-start") {
            f.procedures.refuseSaturationStart = true;
        } else if (a == "--saturation-silent") {
            f.procedures.saturationSilent = true;
        } else if (a == "--no-acks") {
            f.noAcks = true;
        } else if (auto it = valued.find(a); it != valued.end()) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            if (!it->second(v)) {
                *error = "bad value for " + a + ": " + v;
                return false;
            }
        } else {
            *error = "unknown option: " + a;
            return false;
        }
    }
    return true;
}

}  // namespace hxsim
