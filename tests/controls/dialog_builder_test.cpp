#include "controls/dialog_builder.h"
#include "controls/digital_edit.h"
#include "controls/wnd_resize_tool.h"

#include "resources/ui_language.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(DialogBuilder, ParameterPageFromItsTemplate)
{
    const DlgTemplate* t = FindDialogTemplate(2000);
    ASSERT_NE(t, nullptr);
    QWidget page;
    const int n = BuildDialogFromTemplate(&page, *t, UiLanguage::English);
    // The return value counts the controls made, so equality means that none was left out.
    EXPECT_EQ(n, static_cast<int>(t->controls.size()));
    EXPECT_EQ(page.size(), QSize(680, 432));

    struct Case {
        int id;
        QRect rect;
        const char* className;
        bool hidden;
    } const cases[] = {
        {2002, QRect(134, 4, 130, 24), "QLineEdit", false},
        {2003, QRect(534, 4, 130, 24), "QLineEdit", false},
        {2030, QRect(54, 298, 46, 24), "QLineEdit", true},
        {2070, QRect(20, 390, 148, 28), "QPushButton", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QWidget* w = DlgItem(&page, c.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.rect);
        EXPECT_TRUE(w->inherits(c.className));
        // The page is not shown, so isVisible would be false for all its controls; isHidden picks
        // out those that were hidden themselves.
        EXPECT_EQ(w->isHidden(), c.hidden);
    }
    EXPECT_EQ(DlgItemAs<QPushButton>(&page, 2072)->text(), QStringLiteral("Load Config File"));
    EXPECT_FALSE(DlgItemAs<QPushButton>(&page, 2072)->autoDefault()) << "Enter must not press a button";
    EXPECT_EQ(DlgItem(&page, 9999), nullptr);

    int groups = 0;
    for (QGroupBox* g : page.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        ++groups;
        // Group boxes carry the id -1 as their name and share it, so they cannot be told apart
        // through DlgItem.
        EXPECT_EQ(g->objectName(), QStringLiteral("-1"));
    }
    EXPECT_EQ(groups, 3);
}

TEST(DialogBuilder, LanguageFactoryAndTexts)
{
    const DlgTemplate* t = FindDialogTemplate(2000);
    ASSERT_NE(t, nullptr);
    QWidget page;
    int digits = 0;
    BuildDialogFromTemplate(&page, *t, UiLanguage::Chinese, [&](const DlgControl& c, QWidget* parent) -> QWidget* {
        if (c.kind != DlgControlKind::Edit) return nullptr;
        ++digits;
        auto* e = new CDigitalEdit(parent);
        e->SetValueType(c.id == 2003 ? EDIT_VALUE_UINT32 : EDIT_VALUE_DOUBLE);
        return e;
    });
    EXPECT_EQ(digits, 50);
    auto* range = DlgItemAs<CDigitalEdit>(&page, 2002);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->ControlId(), 2002);
    EXPECT_EQ(DlgItemAs<QPushButton>(&page, 2072)->text(), QString::fromUtf8("载入配置文件"));

    struct Case {
        const char* utf8;
        bool label;
        const char* shown;
    } const cases[] = {
        {"微动&&静止门限", true, "微动&静止门限"},
        {"微动&&静止门限", false, "微动&&静止门限"},
        {"&Refresh", true, "Refresh"},
        {"a\r\nb", true, "a\nb"},
        {"", true, ""},
        {nullptr, false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DlgDisplayText(c.utf8, c.label).toStdString(), c.shown);
}

TEST(DialogBuilder, EveryTemplateBuildsAndIsRendered)
{
    QDir().mkpath(QStringLiteral("/tmp/controls"));
    for (const DlgTemplate& t : AllDialogTemplates()) {
        SCOPED_TRACE(t.id);
        QWidget page;
        page.setAutoFillBackground(true);
        EXPECT_EQ(BuildDialogFromTemplate(&page, t, UiLanguage::English), static_cast<int>(t.controls.size()));
        for (const DlgControl& c : t.controls) {
            // Several controls may share -1, so a lookup by it could return a different one.
            if (c.id == -1) continue;
            QWidget* w = DlgItem(&page, c.id);
            ASSERT_NE(w, nullptr) << c.id;
            // Template coordinates are doubled to pixels: control 2002 at pixel 134, 4 comes from
            // 67, 2.
            EXPECT_EQ(w->pos(), QPoint(c.x * 2, c.y * 2));
        }
        EXPECT_TRUE(page.grab().save(QStringLiteral("/tmp/controls/page_%1.png").arg(t.id)));
    }
    // Two failures with different results: 0 without a page to build on, -1 for an unknown
    // template id. A caller has to test for more than 0, not for nonzero.
    EXPECT_EQ(BuildDialogFromTemplate(nullptr, 2000), 0);
    QWidget page;
    EXPECT_EQ(BuildDialogFromTemplate(&page, 123456), -1);
}

TEST(DialogBuilder, BuiltPagesScaleWithTheirWindow)
{
    QWidget main;
    main.resize(852, 440);
    auto* page = new QWidget(&main);
    ASSERT_GT(BuildDialogFromTemplate(page, *FindDialogTemplate(2000), UiLanguage::English), 0);
    // Built and placed before the tool gets the window, so the page is at its design position when
    // scaling starts.
    page->move(164, 4);
    // Qt reports -1 for a font set in points, which would make the scaled comparison below
    // meaningless.
    ASSERT_GT(page->font().pixelSize(), 0);
    const int fontPx = page->font().pixelSize();
    CWndResizeTool tool;
    tool.SetDesignSize(852, 440);
    tool.Attach(&main);
    tool.Enable();
    tool.SetWindow(&main);
    // 1278 / 852 and 660 / 440 are both 1.5, so the page at 164, 4 with 680 x 432 must become 246,
    // 6 with 1020 x 648.
    main.resize(1278, 660);
    double sx = 0, sy = 0;
    ASSERT_TRUE(tool.OnParentSize(1278, 660, &sx, &sy));
    EXPECT_EQ(page->geometry(), QRect(246, 6, 1020, 648));
    // Scaled within its page, not within the window: 134, 4, 130 x 24 times 1.5.
    EXPECT_EQ(DlgItem(page, 2002)->geometry(), QRect(201, 6, 195, 36));
    // The cast cuts off the fraction: 13 pixels would give 19, not 20.
    EXPECT_EQ(DlgItem(page, 2002)->font().pixelSize(), static_cast<int>(fontPx * 1.5));
    EXPECT_TRUE(page->grab().save(QStringLiteral("/tmp/controls/page_2000_x1.5.png")));
}

}  // namespace
