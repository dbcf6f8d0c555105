#include "app/app_options.h"

#include <gtest/gtest.h>

TEST(AppOptions, ParsesTheThreeOptionsAndRejectsTheRest)
{
    struct Case {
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
