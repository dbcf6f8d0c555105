#include "cli_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

const CliOption kPortOption{"--port", "P", "port name (ttyUSB0, COM3) or device path (/dev/pts/3)", true};
const CliOption kBaudOption{"--baud", "B", "baud rate (default 115200)"};
const CliOption kVerboseOption{"--verbose", "", "print the library's log lines to stderr"};
const CliOption kHelpOption{"--help", "", "print this help"};

// The pointer leads into options, so that vector must outlive it; a caller that passes a temporary
// may only test the result for null.
const CliOption* FindOption(const std::vector<CliOption>& options, const std::string& name)
{
    for (const auto& o : options) {
        if (o.name == name) return &o;
    }
    return nullptr;
}

std::string OptionUsage(const CliOption& o)
{
    std::string text = o.name;
    if (!o.valueName.empty()) text += " " + o.valueName;
    return o.required ? text : "[" + text + "]";
}

}  // namespace

std::vector<CliOption> CliCommandSyntax::AllOptions() const
{
    std::vector<CliOption> all;
    if (talksToModule) all.insert(all.end(), {kPortOption, kBaudOption});
    all.insert(all.end(), options.begin(), options.end());
    if (!timeoutHelp.empty())
        all.push_back({"--timeout", "S", timeoutHelp + " (default " + CliSecondsText(defaultTimeoutSeconds) + " s)"});
    all.insert(all.end(), {kVerboseOption, kHelpOption});
    return all;
}

std::string CliCommandSyntax::Name() const
{
    std::string name;
    for (const auto& w : words) name += (name.empty() ? "" : " ") + w;
    return name;
}

std::string CliCommandSyntax::UsageLine() const
{
    std::string line = "halvex8k " + Name();
    if (talksToModule) line += " " + OptionUsage(kPortOption) + " " + OptionUsage(kBaudOption);
    for (const auto& o : options) line += " " + OptionUsage(o);
    for (const auto& p : positionals) {
        const std::string name = p.name + (p.repeats ? "..." : "");
        line += " " + (p.required ? name : "[" + name + "]");
    }
    return line;
}

std::string CliCommandSyntax::Help() const
{
    // Every summary reads as a sentence, whoever wrote it.
    std::string sentence = summary;
    if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    if (!sentence.empty() && sentence.back() != '.') sentence += '.';
    std::string text = "usage: " + UsageLine() + (timeoutHelp.empty() ? "" : " [--timeout S]") + " [--verbose]\n" +
                       sentence + "\n";
    const auto all = AllOptions();
    size_t width = 0;
    for (const auto& o : all) width = std::max(width, OptionUsage(o).size() - (o.required ? 0 : 2));
    for (const auto& p : positionals) width = std::max(width, p.name.size());
    text += "options:\n";
    for (const auto& o : all) {
        std::string head = o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        text += "  " + head + std::string(width + 2 - head.size(), ' ') + o.help + "\n";
    }
    for (const auto& p : positionals)
        text += "  " + p.name + std::string(width + 2 - p.name.size(), ' ') + p.help + "\n";
    return text;
}

std::string CliArgs::Value(const std::string& option, const std::string& fallback) const
{
    auto it = values.find(option);
    return it == values.end() ? fallback : it->second;
}

// Undoes the newline joining done in ParseCliArgs: "A\nB" gives A and B. An option given with an
// empty value yields one empty string, an absent one yields no entries.
std::vector<std::string> CliArgs::Values(const std::string& option) const
{
    std::vector<std::string> out;
    auto it = values.find(option);
    if (it == values.end()) return out;
    size_t start = 0;
    for (;;) {
        const size_t nl = it->second.find('\n', start);
        out.push_back(it->second.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) return out;
        start = nl + 1;
    }
}

std::string CliSecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

bool ParseCliUnsigned(const std::string& text, uint32_t* value)
{
    // Ten digits are enough for UINT32_MAX (4294967295) and cannot overflow the 64-bit sum.
    // Leading zeros count towards the ten. On failure *value is left as it was, here and in
    // ParseCliNumber.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool ParseCliNumber(const std::string& text, double* value)
{
    if (text.empty() || text.size() > 64) return false;
    // strtod alone would also take leading spaces, "inf", "nan" and hexadecimal; this character
    // set keeps them out.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Each test catches something else: errno a value out of range such as 1e999, end a rest that
    // was not converted, as in "1-2" or "1e".
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

CliParseResult ParseCliArgs(const CliCommandSyntax& syntax, const std::vector<CliCommandSyntax>& others,
                            const std::vector<std::string>& args, size_t from, CliArgs* out, std::ostream& stdOut,
                            std::ostream& err)
{
    const std::string who = "halvex8k " + syntax.Name() + ": ";
    const auto fail = [&](const std::string& text) {
        err << who << text << " (see halvex8k " << syntax.Name() << " --help)\n";
        return CliParseResult::Error;
    };
    // A copy held for the whole parse, because the option pointers found below lead into it.
    const auto options = syntax.AllOptions();
    *out = CliArgs{};
    out->words = syntax.words;
    out->timeoutSeconds = syntax.defaultTimeoutSeconds;
    // --help wins over every other mistake on the line.
    for (size_t i = from; i < args.size(); ++i) {
        // The scan looks at every word, so --help is also honoured where it stands as another
        // option's value.
        if (args[i] == "--help" || args[i] == "-h") {
            stdOut << syntax.Help();
            return CliParseResult::Help;
        }
    }
    for (size_t i = from; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Only a double-dash word is split at its first "=", so --out=a=b gives the value a=b. A
        // bare "--" is too short for this branch and is reported below as an unknown option.
        if (name.size() > 2 && name.compare(0, 2, "--") == 0) {
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                // Remembered apart from value, so that "--out=" counts as a given, empty value and
                // does not take the next word.
                inlineValue = true;
            }
        } else if (name.size() > 1 && name[0] == '-' && !(name[1] >= '0' && name[1] <= '9')) {
            return fail("unknown option " + name);
        } else {
            // A repeating last positional lifts the upper limit; otherwise one word fits each
            // declared positional.
            const bool repeats = !syntax.positionals.empty() && syntax.positionals.back().repeats;
            if (out->positionals.size() >= syntax.positionals.size() && !repeats)
                return fail("unexpected argument '" + name + "'");
            out->positionals.push_back(name);
            continue;
        }
        const CliOption* option = FindOption(options, name);
        if (!option) {
            std::string owners;
            for (const auto& other : others) {
                // The shared options are searched too, so --port on a sub-command without a module
                // names each of the others that does talk to one.
                if (other.words != syntax.words && FindOption(other.AllOptions(), name))
                    owners += (owners.empty() ? "" : ", ") + other.Name();
            }
            if (!owners.empty()) return fail(name + " is not an option of " + syntax.Name() + " (it belongs to " + owners + ")");
            return fail("unknown option " + name);
        }
        if (option->valueName.empty()) {
            if (inlineValue) return fail(name + " takes no value");
        } else if (!inlineValue) {
            if (i + 1 >= args.size()) return fail("missing value for " + name);
            // The following word is taken whatever it starts with, which lets a negative number be
            // a value.
            value = args[++i];
        }
        if (option->many) {
            // Its values go on until the next option; kept joined by newlines, which no
            // command-line word of a file list carries.
            std::string& all = out->values[name];
            if (value.find('\n') != std::string::npos) return fail("a value of " + name + " holds a line break");
            all += (all.empty() ? "" : "\n") + value;
            // Only a double dash ends the list; a word such as -5 or "-" is still a value. A later
            // use of the same option appends to the same string.
            while (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) {
                if (args[i + 1].find('\n') != std::string::npos) return fail("a value of " + name + " holds a line break");
                all += "\n" + args[++i];
            }
            continue;
        }
        // Many-valued options have already continued above, so repeating them is not an error.
        if (out->values.count(name)) return fail(name + " given twice");
        out->values[name] = value;
    }
    for (const auto& o : options) {
        if (o.required && !out->Has(o.name)) return fail(o.name + " is required");
    }
    // Positionals are filled in declared order, so the missing ones are those from the count given
    // onwards.
    for (size_t p = out->positionals.size(); p < syntax.positionals.size(); ++p) {
        if (syntax.positionals[p].required) return fail(syntax.positionals[p].name + " is required");
    }
    if (syntax.talksToModule) {
        out->port = out->Value("--port");
        // The required check has passed, so this catches a port given as an empty string.
        if (out->port.empty()) return fail("--port needs a port name");
        // Without --baud the default set by CliArgs stays. The upper bound is the largest signed
        // 32-bit value.
        if (out->Has("--baud") && (!ParseCliUnsigned(out->Value("--baud"), &out->baud) || out->baud == 0 ||
                                   out->baud > 0x7FFFFFFFu))
            return fail("invalid baud rate: " + out->Value("--baud"));
    }
    // Values holds --timeout only when the syntax has a timeoutHelp; otherwise the loop above has
    // rejected it and the sub-command's default stays.
    if (out->Has("--timeout")) {
        double s = 0;
        if (!ParseCliNumber(out->Value("--timeout"), &s) || s <= 0 || s > CLI_MAX_TIMEOUT_S)
            return fail("invalid time-out (seconds, above 0, at most " + CliSecondsText(CLI_MAX_TIMEOUT_S) +
                        "): " + out->Value("--timeout"));
        out->timeoutSeconds = s;
    }
    out->verbose = out->Has("--verbose");
    return CliParseResult::Ok;
}
