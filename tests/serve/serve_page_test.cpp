// The live page in headless Chromium, served by `halvex8k serve` on simulated modules: it
// shows the modules' range and state as they change, a lost link, refuses without the token
// off loopback; screenshots of one and four modules (build/tests/serve/screenshots).
#include "headless_chromium.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <set>

namespace {

using namespace hxserve;

class ServePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!browser.Start(&why)) FAIL() << why;
        QDir().mkpath(HX_SCREENSHOT_DIR);
    }
    std::string Card(const std::string& serial) const { return "document.querySelector('[data-serial=\"" + serial + "\"]')"; }
    TempFolder folder;
    HeadlessChromium browser;
};

const std::map<std::string, int> kStateNumbers = {{"none", 0}, {"moving", 1}, {"motionless", 2}, {"both", 3}};

TEST_F(ServePage, ShowsTheModulesRangeAndStateAsTheyChange)
{
    SimModule sim(folder.path(), "PG-1");
    ServeProcess tool({"--port", sim.Port(), "--name", "Lobby", "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    const std::string page = browser.Open("http://127.0.0.1:" + std::to_string(tool.Port()) + "/", 900, 820);
    const std::string card = Card("PG-1");
    ASSERT_TRUE(WaitFor([&] { return browser.Text(page, card + ".dataset.link") == "connected"; }, 20s)) << tool.Err();
    EXPECT_EQ(browser.Text(page, card + ".querySelector('.name').textContent"), "Lobby");
    EXPECT_EQ(browser.Text(page, card + ".querySelector('.version').textContent"), "v1.2.0");
    EXPECT_EQ(browser.Text(page, card + ".querySelector('.link').textContent"), "Connected");
    // The person walks: the range shown changes, and each one shown is one the module sent.
    std::set<std::string> shown;
    ASSERT_TRUE(WaitFor([&] {
        const std::string range = browser.Text(page, card + ".querySelector('.range').dataset.range");
        const std::string state = browser.Text(page, card + ".querySelector('.state').dataset.state");
        if (range.empty() || state.empty()) return false;
        EXPECT_TRUE(sim.SentRange(static_cast<uint16_t>(std::lround(std::stod(range) * 100)))) << range;
        EXPECT_TRUE(kStateNumbers.count(state) && sim.SentState(kStateNumbers.at(state))) << state;
        shown.insert(range);
        return shown.size() >= 3;
    },
                        30s))
        << shown.size();
    const std::string big = browser.Text(page, card + ".querySelector('.range').textContent");
    EXPECT_EQ(big.substr(big.size() - 2), " m") << big;
    // Large type: well above the page's own text.
    const auto px = [&](const std::string& element) {
        return browser.Eval(page, "parseFloat(getComputedStyle(" + element + ").fontSize)").toDouble();
    };
    EXPECT_GE(px(card + ".querySelector('.range')"), 1.6 * px("document.body"));
    EXPECT_GE(px(card + ".querySelector('.state')"), 1.6 * px("document.body"));
    EXPECT_TRUE(browser.Screenshot(page, HX_SCREENSHOT_DIR "/serve_one_module.png"));
    EXPECT_EQ(tool.Stop(), 130);
}

TEST_F(ServePage, ShowsALostLinkAndItsReturn)
{
    SimModule sim(folder.path(), "PG-LOST");
    ServeProcess tool({"--port", sim.Port(), "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    const std::string page = browser.Open("http://127.0.0.1:" + std::to_string(tool.Port()) + "/?lang=zh", 900, 820);
    const std::string card = Card("PG-LOST");
    ASSERT_TRUE(WaitFor([&] { return browser.Text(page, card + ".dataset.link") == "connected"; }, 20s)) << tool.Err();
    sim.Drop();
    ASSERT_TRUE(WaitFor([&] { return browser.Text(page, card + ".dataset.link") == "lost"; }, 20s));
    EXPECT_EQ(browser.Text(page, card + ".querySelector('.link').textContent"), "连接断开");
    EXPECT_TRUE(browser.Screenshot(page, HX_SCREENSHOT_DIR "/serve_lost_link_zh.png"));
    sim.Start();
    EXPECT_TRUE(WaitFor([&] { return browser.Text(page, card + ".dataset.link") == "connected"; }, 20s));
    EXPECT_EQ(tool.Stop(), 130);
}

TEST_F(ServePage, SpeaksTheSettingsLanguage)
{
    SimModule sim(folder.path(), "PG-ZH");
    ServeProcess tool({"--port", sim.Port(), "--listen", "127.0.0.1:0"}, {}, "CHS");
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    const std::string page = browser.Open("http://127.0.0.1:" + std::to_string(tool.Port()) + "/", 900, 820);
    const std::string card = Card("PG-ZH");
    ASSERT_TRUE(WaitFor([&] { return browser.Text(page, card + ".dataset.link") == "connected"; }, 20s)) << tool.Err();
    EXPECT_EQ(browser.Text(page, "document.documentElement.lang"), "zh-CN");
    EXPECT_EQ(browser.Text(page, card + ".querySelector('.state-label').textContent"), "目标状态");
    EXPECT_EQ(browser.Text(page, card + ".querySelector('.link').textContent"), "已连接");
    // The address can still ask for English.
    browser.Navigate(page, "http://127.0.0.1:" + std::to_string(tool.Port()) + "/?lang=en");
    EXPECT_TRUE(WaitFor([&] { return browser.Text(page, card + ".querySelector('.state-label').textContent") == "Target state"; }));
    EXPECT_EQ(tool.Stop(), 130);
}

TEST_F(ServePage, OffLoopbackThePageNeedsItsToken)
{
    SimModule sim(folder.path(), "PG-TOK");
    ServeProcess tool({"--port", sim.Port(), "--listen", "0.0.0.0:0"});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    const std::string base = "http://127.0.0.1:" + std::to_string(tool.Port()) + "/";
    const std::string page = browser.Open(base, 900, 600);
    ASSERT_TRUE(WaitFor([&] { return browser.Text(page, "document.body ? document.body.innerText : ''").find("token") != std::string::npos; }));
    EXPECT_FALSE(browser.Eval(page, "!!" + Card("PG-TOK")).toBool());
    browser.Navigate(page, base + "?token=" + tool.Token());
    EXPECT_TRUE(WaitFor([&] { return browser.Text(page, Card("PG-TOK") + ".dataset.link") == "connected"; }, 20s));
    EXPECT_TRUE(WaitFor([&] { return browser.Eval(page, "window.hxPage.server").toString() == "live"; }));
    EXPECT_EQ(tool.Stop(), 130);
}

TEST_F(ServePage, FourModulesSideBySide)
{
    std::vector<std::unique_ptr<SimModule>> sims;
    std::vector<std::string> args = {"--listen", "127.0.0.1:0"};
    const char* names[] = {"Lobby", "Meeting room", "Corridor", "Store"};
    for (int i = 0; i < 4; ++i) {
        sims.push_back(std::make_unique<SimModule>(folder.path(), "PG-4" + std::to_string(i)));
        args.insert(args.end(), {"--port", sims.back()->Port(), "--name", names[i]});
    }
    ServeProcess tool(args);
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    const std::string page = browser.Open("http://127.0.0.1:" + std::to_string(tool.Port()) + "/", 1760, 1000);
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < 4; ++i)
            if (browser.Text(page, Card("PG-4" + std::to_string(i)) + ".querySelector('.range').dataset.range").empty())
                return false;
        return true;
    },
                        30s))
        << tool.Err();
    // Someone in at least one room, and a little range history, for the picture.
    WaitFor([&] {
        for (int i = 0; i < 4; ++i)
            if (browser.Text(page, Card("PG-4" + std::to_string(i)) + ".querySelector('.state').dataset.state") != "none")
                return true;
        return false;
    },
            20s);
    WaitFor([] { return false; }, 2000ms);
    // Side by side: the four cards share one row, in the order of --port (once the page has
    // the module list, whichever module spoke first).
    const auto at = [&](int i, const char* edge) {
        return browser.Eval(page, Card("PG-4" + std::to_string(i)) + ".getBoundingClientRect()." + edge).toDouble();
    };
    EXPECT_TRUE(WaitFor([&] { return at(0, "left") < at(1, "left") && at(1, "left") < at(2, "left") && at(2, "left") < at(3, "left"); }))
        << browser.Text(page, "Array.from(document.querySelectorAll('.module')).map(n => n.dataset.serial).join(' ')");
    EXPECT_EQ(at(0, "top"), at(3, "top"));
    EXPECT_TRUE(browser.Screenshot(page, HX_SCREENSHOT_DIR "/serve_four_modules.png"));
    EXPECT_EQ(tool.Stop(), 130);
}

}  // namespace
