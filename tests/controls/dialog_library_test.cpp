#include "controls/delay_post_msg.h"
#include "controls/dialog_library.h"
#include "controls/private_messages.h"
#include "controls/ui_seam.h"
#include "resources/string_table.h"
#include "resources/ui_language.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Collects the window messages it receives.
class Receiver : public QWidget {
public:
    // The Qt event type is kept beside the message number so that a test can check which kind of
    // event carried the message.
    struct Got {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
        int type;
    };
    std::vector<Got> got;

protected:
    bool event(QEvent* e) override
    {
        // A null result hands the event to QWidget, which still needs its own show, paint and
        // focus events.
        if (const CWindowMessageEvent* m = CWindowMessageEvent::From(e)) {
            got.push_back({m->Message(), m->WParam(), m->LParam(), static_cast<int>(e->type())});
            return true;
        }
        return QWidget::event(e);
    }
};

TEST(PrivateMessages, PostedAndSentWithTheirValues)
{
    Receiver r;
    EXPECT_TRUE(PostWindowMessage(&r, HX_WM_PRIVATE_1280, 7, -3));
    EXPECT_TRUE(PostWindowMessage(&r, HX_WM_PRIVATE_1282, 0, 0));
    EXPECT_TRUE(PostWindowMessage(&r, 0x0400, 1, 2));
    EXPECT_TRUE(r.got.empty()) << "posted messages wait for the event loop";
    // Delivers the three posted messages before the direct send below. With the two calls swapped,
    // 1281 would arrive first and every index checked below would shift.
    QCoreApplication::sendPostedEvents(&r);
    EXPECT_TRUE(SendWindowMessage(&r, HX_WM_PRIVATE_1281, 100, 5));
    ASSERT_EQ(r.got.size(), 4u);
    EXPECT_EQ(r.got[0].message, 1280u);
    EXPECT_EQ(r.got[0].type, 1280) << "private messages are event types of their own";
    EXPECT_EQ(r.got[0].wParam, 7u);
    // A negative value shows that lParam keeps its sign on the way through the event.
    EXPECT_EQ(r.got[0].lParam, -3);
    EXPECT_EQ(r.got[1].message, 1282u);
    EXPECT_EQ(r.got[2].message, 0x0400u);
    EXPECT_EQ(r.got[3].message, 1281u);
    EXPECT_EQ(r.got[3].wParam, 100u);
    EXPECT_FALSE(PostWindowMessage(nullptr, HX_WM_PRIVATE_1280));
}

TEST(DelayPostMsg, PendingUntilDueThenPostedOnce)
{
    CDelayPostMsgEngine engine;
    uint64_t now = 5000;
    // The lambda captures now by reference, so assigning to now moves the engine's clock.
    engine.SetClockForTest([&now] { return now; });
    Receiver r;
    auto gone = std::make_unique<Receiver>();
    // Due at 5000 + 70 = 5070; the next message is due at 5200.
    EXPECT_TRUE(engine.DelayPostMsg(&r, HX_WM_CHAR, '.', 0, 70));
    EXPECT_TRUE(engine.DelayPostMsg(&r, HX_WM_PRIVATE_1280, 1, 0, 200));
    EXPECT_TRUE(engine.DelayPostMsg(gone.get(), HX_WM_CHAR, '.', 0, 10));
    EXPECT_FALSE(engine.DelayPostMsg(nullptr, HX_WM_CHAR, '.', 0, 10));
    EXPECT_TRUE(engine.HasDelayPostMsg(&r, HX_WM_CHAR, '.', 0));
    EXPECT_FALSE(engine.HasDelayPostMsg(&r, HX_WM_CHAR, ',', 0)) << "values take part in the match";
    // The dropped message was due at 5010, before the first step at 5069, so posting it there
    // would reach a destroyed widget.
    gone.reset();  // its message is dropped

    // The steps sit on either side of each due time: nothing arrives at 5069, the first message at
    // exactly 5070, the second at 5200. The step at 9000 shows that a posted message is not
    // repeated.
    struct Step {
        uint64_t at;
        size_t received;
        int pending;
    } const steps[] = {{5069, 0, 2}, {5070, 1, 1}, {5199, 1, 1}, {5200, 2, 0}, {9000, 2, 0}};
    for (const Step& s : steps) {
        now = s.at;
        engine.PostDue();
        // No event loop runs here, so whatever PostDue has queued is delivered by this call before
        // the counts are read.
        QCoreApplication::sendPostedEvents(&r);
        EXPECT_EQ(r.got.size(), s.received) << s.at;
        EXPECT_EQ(engine.PendingCount(), s.pending) << s.at;
    }
    EXPECT_EQ(r.got[0].message, HX_WM_CHAR);
    EXPECT_EQ(r.got[0].wParam, static_cast<uintptr_t>('.'));
    EXPECT_EQ(r.got[1].message, HX_WM_PRIVATE_1280);
    EXPECT_FALSE(engine.HasDelayPostMsg(&r, HX_WM_CHAR, '.', 0));
}

TEST(DialogLibrary, WaitingDialogShowsHidesAndOutlivesItsParent)
{
    auto parent = std::make_unique<QWidget>();
    parent->resize(400, 300);
    parent->show();
    QMX_DLG_HANDLE h = QMX_WaitingDlg_Create(parent.get());
    ASSERT_NE(QMX_WaitingDlg_Window(h), nullptr);
    EXPECT_EQ(QMX_WaitingDlg_Show(h, 0, 0, L"Loading Capture Data..."), 1);
    EXPECT_TRUE(QMX_WaitingDlg_Window(h)->isVisible());
    EXPECT_EQ(QMX_WaitingDlg_Window(h)->Text(), QStringLiteral("Loading Capture Data..."));
    EXPECT_EQ(QMX_WaitingDlg_Hide(h), 1);
    EXPECT_FALSE(QMX_WaitingDlg_Window(h)->isVisible());
    parent.reset();  // the parent takes the window along; the handle stays safe
    // With the window gone, the handle yields a null window, and Show and Hide return 0 where they
    // returned 1 before. The handle still has to be destroyed by its owner, and Destroy also takes
    // null.
    EXPECT_EQ(QMX_WaitingDlg_Window(h), nullptr);
    EXPECT_EQ(QMX_WaitingDlg_Show(h, 0, 0, L"x"), 0);
    EXPECT_EQ(QMX_WaitingDlg_Hide(h), 0);
    QMX_WaitingDlg_Destroy(h);
    QMX_WaitingDlg_Destroy(nullptr);
}

TEST(DialogLibrary, SelfClosingMessageBox)
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    QMX_DLG_HANDLE h = QMX_AutoDisappearMB_Create(&parent);
    EXPECT_EQ(QMX_AutoDisappearMB_Show(h, L"Data storage is enabled.\r\nok", L"Data Storage", HX_MB_ICONINFORMATION, 0), 1);
    CAutoDisappearMB* mb = QMX_AutoDisappearMB_Window(h);
    ASSERT_NE(mb, nullptr);
    EXPECT_TRUE(mb->isVisible());
    // The line break passed as "\r\n" reads back as a single "\n".
    EXPECT_EQ(mb->Text(), QStringLiteral("Data storage is enabled.\nok"));
    EXPECT_EQ(mb->Caption(), QStringLiteral("Data Storage"));
    EXPECT_EQ(mb->Style(), static_cast<uint32_t>(HX_MB_ICONINFORMATION));
    EXPECT_TRUE(mb->IsCountingDown());
    // Ends the countdown by hand, so the test does not depend on a timer.
    mb->Expire();
    EXPECT_FALSE(mb->isVisible());
    EXPECT_FALSE(mb->IsCountingDown());
    QMX_AutoDisappearMB_Destroy(h);
    EXPECT_EQ(QMX_AutoDisappearMB_Show(nullptr, L"x", L"y", 0, 0), 0);
}

// The storage notice, as long as the capture page shows it, fits whole in its label, and the
// button speaks the interface language.
TEST(DialogLibrary, SelfClosingMessageShowsItsLastSentenceAndATranslatedButton)
{
    const std::vector<std::string> saved = GetProcessPreferredUILanguages();
    for (const char* language : {"en-US", "zh-cn"}) {
        SCOPED_TRACE(language);
        SetProcessPreferredUILanguages({language});
        QWidget parent;
        parent.resize(400, 300);
        parent.show();
        CAutoDisappearMB mb(&parent);
        // Shown before with a short text: the box must grow for the long one.
        mb.ShowMessage(QStringLiteral("Short."), QString(), HX_MB_ICONINFORMATION, 0);
        QApplication::processEvents();
        const QString text = QString::asprintf(LoadStringUtf8(strid::kDataStorageIsEnabledThe), "1,234,567");
        mb.ShowMessage(text, QString::fromUtf8(LoadStringUtf8(strid::kDataStorage)), HX_MB_ICONINFORMATION, 0);
        QApplication::processEvents();
        auto* label = mb.findChildren<QLabel*>().back();
        ASSERT_EQ(label->text(), text);
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_GE(mb.height(), label->geometry().bottom());
        auto* ok = mb.findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QString::fromUtf8(LoadStringUtf8(strid::kOK)));
        mb.Expire();
    }
    SetProcessPreferredUILanguages(saved);
    EXPECT_EQ(QString::fromUtf8(LoadStringUtf8(strid::kOK)), QStringLiteral("OK"));
}

}  // namespace
