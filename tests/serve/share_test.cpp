// "Share..." on the realtime page: the page's own stream served with a token (the port is not
// opened again), the address shown, sharing ended by its window and by hiding the page.
#include "tests/realtime/realtime_page_fixture.h"

#include "realtime/share_button.h"
#include "serve/live_share.h"

#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTcpSocket>
#include <QWebSocket>

namespace {

using namespace realtime_page_test;

// A GET against a server on this thread: the events keep moving while the answer comes.
struct Answer {
    int status = 0;
    std::string body;
};
Answer Get(int port, const std::string& target)
{
    QTcpSocket s;
    std::string all;
    bool done = false;
    QObject::connect(&s, &QTcpSocket::connected, [&] {
        s.write(QByteArray::fromStdString("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n"));
    });
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { all += s.readAll().toStdString(); });
    QObject::connect(&s, &QTcpSocket::disconnected, [&] { done = true; });
    QObject::connect(&s, &QTcpSocket::errorOccurred, [&] { done = true; });
    s.connectToHost("127.0.0.1", static_cast<quint16>(port));
    for (int i = 0; i < 1500 && !done; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    Answer a;
    if (all.rfind("HTTP/1.1 ", 0) == 0) a.status = std::stoi(all.substr(9, 3));
    const size_t split = all.find("\r\n\r\n");
    if (split != std::string::npos) a.body = all.substr(split + 4);
    return a;
}

class ShareTest : public RealtimePageTest {
protected:
    CShareLiveView* Share() { return Page().findChild<CShareLiveView*>("shareLiveView"); }
};

TEST_F(ShareTest, ServesThePagesOwnStreamWithItsTokenAndNeverOpensThePortAgain)
{
    Connect();
    CObjectInfoDlg& page = Page();
    CShareLiveView* share = Share();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->Button()->text(), "Share...");
    page.show();  // as the window shows its page: the stream starts
    // Placed in the row of the range chart's small buttons, clear of every other control.
    ASSERT_TRUE(PumpUntil([&] { return share->Button()->isVisible() && !share->Button()->geometry().isEmpty(); }));
    for (const QWidget* w : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != share->Button() && w->isVisible() && !qobject_cast<const QDialog*>(w)) {
            EXPECT_FALSE(w->geometry().intersects(share->Button()->geometry())) << w->objectName().toStdString();
        }
    ASSERT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= 2; }));
    const size_t commandsBefore = Commands().size();

    share->Button()->click();
    ASSERT_TRUE(share->Sharing());
    ASSERT_NE(share->Window(), nullptr);
    EXPECT_TRUE(share->Window()->isVisible());
    const int port = share->Share()->Port();
    const std::string token = share->Share()->Token();
    EXPECT_EQ(token.size(), 32u);
    const std::string address = share->AddressEdit()->text().toStdString();
    EXPECT_NE(address.find(":" + std::to_string(port) + "/?token=" + token), std::string::npos) << address;
    EXPECT_TRUE(share->AddressEdit()->isReadOnly());
    QDir().mkpath(HX_SCREENSHOT_DIR);
    EXPECT_TRUE(share->Window()->grab().save(HX_SCREENSHOT_DIR "/share_window.png"));
    EXPECT_TRUE(page.grab().save(HX_SCREENSHOT_DIR "/share_button_page.png"));

    EXPECT_EQ(Get(port, "/api/modules").status, 401) << "every address: the token is needed";
    const Answer list = Get(port, "/api/modules?token=" + token);
    ASSERT_EQ(list.status, 200);
    const QJsonObject m = QJsonDocument::fromJson(QByteArray::fromStdString(list.body)).array()[0].toObject();
    EXPECT_EQ(m["serial"].toString(), "HX8K-000123");
    EXPECT_EQ(m["version"].toString(), "v1.2.0");
    EXPECT_EQ(m["link"].toString(), "connected");

    QWebSocket client;
    std::vector<QJsonObject> messages;
    QObject::connect(&client, &QWebSocket::textMessageReceived,
                     [&](const QString& t) { messages.push_back(QJsonDocument::fromJson(t.toUtf8()).object()); });
    client.open(QUrl(QString::fromStdString("ws://127.0.0.1:" + std::to_string(port) + "/live?token=" + token)));
    ASSERT_TRUE(PumpUntil([&] {
        int records = 0;
        for (const QJsonObject& o : messages) records += o.contains("t");
        return records >= 3;
    }));
    ASSERT_TRUE(messages.front().contains("thresholds"));
    const RadarOperatorConfig& applied = page.AppliedRecord();
    const QJsonObject thresholds = messages.front()["thresholds"].toObject();
    for (int g : {0, 15}) {
        EXPECT_NEAR(thresholds["moving"].toArray()[g].toDouble(), applied.TriggerGateThreshold[g], 0.005);
        EXPECT_NEAR(thresholds["motionless"].toArray()[g].toDouble(), applied.MotionlessHoldGateThreshold[g], 0.005);
    }
    // The share took the page's records: the module was asked nothing more.
    EXPECT_EQ(Commands().size(), commandsBefore);

    // Its window's "Stop sharing" ends it; the page streams on.
    share->Window()->close();
    PumpUntil([&] { return !share->Sharing(); });
    EXPECT_FALSE(share->Sharing());
    EXPECT_EQ(Get(port, "/api/modules?token=" + token).status, 0) << "nothing listens any more";
    const uint64_t decoded = page.RecordsDecoded();
    EXPECT_TRUE(PumpUntil([&] { return page.RecordsDecoded() > decoded; }));
}

TEST_F(ShareTest, HidingThePageStopsSharingAndAStoppedPageCannotShare)
{
    Connect();
    CObjectInfoDlg& page = Page();
    CShareLiveView* share = Share();
    ASSERT_NE(share, nullptr);
    // Not streaming: a note, no server.
    share->Button()->click();
    EXPECT_FALSE(share->Sharing());
    ASSERT_EQ(m_ui.Calls().size(), 1u);
    EXPECT_EQ(m_ui.Calls()[0].text, "Connect the module and start the realtime view first.");

    page.show();  // as the window shows its page: the stream starts
    ASSERT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= 1; }));
    share->Button()->click();
    ASSERT_TRUE(share->Sharing());
    const int port = share->Share()->Port();
    page.hide();
    Pump();
    EXPECT_FALSE(share->Sharing());
    EXPECT_EQ(share->Window(), nullptr);
    EXPECT_EQ(Get(port, "/").status, 0);
}

}  // namespace
