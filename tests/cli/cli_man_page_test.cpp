// The manual pages against the syntax tables they describe: every sub-command of halvex8k has
// an entry, and each of its own options is named in that sub-command's entries; every option of
// halvex8k-sim has its entry. A new option without its line in the manual fails here.
#include "cli/cli_commands.h"
#include "sim/sim_options_cli.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path ManPage(const char* name) { return fs::path(HX_README_FILE).parent_path() / "packaging" / "man" / name; }

// The text of a roff line as it reads: font changes dropped, escaped dashes and backslashes
// as themselves, a one-font macro's argument alone.
std::string Plain(std::string line)
{
    for (const char* macro : {".B ", ".I ", ".BR ", ".BI ", ".IR "})
        if (line.rfind(macro, 0) == 0) line = line.substr(std::string(macro).size());
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            out += line[i];
            continue;
        }
        const char next = line[++i];
        if (next == 'f' && i + 1 < line.size()) ++i;  // \fB \fI \fR \fP
        else if (next == '-') out += '-';
        else if (next == 'e') out += '\\';
        else out += next;
    }
    return out;
}

// Each .TP entry: its tag (the line after .TP), and its tag and body together.
std::vector<std::pair<std::string, std::string>> Entries(const fs::path& page)
{
    std::ifstream in(page);
    EXPECT_TRUE(in) << page;
    std::vector<std::pair<std::string, std::string>> entries;
    bool tagNext = false;
    bool inBody = false;
    for (std::string line; std::getline(in, line);) {
        if (line == ".TP") {
            tagNext = true;
        } else if (line.rfind(".SH", 0) == 0 || line.rfind(".SS", 0) == 0 || line == ".PP") {
            tagNext = inBody = false;
        } else if (tagNext) {
            entries.push_back({Plain(line), Plain(line)});
            tagNext = false;
            inBody = true;
        } else if (inBody) {
            entries.back().second += " " + Plain(line);
        }
    }
    return entries;
}

// name stands as a word of its own in text ("--json", not the start of "--json-x").
bool NamesOption(const std::string& text, const std::string& name)
{
    auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool before = at == 0 || !part(text[at - 1]);
        const bool after = at + name.size() >= text.size() || !part(text[at + name.size()]);
        if (before && after) return true;
    }
    return false;
}

TEST(CliManPage, EverySubCommandHasAnEntryNamingEachOfItsOptions)
{
    const auto entries = Entries(ManPage("halvex8k.1"));
    ASSERT_GT(entries.size(), 20u);
    // Shared options are described once, not under every sub-command.
    const std::set<std::string> shared = {"--port", "--baud", "--timeout", "--verbose", "--help"};
    for (const std::string& name : shared) {
        bool described = false;
        for (const auto& [tag, text] : entries) described = described || tag.rfind(name, 0) == 0;
        EXPECT_TRUE(described) << name;
    }
    for (const CliCommand& command : CliCommandTable()) {
        const std::string name = command.syntax.Name();
        SCOPED_TRACE(name);
        std::string text;  // of every entry whose tag starts with the sub-command's words
        for (const auto& [tag, body] : entries)
            if (tag == name || tag.rfind(name + " ", 0) == 0) text += body + "\n";
        if (text.empty()) {
            ADD_FAILURE() << "no entry for " << name;
            continue;
        }
        for (const CliOption& option : command.syntax.AllOptions()) {
            if (!shared.count(option.name)) {
                EXPECT_TRUE(NamesOption(text, option.name)) << option.name;
            }
        }
    }
}

TEST(CliManPage, EverySimulatorOptionHasAnEntry)
{
    std::set<std::string> tagged;
    for (const auto& [tag, body] : Entries(ManPage("halvex8k-sim.1"))) {
        std::istringstream words(tag);
        for (std::string word; words >> word;) {
            if (word.back() == ',') word.pop_back();
            if (word.rfind("--", 0) == 0) tagged.insert(word);
        }
    }
    std::istringstream usage(hxsim::SimCommandLineUsage());
    int options = 0;
    for (std::string line; std::getline(usage, line);) {
        std::istringstream words(line);
        // "  --refuse-saturation-prepare, --refuse-saturation-start": every name the line starts with.
        for (std::string word; words >> word && word.rfind("--", 0) == 0;) {
            const bool more = word.back() == ',';
            if (more) word.pop_back();
            ++options;
            EXPECT_TRUE(tagged.count(word)) << word;
            if (!more) break;
        }
    }
    EXPECT_GT(options, 30);
    EXPECT_TRUE(tagged.count("--help"));
}

}  // namespace
