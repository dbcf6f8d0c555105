// The installed bash completion is the one written from the syntax tables, and bash, asked
// with it, completes exactly the options each sub-command accepts and the files that fit.
#include "cli/cli_commands.h"
#include "cli/cli_completion.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#endif

namespace {

std::string FileText(const std::string& path)
{
    // Binary mode keeps every byte as it is on disk, so the comparison is exact. A file that
    // cannot be opened reads as an empty string and fails the comparison instead of throwing.
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Inside single quotes bash expands nothing, and an empty word becomes '' and still counts as an
// argument. The word itself must hold no single quote, since that would end the quoting.
std::string Quote(const std::string& word) { return "'" + word + "'"; }

// Runs bash with the completion script on each line of words (the last word is the one being
// completed) from folder; the candidates of each line asked, in the order offered.
std::vector<std::vector<std::string>> CompleteInOrder(const std::vector<std::vector<std::string>>& lines,
                                                      const std::string& folder)
{
    TempFolder temp;
    const std::string script = (temp / "completion.bash").string();
    std::ofstream(script) << BashCompletionScript();
    std::string driver = "cd " + Quote(folder) + " || exit 1\nsource " + Quote(script) + "\n"
                                                                                         "ask() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); _halvex8k;"
                                                                                         " echo \"${COMPREPLY[*]}\"; }\n";
    for (const auto& words : lines) {
        driver += "ask halvex8k";
        for (const auto& w : words) driver += " " + Quote(w);
        driver += "\n";
    }
    const std::string driverPath = (temp / "driver.bash").string();
    std::ofstream(driverPath) << driver;
    std::vector<std::vector<std::string>> result;
    FILE* p = ::popen(("bash --norc --noprofile " + driverPath + " 2>/dev/null").c_str(), "r");
    if (!p) return result;
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> list;
        for (std::string w; words >> w;) list.push_back(w);
        result.push_back(list);
    }
    return result;
}

// The same as sets; every candidate is offered once.
std::vector<std::set<std::string>> Complete(const std::vector<std::vector<std::string>>& lines, const std::string& folder)
{
    std::vector<std::set<std::string>> result;
    for (const auto& list : CompleteInOrder(lines, folder)) {
        result.emplace_back(list.begin(), list.end());
        EXPECT_EQ(result.back().size(), list.size()) << "offered twice in: " << ::testing::PrintToString(list);
    }
    return result;
}

}  // namespace

TEST(CliCompletion, TheInstalledScriptIsWrittenFromTheSyntaxTables)
{
    // Any change in what BashCompletionScript writes fails here until the installed file is
    // written anew.
    EXPECT_EQ(BashCompletionScript(), FileText(HX_COMPLETION_FILE));
}

TEST(CliCompletion, EveryCompletedOptionIsAcceptedAndEveryAcceptedOneIsCompleted)
{
    const auto& table = CliCommandTable();
    std::vector<std::vector<std::string>> lines;
    for (const auto& c : table) {
        auto words = c.syntax.words;
        words.push_back("--");
        lines.push_back(words);
    }
    TempFolder here;
    const auto got = Complete(lines, here.str());
    ASSERT_EQ(got.size(), table.size());
    std::vector<CliCommandSyntax> all;
    all.reserve(table.size());
    for (const auto& c : table) all.push_back(c.syntax);
    for (size_t i = 0; i < table.size(); ++i) {
        const CliCommandSyntax& syntax = table[i].syntax;
        SCOPED_TRACE(syntax.Name());
        std::set<std::string> accepted;
        for (const auto& o : syntax.AllOptions()) accepted.insert(o.name);
        EXPECT_EQ(got[i], accepted);
        // Each completed option, given alone (with a value where it takes one), is not refused as
        // unknown or as another sub-command's.
        for (const std::string& option : got[i]) {
            std::vector<std::string> args = syntax.words;
            args.push_back(option);
            for (const auto& o : syntax.AllOptions())
                if (o.name == option && !o.valueName.empty()) args.push_back("1");
            CliArgs parsed;
            std::ostringstream out, err;
            ParseCliArgs(syntax, all, args, syntax.words.size(), &parsed, out, err);
            EXPECT_EQ(err.str().find("unknown option"), std::string::npos) << err.str();
            EXPECT_EQ(err.str().find("is not an option"), std::string::npos) << err.str();
        }
    }
}

TEST(CliCompletion, CommandWordsAndFilesThatFit)
{
    TempFolder here;
    for (const char* name : {"image.bin", "notes.txt", "RadarData_1.dat", "site.xml", "report.pdf"}) here.Write(name, "x");
    std::filesystem::create_directories(here / "sub");
    // A FIFO is an output --csv may write through, never a capture file to read.
    ASSERT_EQ(::mkfifo((here / "pipe.dat").string().c_str(), 0600), 0);
    const auto got = Complete(
        {
            {""},
            {"params", ""},
            {"flash", "--port", "p", "--partition", "0", ""},
            {"replay", ""},
            {"replay", "a.dat", "--csv", ""},
            {"params", "write", "--port", "p", "--in", ""},
            {"params", "read", "--out", ""},
            {"capture", "--out", ""},
            {"stream", "--port", "p", "--save", ""},
            {"thresholds", "suggest", "--empty", "RadarData_1.dat", ""},
            {"thresholds", "suggest", "--empty", "RadarData_1.dat", "--margin", "3", ""},
            {"thresholds", "suggest", "--empty", ""},
            {"thresholds", "suggest", "--empty", "a.dat", "--walk", ""},
            {"report", "--from-capture", ""},
            {"report", "--language", ""},
            {"stats", ""},
            {"report", "--port", "p", "--out", ""},
        },
        here.str());
    ASSERT_EQ(got.size(), 17u);
    std::set<std::string> firsts;
    for (const auto& c : CliCommandTable()) firsts.insert(c.syntax.words.front());
    firsts.insert({"--help", "--version"});
    EXPECT_EQ(got[0], firsts);
    EXPECT_EQ(got[1], (std::set<std::string>{"read", "write", "diff", "--help"}));
    EXPECT_EQ(got[2], (std::set<std::string>{"image.bin", "sub"})) << "images";
    EXPECT_EQ(got[3], (std::set<std::string>{"RadarData_1.dat", "sub"})) << "capture files";
    EXPECT_EQ(got[4], (std::set<std::string>{"image.bin", "notes.txt", "RadarData_1.dat", "site.xml", "report.pdf", "pipe.dat", "sub"}))
        << "--csv";
    EXPECT_EQ(got[5], (std::set<std::string>{"site.xml", "sub"})) << "--in";
    EXPECT_EQ(got[6], (std::set<std::string>{"site.xml", "sub"})) << "--out of params";
    EXPECT_EQ(got[7], (std::set<std::string>{"sub"})) << "--out of capture is a folder";
    EXPECT_EQ(got[8], (std::set<std::string>{"sub"})) << "--save";
    EXPECT_EQ(got[9], (std::set<std::string>{"RadarData_1.dat", "sub"})) << "an option of several values goes on taking them";
    EXPECT_TRUE(got[10].count("--walk") && !got[10].count("sub")) << "until another option comes";
    const std::set<std::string> captures = {"RadarData_1.dat", "sub"};
    EXPECT_EQ(got[11], captures) << "--empty";
    EXPECT_EQ(got[12], captures) << "--walk";
    EXPECT_EQ(got[13], captures) << "--from-capture";
    EXPECT_EQ(got[14], (std::set<std::string>{"en", "zh"})) << "--language";
    EXPECT_EQ(got[15], captures) << "stats";
    EXPECT_EQ(got[16], (std::set<std::string>{"report.pdf", "sub"})) << "--out of report: a PDF or a folder";
}

#ifndef _WIN32
// --port offers the stable names first, then the other devices, then the pseudo-terminals by
// number (12 more of them open, so that one-digit and two-digit numbers are both there).
TEST(CliCompletion, PortsComeStableFirstThenPtysByNumber)
{
    std::vector<int> masters;
    for (int i = 0; i < 12; ++i) {
        const int m = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m, 0);
        ASSERT_EQ(::grantpt(m), 0);
        ASSERT_EQ(::unlockpt(m), 0);
        masters.push_back(m);
    }
    TempFolder here;
    const auto got = CompleteInOrder({{"params", "read", "--port", ""}, {"params", "read", "--port", "/dev/pts/1"}},
                                     here.str());
    for (int m : masters) ::close(m);
    ASSERT_EQ(got.size(), 2u);
    const auto pts = [](const std::vector<std::string>& list) {
        std::vector<long> numbers;
        size_t kind = 0;  // 0 stable, 1 other devices, 2 ptys: never going back
        for (const std::string& p : list) {
            const size_t k = p.rfind("/dev/serial/by-id/", 0) == 0 ? 0 : p.rfind("/dev/pts/", 0) == 0 ? 2
                                                                                                      : 1;
            EXPECT_GE(k, kind) << p << " after a later kind";
            kind = k;
            if (k == 2) numbers.push_back(std::stol(p.substr(9)));
        }
        return numbers;
    };
    const std::vector<long> all = pts(got[0]);
    EXPECT_GE(all.size(), 12u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << ::testing::PrintToString(got[0]);
    EXPECT_EQ(std::set<long>(all.begin(), all.end()).size(), all.size()) << "each once";
    const std::vector<long> ones = pts(got[1]);
    EXPECT_TRUE(std::is_sorted(ones.begin(), ones.end())) << ::testing::PrintToString(got[1]);
    for (long n : ones) EXPECT_EQ(std::to_string(n).rfind('1', 0), 0u) << n;
}
#endif
