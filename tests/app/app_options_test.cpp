#include "app/app_options.h"

#include <gtest/gtest.h>

TEST(AppOptions, ParsesTheThreeOptionsAndRejectsTheRest)
{
    struct Case {
        // The folder may follow --home as the next argument or after an equals sign; a missing or
        // empty value is an error, as are misspelt options and loose words.
        std::vector<std::string> args;
        bool ok;
        bool simulator, connect, homeGiven;
        std::string home;
    } cases[] = {
        {{}, true, false, false, false, ""},
        {{"--simulator", "--connect"}, true, true, true, false, ""},
        {{"--home", "/tmp/x y"}, true, false, false, true, "/tmp/x y"},
        {{"--home=/data"}, true, false, false, true, "/data"},
        {{"--simulator", "--home", "h", "--connect"}, true, true, true, true, "h"},
        {{"--home"}, false, false, false, false, ""},
        {{"--home="}, false, false, false, false, ""},
        {{"--conect"}, false, false, false, false, ""},
        {{"extra"}, false, false, false, false, ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        AppOptions o;
        // The preset also tests success: an empty argument list expects simulator false, so the
        // parser has to replace the old value and not just switch flags on.
        o.simulator = true;  // left alone on failure
        std::string error;
        ASSERT_EQ(ParseAppOptions(c.args, &o, &error), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(o.simulator);
            continue;
        }
        EXPECT_EQ(o.simulator, c.simulator);
        EXPECT_EQ(o.connect, c.connect);
        EXPECT_EQ(o.homeGiven, c.homeGiven);
        EXPECT_EQ(o.home, c.home);
    }
}

TEST(AppOptions, HelpAndVersionAreFoundAmongToolkitOptions)
{
    struct Case {
        std::vector<const char*> args;
        AppInfoRequest expected;
    } cases[] = {
        {{"tool"}, AppInfoRequest::None},
        {{"tool", "--simulator", "--help"}, AppInfoRequest::Help},
        {{"tool", "-platform", "offscreen", "-h"}, AppInfoRequest::Help},
        {{"tool", "--version", "--help"}, AppInfoRequest::Version},
        {{"tool", "--home", "x"}, AppInfoRequest::None},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        EXPECT_EQ(FindAppInfoRequest(static_cast<int>(argv.size()), argv.data()), c.expected) << c.args.back();
    }
    EXPECT_NE(AppInfoText(AppInfoRequest::Help).find("--port PATH"), std::string::npos);
    EXPECT_EQ(AppInfoText(AppInfoRequest::Version), std::string("QMX_Halvex8K_Tool ") + HX_PROJECT_VERSION + "\n");
}

#if !defined(_WIN32) && !defined(__APPLE__)
TEST(AppOptions, AMissingDisplayIsToldForThePlatformsThatNeedOne)
{
    struct Case {
        const char* platformEnv;
        const char* platformArg;
        const char* display;
        const char* wayland;
        bool missing;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, true},
        {nullptr, nullptr, ":0", nullptr, false},
        {nullptr, nullptr, nullptr, "wayland-0", false},
        {"xcb", nullptr, nullptr, "wayland-0", true},
        {"wayland", nullptr, ":0", nullptr, true},
        {"offscreen", nullptr, nullptr, nullptr, false},
        {nullptr, "offscreen", nullptr, nullptr, false},
        {"offscreen", "xcb", nullptr, nullptr, true},
        {nullptr, nullptr, "", nullptr, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        std::vector<char*> argv{const_cast<char*>("tool")};
        if (c.platformArg) {
            argv.push_back(const_cast<char*>("-platform"));
            argv.push_back(const_cast<char*>(c.platformArg));
        }
        auto env = [&](const char* name) -> const char* {
            const std::string n = name;
            if (n == "QT_QPA_PLATFORM") return c.platformEnv;
            if (n == "DISPLAY") return c.display;
            if (n == "WAYLAND_DISPLAY") return c.wayland;
            return nullptr;
        };
        const std::string reason = MissingDisplayReason(static_cast<int>(argv.size()), argv.data(), env);
        EXPECT_EQ(!reason.empty(), c.missing) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos);
    }
}
#endif
