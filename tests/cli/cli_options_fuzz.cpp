// The command line's option parser on arbitrary words, against every sub-command's syntax: no
// crash, no UB, and its verdict is consistent: an accepted line holds only the sub-command's
// options, its required ones and values in range; a refused one says why in one line.
#include "cli/cli_commands.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Input: one byte choosing the sub-command, then the words separated by NUL bytes.
std::vector<uint8_t> Encode(uint8_t command, const std::vector<std::string>& words)
{
    // The command byte goes in even when there are no words, so the shortest seed is one byte.
    // Separators stand only between words: command 2 with "a" and "b" becomes 2, 'a', 0, 'b', and
    // the last word ends with the input.
    std::vector<uint8_t> in{command};
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) in.push_back(0);
        in.insert(in.end(), words[i].begin(), words[i].end());
    }
    return in;
}

void Check(bool ok)
{
    // Aborts instead of using assert, which disappears when NDEBUG is defined; the fuzzer reports
    // the abort as a crash.
    if (!ok) std::abort();
}

}  // namespace

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    const std::vector<std::vector<std::string>> lines = {
        {"--port", "/dev/pts/3", "--baud", "115200", "--out", "a.xml"},
        {"--port=COM3", "--timeout", "2.5", "--json", "--verbose"},
        {"--in", "x.xml", "--port", "ttyUSB0", "--force", "--force"},
        {"--seconds", "1e300", "--out", "dir", "--port", "p"},
        {"-h"},
        {"--timeout=0", "--baud=0", "FILE", "more", "-3"},
        {"--csv", "-", "a.dat", "b.dat", "--fps", "7"},
        {"--partition", "0", "--port", "p", "image.bin", "--force"},
    };
    // Pairs the lines with the sub-commands regardless of fit, so the seeds also cover options
    // that are foreign to the chosen one.
    for (size_t c = 0; c < CliCommandTable().size(); ++c)
        for (const auto& words : lines) seeds->push_back(Encode(static_cast<uint8_t>(c), words));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096) return 0;
    const auto& table = CliCommandTable();
    const CliCommandSyntax& syntax = table[data[0] % table.size()].syntax;
    std::vector<CliCommandSyntax> all;
    all.reserve(table.size());
    for (const auto& c : table) all.push_back(c.syntax);
    std::vector<std::string> args = syntax.words;
    std::string word;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 1) args.push_back(word);

    CliArgs parsed;
    std::ostringstream out, err;
    const CliParseResult r = ParseCliArgs(syntax, all, args, syntax.words.size(), &parsed, out, err);
    switch (r) {
    case CliParseResult::Help:
        Check(out.str().rfind("usage: halvex8k " + syntax.Name(), 0) == 0 && err.str().empty());
        break;
    case CliParseResult::Error: {
        const std::string e = err.str();
        Check(e.rfind("halvex8k " + syntax.Name() + ": ", 0) == 0 && !e.empty() && e.back() == '\n');
        Check(e.find('\n') == e.size() - 1 || std::memchr(data + 1, '\n', size - 1) != nullptr);
        break;
    }
    case CliParseResult::Ok: {
        Check(err.str().empty());
        const auto options = syntax.AllOptions();
        for (const auto& [name, value] : parsed.values) {
            bool known = false;
            for (const auto& o : options) known = known || o.name == name;
            Check(known);
        }
        for (const auto& o : options) Check(!o.required || parsed.Has(o.name));
        const bool repeats = !syntax.positionals.empty() && syntax.positionals.back().repeats;
        Check(repeats || parsed.positionals.size() <= syntax.positionals.size());
        Check(parsed.timeoutSeconds > 0 && parsed.timeoutSeconds <= CLI_MAX_TIMEOUT_S);
        if (syntax.talksToModule) Check(!parsed.port.empty() && parsed.baud > 0 && parsed.baud <= 0x7FFFFFFFu);
        break;
    }
    }
    // The value parsers the sub-commands use on the same words.
    for (const std::string& a : args) {
        double d = 0;
        if (ParseCliNumber(a, &d)) Check(d == d && d - d == 0);
        uint32_t u = 0;
        if (ParseCliUnsigned(a, &u)) Check(std::to_string(u).size() <= a.size());
    }
    return 0;
}
