#include "provision/done_hook.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

TEST(DoneHook, WordsAreSplitAsAShellSplitsThemWithoutExpandingAnything)
{
    const struct {
        const char* text;
        std::vector<std::string> words;  // empty: refused
    } cases[] = {
        {"print-label --copies 2", {"print-label", "--copies", "2"}},
        {"  a\tb  ", {"a", "b"}},
        {"upload 'my file.json' \"x y\"", {"upload", "my file.json", "x y"}},
        {R"(a "q\"uote\\" 'it''s')", {"a", "q\"uote\\", "its"}},
        {R"(a\ b c\'d)", {"a b", "c'd"}},
        {"a '' b", {"a", "", "b"}},
        // No shell: these are plain words.
        {"mes $HOME `id` ; rm -rf / | x > y *", {"mes", "$HOME", "`id`", ";", "rm", "-rf", "/", "|", "x", ">", "y", "*"}},
        {"a 'open", {}},
        {"a \"open", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_EQ(SplitHookCommand(c.text, &words, &error), !c.words.empty()) << c.text;
        if (!c.words.empty()) {
            EXPECT_EQ(words, c.words) << c.text;
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(DoneHook, TheCommandGetsTheTextOnStdinAndItsEndIsReported)
{
    TempFolder t;
    const std::string got = t / "got.json";
    const struct {
        std::vector<std::string> words;
        int exitCode;
        const char* error;  // "" none
    } cases[] = {
        {{"cp", "/dev/stdin", got}, 0, ""},
        {{"false"}, 1, "false exited 1"},
        {{"/no/such/program"}, -1, "cannot start /no/such/program"},
        {{"sleep", "30"}, -1, "did not end within 1 s"},
    };
    for (const auto& c : cases) {
        const DoneHookResult r = RunDoneHook(c.words, "{\"serial\":\"HX-1\"}\n", 1000);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.words[0];
        // A command stopped at its bound took at least the bound.
        if (c.words[0] == "sleep") {
            EXPECT_GE(r.elapsedMs, 1000) << r.elapsedMs;
        }
        if (*c.error) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << c.words[0] << ": " << r.error;
        } else {
            EXPECT_EQ(r.error, "");
        }
    }
    EXPECT_EQ(ReadText(got), "{\"serial\":\"HX-1\"}\n");
}
