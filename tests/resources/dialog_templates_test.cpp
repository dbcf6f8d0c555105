#include "resources/dialog_templates.h"
#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

namespace {

const DlgTemplate& Tmpl(int id)
{
    const DlgTemplate* t = FindDialogTemplate(id);
    if (!t) throw std::runtime_error("no template " + std::to_string(id));
    return *t;
}

TEST(DialogTemplates, TheSixTemplatesWithTheirSizesAndCaptions)
{
    struct Case {
        int id, cx, cy;
        const char *en, *zh;
    };
    const Case cases[] = {
        {1000, 426, 220, "QMX_Halvex8K_Tool", "QMX_Halvex8K_Tool"},
        {2000, 340, 216, "", ""},
        {3000, 340, 216, "", ""},
        {3500, 256, 239, "Threshold Generation", "门限生成"},
        {4000, 340, 216, "", ""},
        {5000, 202, 88, "Saturation Detection", "饱和检测"},
    };
    ASSERT_EQ(AllDialogTemplates().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const DlgTemplate* t = FindDialogTemplate(c.id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id, c.id);
        EXPECT_EQ(t->cx, c.cx);
        EXPECT_EQ(t->cy, c.cy);
        EXPECT_STREQ(DlgCaption(*t, UiLanguage::English), c.en);
        EXPECT_STREQ(DlgCaption(*t, UiLanguage::Chinese), c.zh);
    }
    for (int id : {0, -1, 1, 1001, 2500, 6000}) EXPECT_EQ(FindDialogTemplate(id), nullptr) << id;
}

// The structural rules every template keeps: ids unique, every control inside the client area
// with a positive size, texts present in both languages or in neither.
TEST(DialogTemplates, ControlsAreUniqueAndInsideTheClientArea)
{
    for (const DlgTemplate& t : AllDialogTemplates()) {
        SCOPED_TRACE(t.id);
        ASSERT_FALSE(t.controls.empty());
        std::set<int> ids;
        for (const DlgControl& c : t.controls) {
            SCOPED_TRACE(c.id);
            if (c.id != -1) {
                EXPECT_GT(c.id, 0);
                EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id";
                EXPECT_EQ(FindDialogControl(t, c.id), &c);
            }
            EXPECT_GT(c.cx, 0);
            EXPECT_GT(c.cy, 0);
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            EXPECT_LE(c.x + c.cx, t.cx);
            EXPECT_LE(c.y + c.cy, t.cy);
            ASSERT_NE(c.textEn, nullptr);
            ASSERT_NE(c.textZh, nullptr);
            EXPECT_EQ(*c.textEn == '\0', *c.textZh == '\0') << c.textEn << " / " << c.textZh;
            const bool textless = c.kind == DlgControlKind::Edit || c.kind == DlgControlKind::ComboBox ||
                                  c.kind == DlgControlKind::Progress;
            if (textless) {
                EXPECT_STREQ(c.textEn, "");
            }
            if (c.id == -1) {
                EXPECT_TRUE(c.kind == DlgControlKind::Static || c.kind == DlgControlKind::GroupBox);
            }
        }
    }
}

TEST(DialogTemplates, LookupOfUnknownAndUnnamedControls)
{
    const DlgTemplate& t = Tmpl(2000);
    EXPECT_EQ(FindDialogControl(t, -1), nullptr);
    EXPECT_EQ(FindDialogControl(t, 9999), nullptr);
    EXPECT_EQ(FindDialogLabelFor(t, 9999), nullptr);
    EXPECT_EQ(FindDialogLabelFor(Tmpl(1000), 1187), nullptr);  // first control
    EXPECT_EQ(FindDialogLabelFor(Tmpl(1000), 1100), nullptr);  // preceded by an edit
}

// Controls whose place, kind and texts the windows depend on.
TEST(DialogTemplates, QuotedControls)
{
    struct Case {
        int tmpl, id;
        DlgControlKind kind;
        int x, y, cx, cy;
        const char *en, *zh;
        uint32_t style;
    };
    using K = DlgControlKind;
    const Case cases[] = {
        {1000, 1187, K::RadioButton, 5, 4, 72, 18, "View/Set Param.", "参数查看/设置", DLG_STYLE_PUSHLIKE},
        {1000, 1190, K::RadioButton, 5, 83, 72, 18, "Update FW", "更新固件", DLG_STYLE_PUSHLIKE},
        {1000, 1101, K::ComboBox, 40, 139, 37, 30, "", "", DLG_STYLE_DROPDOWNLIST},
        {1000, 1102, K::Edit, 40, 155, 37, 14, "", "", DLG_STYLE_NUMBER},
        {1000, 1103, K::DefPushButton, 39, 172, 38, 14, "Connect", "连接设备", 0},
        {1000, 1104, K::Static, 2, 193, 71, 18, "Version：Unknown", "版本号：Unknown", DLG_STYLE_WORDWRAP},
        {1000, 1200, K::Static, 82, 2, 340, 216, "子窗口", "子窗口", 0},
        {2000, 2002, K::Edit, 67, 2, 65, 12, "", "", 0},
        {2000, 2003, K::Edit, 267, 2, 65, 12, "", "", 0},
        {2000, 2070, K::Button, 10, 195, 74, 14, "Read Sensor Config", "读取传感器设置", 0},
        {2000, 2073, K::Button, 258, 195, 72, 14, "Save Config File", "保存配置文件", 0},
        {3000, 3002, K::Static, 46, 2, 188, 35, "目标距离: 0.00米", "目标距离: 0.00米", 0},
        {3000, 3003, K::Button, 213, 8, 20, 19, "!", "!", DLG_STYLE_HIDDEN},
        {3000, 3004, K::Button, 239, 2, 40, 35, "Start", "开始", 0},
        {3000, 3005, K::Button, 285, 2, 52, 34, "Gen. Thres.", "生成门限", 0},
        {3000, 3011, K::Picture, 170, 41, 167, 85, "微动目标", "微动目标", 0},
        {3500, 1228, K::Static, 4, 5, 161, 8, "Motion threshold generation coefficient:", "运动门限生成系数：", 0},
        {3500, 1230, K::Static, 4, 43, 181, 8, "Motionless threshold generation coefficient：", "静止门限生成系数：", 0},
        {3500, 1231, K::Static, 4, 56, 228, 19,
         "(The multiple of target energy above the current environmental noise energy)",
         "（目标能量高于当前环境噪声能量的倍数）", DLG_STYLE_WORDWRAP},
        {3500, 3504, K::CheckBox, 235, 1, 16, 14, "▽", "▽", DLG_STYLE_PUSHLIKE},
        {3500, 3511, K::Static, 4, 81, 229, 135, "State information.", "状态信息。", DLG_STYLE_WORDWRAP},
        {3500, 3503, K::Progress, 4, 221, 129, 14, "", "", 0},
        {3500, 3510, K::DefPushButton, 183, 221, 50, 14, "Start", "开始", 0},
        {3500, 1, K::DefPushButton, 183, 221, 50, 14, "Close", "关闭", 0},
        {4000, 4003, K::Edit, 109, 2, 40, 12, "", "", 0},
        // The save path row makes room for Export CSV beside Load Data.
        {4000, 4005, K::Button, 186, 18, 22, 14, "...", "...", 0},
        {4000, 4100, K::Button, 214, 18, 61, 14, "Export CSV", "导出CSV", 0},
        {4000, 4011, K::Button, 278, 2, 59, 14, "Capture Data", "采集数据", 0},
        {4000, 4012, K::Button, 278, 19, 59, 14, "Load Data", "载入数据", 0},
        {4000, 4022, K::Picture, 2, 129, 335, 85, "波形窗口", "波形窗口", DLG_STYLE_NOTIFY},
        {5000, 5001, K::Button, 2, 71, 78, 14, "Prepare Calibration", "准备饱和检测", 0},
        {5000, 5002, K::Button, 122, 71, 77, 14, "Start Calibration", "开始饱和检测", 0},
        {5000, 5003, K::Static, 2, 3, 197, 61, "Click the Prepare Calibration button.", "请先点击准备饱和检测按钮",
         DLG_STYLE_WORDWRAP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tmpl) + "/" + std::to_string(c.id));
        const DlgControl* k = FindDialogControl(Tmpl(c.tmpl), c.id);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->kind, c.kind);
        EXPECT_EQ((std::array{k->x, k->y, k->cx, k->cy}), (std::array{c.x, c.y, c.cx, c.cy}));
        EXPECT_STREQ(DlgText(*k, UiLanguage::English), c.en);
        EXPECT_STREQ(DlgText(*k, UiLanguage::Chinese), c.zh);
        EXPECT_EQ(k->style, c.style);
    }
}

TEST(DialogTemplates, LabelsOfTheirControls)
{
    struct Case {
        int tmpl, id, x, y;
        const char *en, *zh;
    };
    const Case cases[] = {
        {1000, 1101, 2, 141, "Port No.", "串口号"},
        {1000, 1102, 2, 157, "BaudRate", "波特率"},
        {2000, 2002, 2, 4, "Max. Range(m)", "最大距离(米)"},
        {2000, 2003, 152, 4, "Absence Report Delay (sec.)", "目标消失延迟时间(秒)"},
        {4000, 4003, 2, 4, "File slicing duration(s)", "文件切片时间(秒)"},
        {4000, 4010, 159, 4, "Choose Range(m)", "选择显示距离(米 )"},
        {4000, 4004, 2, 21, "Save path:", "文件保存路径"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tmpl) + "/" + std::to_string(c.id));
        const DlgTemplate& t = Tmpl(c.tmpl);
        const DlgControl* label = FindDialogLabelFor(t, c.id);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->x, c.x);
        EXPECT_EQ(label->y, c.y);
        EXPECT_STREQ(label->textEn, c.en);
        EXPECT_STREQ(label->textZh, c.zh);
        // A label ends before its control starts when they share a row.
        const DlgControl* ctl = FindDialogControl(t, c.id);
        EXPECT_LE(label->x + label->cx, ctl->x);
    }
}

// Gate g of each row: edit 23 x 12 in row g / 7, column g % 7, labelled with its two digits
// 14 units to its left; the hold row is hidden along with its group.
TEST(DialogTemplates, ParameterPageGateEdits)
{
    const DlgTemplate& t = Tmpl(2000);
    struct Row {
        int firstId, groupTop;
        bool hidden;
    };
    for (const Row& r : {Row{2010, 21, false}, Row{2046, 81, false}, Row{2030, 137, true}}) {
        for (int g = 0; g < 16; ++g) {
            SCOPED_TRACE(r.firstId + g);
            const DlgControl* e = FindDialogControl(t, r.firstId + g);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->kind, DlgControlKind::Edit);
            EXPECT_EQ(e->cx, 23);
            EXPECT_EQ(e->cy, 12);
            EXPECT_EQ(e->y, r.groupTop + 12 + 14 * (g / 7));
            EXPECT_EQ(e->x, 13 + 46 * (g % 7) + 14);
            EXPECT_EQ((e->style & DLG_STYLE_HIDDEN) != 0, r.hidden);
            const DlgControl* label = FindDialogLabelFor(t, e->id);
            ASSERT_NE(label, nullptr);
            char digits[12];
            std::snprintf(digits, sizeof digits, "%02d", g);
            EXPECT_STREQ(label->textEn, digits);
            EXPECT_STREQ(label->textZh, digits);
            EXPECT_EQ(label->x, e->x - 14);
            EXPECT_EQ((label->style & DLG_STYLE_HIDDEN) != 0, r.hidden);
        }
    }
    // Every gate edit lies inside its group box.
    const DlgControl* group = nullptr;
    for (const DlgControl& c : t.controls) {
        if (c.kind == DlgControlKind::GroupBox) group = &c;
        if (c.id >= 2010 && c.id <= 2061) {
            ASSERT_NE(group, nullptr);
            EXPECT_GE(c.y, group->y + 8) << c.id;
            EXPECT_LE(c.y + c.cy, group->y + group->cy) << c.id;
        }
    }
}

// Texts that a window shows from the template first and from the string table later must agree.
TEST(DialogTemplates, AgreeWithTheStringTable)
{
    struct Case {
        int tmpl, id, stringId;
    };
    const Case cases[] = {
        {3000, 3004, 10003},  // Start/Pause before and after a run
        {1000, 1103, 10100},  // Connect / Disconn.
        {4000, 4011, 10200},  // Capture Data / Stop Capture
        {5000, 5003, 10370},  // state text when shown
        {3500, 3510, 10003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tmpl) + "/" + std::to_string(c.id));
        const DlgControl* k = FindDialogControl(Tmpl(c.tmpl), c.id);
        ASSERT_NE(k, nullptr);
        EXPECT_STREQ(k->textEn, LoadStringUtf8(c.stringId, UiLanguage::English));
        EXPECT_STREQ(k->textZh, LoadStringUtf8(c.stringId, UiLanguage::Chinese));
    }
}

// Every page fills the main window's page placeholder.
TEST(DialogTemplates, PagesMatchThePlaceholder)
{
    const DlgControl* placeholder = FindDialogControl(Tmpl(1000), 1200);
    ASSERT_NE(placeholder, nullptr);
    for (int page : {2000, 3000, 4000}) {
        EXPECT_EQ(Tmpl(page).cx, placeholder->cx) << page;
        EXPECT_EQ(Tmpl(page).cy, placeholder->cy) << page;
    }
}

}  // namespace
