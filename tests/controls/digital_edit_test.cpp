#include "controls/delay_post_msg.h"
#include "controls/digital_edit.h"
#include "edit_test_support.h"

#include <QClipboard>
#include <QImage>
#include <QGuiApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A page with two numeric edits and a button; records every change notification with the
// text the edit held when it was sent.
struct EditPage {
    // Members are destroyed in reverse order of declaration, so this list has to stay above
    // window: a notification sent while the window is torn down still finds a live vector.
    std::vector<QString> notified;  // outlives the window: closing it may finish a field
    QWidget window;
    CDigitalEdit* first;
    CDigitalEdit* second;
    QPushButton* button;

    EditPage()
    {
        auto* layout = new QVBoxLayout(&window);
        // Creation order gives the tab chain: first, second, button, then first again. The test of
        // Enter and Tab depends on it.
        first = new CDigitalEdit(&window);
        first->setObjectName(QStringLiteral("2002"));
        second = new CDigitalEdit(&window);
        second->setObjectName(QStringLiteral("2003"));
        layout->addWidget(first);
        layout->addWidget(second);
        button = new QPushButton(QStringLiteral("Set"), &window);
        layout->addWidget(button);
        // Only the first edit is recorded. Its text is read while the signal is running, so an
        // entry shows whether a correction was made before or after the notification.
        QObject::connect(first, &CXEdit::enChange, [this](CXEdit* e) { notified.push_back(e->text()); });
        window.resize(300, 120);
    }
};

// Returns a copy of the entry. An edit that has no balloon and a balloon without this id both give
// nullopt.
std::optional<BalloonEntry> BalloonOf(const CXEdit* edit, int id)
{
    if (!edit->Balloon()) return std::nullopt;
    for (const BalloonEntry& e : edit->Balloon()->Entries())
        if (e.id == id) return e;
    return std::nullopt;
}

struct TypingCase {
    const char* name;
    EditValueType type;
    std::optional<double> min, max;
    const char* initial;
    int cursor;  // -1: end
    const char* typed;
    const char* afterTyping;
    const char* afterLeaving;
    std::vector<const char*> notifications;  // texts at each notification
    int balloonId;  // 0: no balloon
    const char* balloonTitle;
    const char* balloonText;
};

TEST(DigitalEdit, TypingLeavingAndNotifying)
{
    const TypingCase cases[] = {
        {"above maximum is corrected once", EDIT_VALUE_DOUBLE, 0.0, 12.0, "", -1, "13", "13", "12", {"12"}, 14, "Data Invalid", "MaxValue Must <= 12"},
        {"below minimum is corrected", EDIT_VALUE_DOUBLE, 0.0, 12.0, "", -1, "-1", "-1", "0", {"0"}, 13, "Data Invalid", "MinValue Must >= 0"},
        {"within limits notifies its text", EDIT_VALUE_DOUBLE, 0.0, 96.32, "", -1, "7.25", "7.25", "7.25", {"7.25"}, 0, "", ""},
        {"second point refused", EDIT_VALUE_DOUBLE, 0.0, 12.0, "1.5", -1, ".", "1.5", "1.5", {}, 1, "Input Error", "Invalid character '.'"},
        {"minus in unsigned refused", EDIT_VALUE_UINT32, std::nullopt, std::nullopt, "", -1, "-", "", "", {}, 1, "Input Error", "Invalid character '-'"},
        {"minus after the start refused", EDIT_VALUE_INT32, std::nullopt, std::nullopt, "12", 1, "-", "12", "12", {}, 1, "Input Error", "'-' can only the first character"},
        {"minus at the start accepted", EDIT_VALUE_INT32, std::nullopt, std::nullopt, "12", 0, "-", "-12", "-12", {"-12"}, 0, "", ""},
        {"letter dropped, digits kept", EDIT_VALUE_INT32, std::nullopt, std::nullopt, "", -1, "4a2", "42", "42", {"42"}, 1, "Input Error", "Invalid character 'a'"},
        {"point in an integer edit", EDIT_VALUE_UINT32, std::nullopt, std::nullopt, "", -1, "3.", "3", "3", {"3"}, 1, "Input Error", "Invalid character '.'"},
        {"leaving without typing is silent", EDIT_VALUE_DOUBLE, 0.0, 12.0, "50", -1, "", "50", "50", {}, 0, "", ""},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditPage page;
        CDigitalEdit* e = page.first;
        e->SetValueType(c.type);
        if (c.min) e->SetMustMinValue(*c.min, 1e-16);
        if (c.max) e->SetMustMaxValue(*c.max, 1e-16);
        e->setText(QString::fromUtf8(c.initial));  // from the program: never a notification
        e->setCursorPosition(c.cursor < 0 ? static_cast<int>(e->text().size()) : c.cursor);
        TypeText(e, QString::fromUtf8(c.typed));
        EXPECT_EQ(e->text().toStdString(), c.afterTyping);
        EXPECT_TRUE(page.notified.empty()) << "typing alone must not notify";
        LoseFocus(e);
        EXPECT_EQ(e->text().toStdString(), c.afterLeaving);
        std::vector<std::string> got;
        for (const QString& t : page.notified) got.push_back(t.toStdString());
        std::vector<std::string> want(c.notifications.begin(), c.notifications.end());
        EXPECT_EQ(got, want);
        const auto balloon = BalloonOf(e, c.balloonId);
        if (c.balloonId == 0) {
            EXPECT_TRUE(!e->Balloon() || e->Balloon()->Entries().empty());
        } else {
            ASSERT_TRUE(balloon.has_value());
            EXPECT_EQ(balloon->title.toStdString(), c.balloonTitle);
            EXPECT_EQ(balloon->text.toStdString(), c.balloonText);
            EXPECT_EQ(balloon->kind, 3);
        }
        // A second focus loss without a new change stays silent.
        LoseFocus(e);
        EXPECT_EQ(page.notified.size(), want.size());
    }
}

TEST(DigitalEdit, EnterAndTabFinishTheField)
{
    enum Next { kSecond,
                kButton };
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        Next next;
    } const cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, "\t", kSecond},
        {Qt::Key_Return, Qt::NoModifier, "\r", kSecond},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", kSecond},
        {Qt::Key_Return, Qt::ShiftModifier, "\r", kSecond},  // Enter always goes on
        {Qt::Key_Backtab, Qt::ShiftModifier, "", kButton},  // Shift+Tab goes back (wrapping)
        {Qt::Key_Tab, Qt::ShiftModifier, "\t", kButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << int(c.mods));
        EditPage page;
        page.first->SetValueType(EDIT_VALUE_UINT32);
        page.window.show();
        page.window.activateWindow();
        QCoreApplication::processEvents();
        page.first->setFocus();
        TypeText(page.first, QStringLiteral("25"));
        PressKey(page.first, c.key, QString::fromLatin1(c.text), c.mods);
        EXPECT_EQ(page.first->text(), QStringLiteral("25")) << "the key is not inserted";
        ASSERT_EQ(page.notified.size(), 1u);
        EXPECT_EQ(page.notified[0], QStringLiteral("25"));
        if (page.window.isActiveWindow()) {
            QWidget* const want = c.next == kSecond ? static_cast<QWidget*>(page.second) : page.button;
            EXPECT_EQ(QApplication::focusWidget(), want);
        }
        LoseFocus(page.first);
        EXPECT_EQ(page.notified.size(), 1u);
    }
}

// Here the characters come in through TypeChar without a key event, so this path has to move the
// focus by itself.
TEST(DigitalEdit, TabAndEnterAsCharactersOnlyMoveOn)
{
    EditPage page;
    page.first->SetValueType(EDIT_VALUE_INT32);
    page.window.show();
    page.window.activateWindow();
    QCoreApplication::processEvents();
    page.first->setFocus();
    page.first->TypeChar(U'4');
    for (char32_t ch : {U'\t', U'\r'}) {
        // The previous round moved the focus to the second edit, so it is brought back before the
        // next character.
        page.first->setFocus();
        page.first->TypeChar(ch);
        EXPECT_EQ(page.first->text(), QStringLiteral("4"));
        if (page.window.isActiveWindow()) {
            EXPECT_EQ(QApplication::focusWidget(), page.second);
        }
    }
    // In an active window the first move takes the focus from the edit and reports 4; the second
    // round changes nothing and adds no entry. In an inactive window no focus loss happens, so the
    // count stays 0.
    EXPECT_EQ(page.notified.size(), page.window.isActiveWindow() ? 1u : 0u) << "the focus change finished the field";
}

TEST(DigitalEdit, DeletionsCountAsChangesAndPastesAreFiltered)
{
    EditPage page;
    CDigitalEdit* e = page.first;
    e->SetValueType(EDIT_VALUE_DOUBLE);
    e->setText(QStringLiteral("123"));
    e->setCursorPosition(0);
    // Delete inserts no character, yet it must mark the field as changed; otherwise leaving it
    // would not report 23.
    PressKey(e, Qt::Key_Delete);
    EXPECT_EQ(e->text(), QStringLiteral("23"));
    LoseFocus(e);
    ASSERT_EQ(page.notified.size(), 1u);
    EXPECT_EQ(page.notified[0], QStringLiteral("23"));

    // A paste is refused as a whole: the 4 of "4x" is not kept, unlike typed input, where only the
    // bad letter is dropped.
    QGuiApplication::clipboard()->setText(QStringLiteral("4x"));
    e->paste();
    EXPECT_EQ(e->text(), QStringLiteral("23")) << "text that is not a number is not pasted";
    QGuiApplication::clipboard()->setText(QStringLiteral(".5"));
    // The cursor goes behind "23", so the pasted ".5" completes it to "23.5". The paste may begin
    // with a point.
    e->setCursorPosition(2);
    e->paste();
    EXPECT_EQ(e->text(), QStringLiteral("23.5"));
}

TEST(DigitalEdit, IdeographicFullStopBecomesAPointLater)
{
    uint64_t now = 1000;
    // The engine is shared by the whole process, so entries left from elsewhere are removed before
    // the test clock is installed; they would spoil the pending count.
    gDelayPostMsgEngine.Clear();
    gDelayPostMsgEngine.SetClockForTest([&now] { return now; });
    {
        // The page lives in an inner block, so the edit is destroyed while the test clock and the
        // variable it reads still exist.
        EditPage page;
        CDigitalEdit* e = page.first;
        e->SetValueType(EDIT_VALUE_DOUBLE);
        TypeText(e, QStringLiteral("1"));
        // The character itself is refused; a '.' is queued for the same edit in its place, due at
        // 1000 + 70 = 1070. A repeat finds that entry pending and adds none.
        TypeText(e, QString(QChar(0x3002)));
        TypeText(e, QString(QChar(0x3002)));  // key repeat: still one '.' pending
        EXPECT_EQ(e->text(), QStringLiteral("1"));
        EXPECT_TRUE(gDelayPostMsgEngine.HasDelayPostMsg(e, HX_WM_CHAR, U'.', 0));
        EXPECT_EQ(gDelayPostMsgEngine.PendingCount(), 1);
        EXPECT_FALSE(e->Balloon() && !e->Balloon()->Entries().empty()) << "the full stop is refused silently";

        // At 1069 the point is not yet due and the text stays "1"; one tick later, at 1070, it is
        // posted and arrives as a character.
        now += 69;
        gDelayPostMsgEngine.PostDue();
        QCoreApplication::sendPostedEvents(e);
        EXPECT_EQ(e->text(), QStringLiteral("1"));
        now += 1;
        gDelayPostMsgEngine.PostDue();
        QCoreApplication::sendPostedEvents(e);
        EXPECT_EQ(e->text(), QStringLiteral("1."));
        EXPECT_FALSE(gDelayPostMsgEngine.HasDelayPostMsg(e, HX_WM_CHAR, U'.', 0));

        // A plain '.' typed directly is never doubled.
        TypeText(e, QStringLiteral("5."));
        // The text was "1.", so the 5 makes it "1.5" and the typed point is refused as a second
        // one. Nothing is queued for it.
        EXPECT_EQ(e->text(), QStringLiteral("1.5"));
        EXPECT_EQ(gDelayPostMsgEngine.PendingCount(), 0);
        LoseFocus(e);
        EXPECT_EQ(page.notified.size(), 1u);
    }
    // The clock lambda refers to the local now, so it must be taken out of the shared engine
    // before this function returns.
    gDelayPostMsgEngine.SetClockForTest(nullptr);
    gDelayPostMsgEngine.Clear();
}

TEST(DigitalEdit, OwnerBalloonsByIdAndHiding)
{
    EditPage page;
    page.window.show();
    CDigitalEdit* e = page.first;
    // The id decides whether a call adds or replaces: the third call reuses 10154 and changes its
    // text, so three calls leave two entries.
    e->ShowBalloon(QString(), QStringLiteral("too small"), CXEdit::kIconError, 10154);
    e->ShowBalloon(QString(), QStringLiteral("small"), CXEdit::kIconWarning, 10155);
    e->ShowBalloon(QString(), QStringLiteral("still too small"), CXEdit::kIconError, 10154);
    ASSERT_NE(e->Balloon(), nullptr);
    EXPECT_FALSE(e->Balloon()->HideOnFocusLoss());
    ASSERT_EQ(e->Balloon()->Entries().size(), 2u);
    EXPECT_EQ(BalloonOf(e, 10154)->text, QStringLiteral("still too small"));
    EXPECT_TRUE(e->Balloon()->isVisible());
    // The arrow points into the edit, just below it.
    const BalloonLayout& l = e->Balloon()->Layout();
    const QPoint editTopLeft = e->mapToGlobal(QPoint(0, 0));
    // windowX is a screen position and arrowTipX is counted from it, so their sum is the tip on
    // the screen. It may lie up to 2 pixels left of the edit.
    EXPECT_GE(l.windowX + l.arrowTipX, editTopLeft.x() - 2);
    EXPECT_LE(l.windowX + l.arrowTipX, editTopLeft.x() + e->width());
    // A balloon placed above the edit has another distance to it, so the gap of 2 pixels is
    // checked only for placement below.
    if (!(l.placement & BALLOON_PLACE_ABOVE)) {
        EXPECT_EQ(l.windowY, editTopLeft.y() + e->height() + 2);
    }
    e->HideBalloon(10154);
    EXPECT_FALSE(BalloonOf(e, 10154).has_value());
    // One balloon window serves all entries: it stays up while 10155 remains and hides when the
    // last entry goes.
    EXPECT_TRUE(e->Balloon()->isVisible());
    e->HideBalloon(10155);
    EXPECT_FALSE(e->Balloon()->isVisible());
}

}  // namespace

namespace {

// A refusal balloon leaves the focus in the edit: typing goes on and nothing is finished.
TEST(DigitalEdit, RefusalBalloonKeepsTheFocusInTheEdit)
{
    EditPage page;
    page.first->SetValueType(EDIT_VALUE_UINT32);
    page.window.show();
    page.window.activateWindow();
    QCoreApplication::processEvents();
    page.first->setFocus();
    QCoreApplication::processEvents();
    if (!page.first->hasFocus()) GTEST_SKIP() << "this platform does not focus windows";
    // The 7 is accepted; the a is refused and brings up the balloon.
    TypeText(page.first, QStringLiteral("7a"));
    QCoreApplication::processEvents();
    ASSERT_NE(page.first->Balloon(), nullptr);
    EXPECT_TRUE(page.first->Balloon()->isVisible());
    EXPECT_TRUE(page.first->hasFocus());
    EXPECT_TRUE(page.first->IsChanged()) << "the field is not finished yet";
    // A balloon that took the focus would make the edit lose it, which finishes the field and
    // sends a notification. The empty list rules that out.
    EXPECT_TRUE(page.notified.empty());
    TypeText(page.first, QStringLiteral("8"));
    EXPECT_EQ(page.first->text(), QStringLiteral("78"));
}

}  // namespace

namespace {

// The edit's own balloon request makes anonymous entries, matched again by their texts.
TEST(DigitalEdit, BalloonRequestsAreAnonymousEntries)
{
    EditPage page;
    page.window.show();
    CDigitalEdit* e = page.first;
    // The first two calls have equal title and text and differ only in the icon, so the second
    // updates the first entry. The third differs in its title alone, and that is enough for a new
    // one.
    e->ShowBalloonTip(QStringLiteral("Note"), QStringLiteral("hint"), CXEdit::kIconInformation);
    e->ShowBalloonTip(QStringLiteral("Note"), QStringLiteral("hint"), CXEdit::kIconWarning);
    e->ShowBalloonTip(QStringLiteral("Other"), QStringLiteral("hint"), CXEdit::kIconInformation);
    ASSERT_NE(e->Balloon(), nullptr);
    const auto entries = e->Balloon()->Entries();
    ASSERT_EQ(entries.size(), 2u);
    // Entries made without an id carry -1, so an id cannot tell them apart.
    EXPECT_EQ(entries[0].id, -1);
    EXPECT_EQ(entries[0].kind, CXEdit::kIconWarning) << "the same texts update the entry";
    EXPECT_EQ(entries[1].title, QStringLiteral("Other"));
}

}  // namespace

// A disabled edit looks disabled: its field and text are drawn as the style draws a disabled
// edit, not in the enabled white and black (a busy window's edits must not look editable).
TEST(DigitalEdit, ADisabledEditLooksDisabled)
{
    CDigitalEdit edit(nullptr);
    edit.resize(120, 24);
    edit.setText(QStringLiteral("115200"));
    const QImage enabled = edit.grab().toImage();
    edit.setEnabled(false);
    const QImage disabled = edit.grab().toImage();
    EXPECT_FALSE(enabled == disabled) << "drawn as disabled";
    EXPECT_NE(edit.palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
}
