// The dialog templates as data: one table per template, controls in tab order, rectangles in
// dialog units. Texts are UTF-8, English then Simplified Chinese; a control whose Chinese
// template carries no text of its own has the same text in both. "&&" in a text is the
// escaped ampersand of control captions. A label belongs to the control right after it.
//
// Rectangles the layouts leave open were chosen to fit the dialog and are marked "chosen".
#include "dialog_templates.h"

#include <iterator>

namespace {

using K = DlgControlKind;

// 1000: the main window, 426 x 220.
constexpr DlgControl kMainWindow[] = {
    {1187, K::RadioButton, 5, 4, 72, 18, "View/Set Param.", "参数查看/设置", DLG_STYLE_PUSHLIKE},
    {1188, K::RadioButton, 5, 31, 72, 18, "Realtime Data", "实时数据", DLG_STYLE_PUSHLIKE},
    {1189, K::RadioButton, 5, 57, 72, 18, "Cap./Anlyz. Data", "数据采集/分析", DLG_STYLE_PUSHLIKE},
    {1190, K::RadioButton, 5, 83, 72, 18, "Update FW", "更新固件", DLG_STYLE_PUSHLIKE},
    {-1, K::Static, 2, 141, 34, 8, "Port No.", "串口号", 0},
    {1101, K::ComboBox, 40, 139, 37, 30, "", "", DLG_STYLE_DROPDOWNLIST},
    {-1, K::Static, 2, 157, 34, 8, "BaudRate", "波特率", 0},
    {1102, K::Edit, 40, 155, 37, 14, "", "", DLG_STYLE_NUMBER},
    {1100, K::Button, 2, 172, 34, 14, "Refresh", "刷新", 0},
    {1103, K::DefPushButton, 39, 172, 38, 14, "Connect", "连接设备", 0},
    // Two lines at run time ("Ver: ...\r\nSN: ..."); the main window hides it until connected.
    {1104, K::Static, 2, 193, 71, 18, "Version：Unknown", "版本号：Unknown", DLG_STYLE_WORDWRAP},
    // Placeholder: every page takes its rectangle; hidden after start-up.
    {1200, K::Static, 82, 2, 340, 216, "子窗口", "子窗口", 0},
};

// 2000: the parameter page, 340 x 216, child.
// Chosen: the range label 63 wide (up to its edit at 67), the delay label 113 wide (up to its
// edit at 267). Gate rows: edits at group top + 12, + 26, + 40; labels at x = 13 + 46 * column,
// 2 units lower than their edit so that the 8-high text is centred on the 12-high edit.
constexpr DlgControl kParamPage[] = {
    {-1, K::Static, 2, 4, 63, 8, "Max. Range(m)", "最大距离(米)", 0},
    {2002, K::Edit, 67, 2, 65, 12, "", "", 0},
    {-1, K::Static, 152, 4, 113, 8, "Absence Report Delay (sec.)", "目标消失延迟时间(秒)", 0},
    {2003, K::Edit, 267, 2, 65, 12, "", "", 0},

    {-1, K::GroupBox, 2, 21, 335, 56, "Trigger Threshold(dB)", "触发门限（0~96.32dB）", 0},
    {-1, K::Static, 13, 35, 9, 8, "00", "00", 0},
    {2010, K::Edit, 27, 33, 23, 12, "", "", 0},
    {-1, K::Static, 59, 35, 9, 8, "01", "01", 0},
    {2011, K::Edit, 73, 33, 23, 12, "", "", 0},
    {-1, K::Static, 105, 35, 9, 8, "02", "02", 0},
    {2012, K::Edit, 119, 33, 23, 12, "", "", 0},
    {-1, K::Static, 151, 35, 9, 8, "03", "03", 0},
    {2013, K::Edit, 165, 33, 23, 12, "", "", 0},
    {-1, K::Static, 197, 35, 9, 8, "04", "04", 0},
    {2014, K::Edit, 211, 33, 23, 12, "", "", 0},
    {-1, K::Static, 243, 35, 9, 8, "05", "05", 0},
    {2015, K::Edit, 257, 33, 23, 12, "", "", 0},
    {-1, K::Static, 289, 35, 9, 8, "06", "06", 0},
    {2016, K::Edit, 303, 33, 23, 12, "", "", 0},
    {-1, K::Static, 13, 49, 9, 8, "07", "07", 0},
    {2017, K::Edit, 27, 47, 23, 12, "", "", 0},
    {-1, K::Static, 59, 49, 9, 8, "08", "08", 0},
    {2018, K::Edit, 73, 47, 23, 12, "", "", 0},
    {-1, K::Static, 105, 49, 9, 8, "09", "09", 0},
    {2019, K::Edit, 119, 47, 23, 12, "", "", 0},
    {-1, K::Static, 151, 49, 9, 8, "10", "10", 0},
    {2020, K::Edit, 165, 47, 23, 12, "", "", 0},
    {-1, K::Static, 197, 49, 9, 8, "11", "11", 0},
    {2021, K::Edit, 211, 47, 23, 12, "", "", 0},
    {-1, K::Static, 243, 49, 9, 8, "12", "12", 0},
    {2022, K::Edit, 257, 47, 23, 12, "", "", 0},
    {-1, K::Static, 289, 49, 9, 8, "13", "13", 0},
    {2023, K::Edit, 303, 47, 23, 12, "", "", 0},
    {-1, K::Static, 13, 63, 9, 8, "14", "14", 0},
    {2024, K::Edit, 27, 61, 23, 12, "", "", 0},
    {-1, K::Static, 59, 63, 9, 8, "15", "15", 0},
    {2025, K::Edit, 73, 61, 23, 12, "", "", 0},

    {-1, K::GroupBox, 2, 81, 335, 57, "Motionless Threshold(dB)", "微动&&静止门限（0~96.32dB）", 0},
    {-1, K::Static, 13, 95, 9, 8, "00", "00", 0},
    {2046, K::Edit, 27, 93, 23, 12, "", "", 0},
    {-1, K::Static, 59, 95, 9, 8, "01", "01", 0},
    {2047, K::Edit, 73, 93, 23, 12, "", "", 0},
    {-1, K::Static, 105, 95, 9, 8, "02", "02", 0},
    {2048, K::Edit, 119, 93, 23, 12, "", "", 0},
    {-1, K::Static, 151, 95, 9, 8, "03", "03", 0},
    {2049, K::Edit, 165, 93, 23, 12, "", "", 0},
    {-1, K::Static, 197, 95, 9, 8, "04", "04", 0},
    {2050, K::Edit, 211, 93, 23, 12, "", "", 0},
    {-1, K::Static, 243, 95, 9, 8, "05", "05", 0},
    {2051, K::Edit, 257, 93, 23, 12, "", "", 0},
    {-1, K::Static, 289, 95, 9, 8, "06", "06", 0},
    {2052, K::Edit, 303, 93, 23, 12, "", "", 0},
    {-1, K::Static, 13, 109, 9, 8, "07", "07", 0},
    {2053, K::Edit, 27, 107, 23, 12, "", "", 0},
    {-1, K::Static, 59, 109, 9, 8, "08", "08", 0},
    {2054, K::Edit, 73, 107, 23, 12, "", "", 0},
    {-1, K::Static, 105, 109, 9, 8, "09", "09", 0},
    {2055, K::Edit, 119, 107, 23, 12, "", "", 0},
    {-1, K::Static, 151, 109, 9, 8, "10", "10", 0},
    {2056, K::Edit, 165, 107, 23, 12, "", "", 0},
    {-1, K::Static, 197, 109, 9, 8, "11", "11", 0},
    {2057, K::Edit, 211, 107, 23, 12, "", "", 0},
    {-1, K::Static, 243, 109, 9, 8, "12", "12", 0},
    {2058, K::Edit, 257, 107, 23, 12, "", "", 0},
    {-1, K::Static, 289, 109, 9, 8, "13", "13", 0},
    {2059, K::Edit, 303, 107, 23, 12, "", "", 0},
    {-1, K::Static, 13, 123, 9, 8, "14", "14", 0},
    {2060, K::Edit, 27, 121, 23, 12, "", "", 0},
    {-1, K::Static, 59, 123, 9, 8, "15", "15", 0},
    {2061, K::Edit, 73, 121, 23, 12, "", "", 0},

    // The hold thresholds travel with every read, write, load and save but are never shown.
    {-1, K::GroupBox, 2, 137, 335, 54, "Hold Threshold(dB)", "保持门限（0~96.32dB）", DLG_STYLE_HIDDEN},
    {-1, K::Static, 13, 151, 9, 8, "00", "00", DLG_STYLE_HIDDEN},
    {2030, K::Edit, 27, 149, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 59, 151, 9, 8, "01", "01", DLG_STYLE_HIDDEN},
    {2031, K::Edit, 73, 149, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 105, 151, 9, 8, "02", "02", DLG_STYLE_HIDDEN},
    {2032, K::Edit, 119, 149, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 151, 151, 9, 8, "03", "03", DLG_STYLE_HIDDEN},
    {2033, K::Edit, 165, 149, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 197, 151, 9, 8, "04", "04", DLG_STYLE_HIDDEN},
    {2034, K::Edit, 211, 149, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 243, 151, 9, 8, "05", "05", DLG_STYLE_HIDDEN},
    {2035, K::Edit, 257, 149, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 289, 151, 9, 8, "06", "06", DLG_STYLE_HIDDEN},
    {2036, K::Edit, 303, 149, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 13, 165, 9, 8, "07", "07", DLG_STYLE_HIDDEN},
    {2037, K::Edit, 27, 163, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 59, 165, 9, 8, "08", "08", DLG_STYLE_HIDDEN},
    {2038, K::Edit, 73, 163, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 105, 165, 9, 8, "09", "09", DLG_STYLE_HIDDEN},
    {2039, K::Edit, 119, 163, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 151, 165, 9, 8, "10", "10", DLG_STYLE_HIDDEN},
    {2040, K::Edit, 165, 163, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 197, 165, 9, 8, "11", "11", DLG_STYLE_HIDDEN},
    {2041, K::Edit, 211, 163, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 243, 165, 9, 8, "12", "12", DLG_STYLE_HIDDEN},
    {2042, K::Edit, 257, 163, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 289, 165, 9, 8, "13", "13", DLG_STYLE_HIDDEN},
    {2043, K::Edit, 303, 163, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 13, 179, 9, 8, "14", "14", DLG_STYLE_HIDDEN},
    {2044, K::Edit, 27, 177, 23, 12, "", "", DLG_STYLE_HIDDEN},
    {-1, K::Static, 59, 179, 9, 8, "15", "15", DLG_STYLE_HIDDEN},
    {2045, K::Edit, 73, 177, 23, 12, "", "", DLG_STYLE_HIDDEN},

    {2070, K::Button, 10, 195, 74, 14, "Read Sensor Config", "读取传感器设置", 0},
    {2071, K::Button, 94, 195, 72, 14, "Set Sensor Config", "写入传感器设置", 0},
    {2072, K::Button, 175, 195, 72, 14, "Load Config File", "载入配置文件", 0},
    {2073, K::Button, 258, 195, 72, 14, "Save Config File", "保存配置文件", 0},
};

// 3000: the realtime page, 340 x 216, child. The statics' Chinese texts are placeholders in
// both languages; the status picture, the range text and the charts replace them at run time.
constexpr DlgControl kRealtimePage[] = {
    {3001, K::Picture, 2, 2, 39, 35, "", "", 0},
    {3002, K::Static, 46, 2, 188, 35, "目标距离: 0.00米", "目标距离: 0.00米", 0},
    {3003, K::Button, 213, 8, 20, 19, "!", "!", DLG_STYLE_HIDDEN},
    {3004, K::Button, 239, 2, 40, 35, "Start", "开始", 0},
    {3005, K::Button, 285, 2, 52, 34, "Gen. Thres.", "生成门限", 0},
    {3010, K::Picture, 2, 41, 167, 85, "运动目标", "运动目标", 0},
    {3011, K::Picture, 170, 41, 167, 85, "微动目标", "微动目标", 0},
    {3012, K::Picture, 2, 129, 335, 85, "目标距离", "目标距离", 0},
};

// 3500: threshold generation, 256 x 239, modal popup. "Start" and "Close" share one place;
// the dialog shows one of them at a time.
constexpr DlgControl kThresholdGeneration[] = {
    {1228, K::Static, 4, 5, 161, 8, "Motion threshold generation coefficient:", "运动门限生成系数：", 0},
    {3501, K::Edit, 197, 2, 36, 14, "", "", 0},
    {1229, K::Static, 4, 20, 228, 19,
     "(The multiple of target energy above the current environmental noise energy)",
     "（目标能量高于当前环境噪声能量的倍数）", DLG_STYLE_WORDWRAP},
    {1230, K::Static, 4, 43, 181, 8, "Motionless threshold generation coefficient：", "静止门限生成系数：", 0},
    {3502, K::Edit, 197, 40, 36, 14, "", "", 0},
    {1231, K::Static, 4, 56, 228, 19,
     "(The multiple of target energy above the current environmental noise energy)",
     "（目标能量高于当前环境噪声能量的倍数）", DLG_STYLE_WORDWRAP},
    {3504, K::CheckBox, 235, 1, 16, 14, "▽", "▽", DLG_STYLE_PUSHLIKE},
    {3511, K::Static, 4, 81, 229, 135, "State information.", "状态信息。", DLG_STYLE_WORDWRAP},
    {3503, K::Progress, 4, 221, 129, 14, "", "", 0},
    {3510, K::DefPushButton, 183, 221, 50, 14, "Start", "开始", 0},
    {1, K::DefPushButton, 183, 221, 50, 14, "Close", "关闭", 0},
};

// 4000: the capture page, 340 x 216, child.
// Chosen: label widths up to their controls (105, 64 and 78); list 4010 is 150 high, which is
// its dropped-down height in the template and leaves room for the 16 gate entries.
constexpr DlgControl kCapturePage[] = {
    {-1, K::Static, 2, 4, 105, 8, "File slicing duration(s)", "文件切片时间(秒)", 0},
    {4003, K::Edit, 109, 2, 40, 12, "", "", 0},
    {-1, K::Static, 159, 4, 64, 8, "Choose Range(m)", "选择显示距离(米 )", 0},
    {4010, K::ComboBox, 225, 2, 41, 150, "", "", DLG_STYLE_DROPDOWNLIST},
    {-1, K::Static, 2, 21, 78, 8, "Save path:", "文件保存路径", 0},
    {4004, K::Edit, 82, 19, 101, 12, "", "", 0},
    {4005, K::Button, 186, 18, 22, 14, "...", "...", 0},
    {4011, K::Button, 278, 2, 59, 14, "Capture Data", "采集数据", 0},
    {4012, K::Button, 278, 19, 59, 14, "Load Data", "载入数据", 0},
    // Export CSV beside Load Data; the save path edit is shorter to make room.
    {4100, K::Button, 214, 18, 61, 14, "Export CSV", "导出CSV", 0},
    // The charts report double clicks to the page (they reset the time window).
    {4020, K::Picture, 2, 40, 167, 85, "运动波形", "运动波形", DLG_STYLE_NOTIFY},
    {4021, K::Picture, 170, 40, 167, 85, "微动波形", "微动波形", DLG_STYLE_NOTIFY},
    {4022, K::Picture, 2, 129, 335, 85, "波形窗口", "波形窗口", DLG_STYLE_NOTIFY},
};

// 5000: saturation detection, 202 x 88, popup with caption.
constexpr DlgControl kSaturationDetection[] = {
    {5001, K::Button, 2, 71, 78, 14, "Prepare Calibration", "准备饱和检测", 0},
    {5002, K::Button, 122, 71, 77, 14, "Start Calibration", "开始饱和检测", 0},
    {5003, K::Static, 2, 3, 197, 61, "Click the Prepare Calibration button.", "请先点击准备饱和检测按钮",
     DLG_STYLE_WORDWRAP},
};

// Ascending by id. Pages (child templates) have no caption.
constexpr DlgTemplate kTemplates[] = {
    {1000, 426, 220, "QMX_Halvex8K_Tool", "QMX_Halvex8K_Tool", kMainWindow},
    {2000, 340, 216, "", "", kParamPage},
    {3000, 340, 216, "", "", kRealtimePage},
    {3500, 256, 239, "Threshold Generation", "门限生成", kThresholdGeneration},
    {4000, 340, 216, "", "", kCapturePage},
    {5000, 202, 88, "Saturation Detection", "饱和检测", kSaturationDetection},
};

constexpr bool TemplatesAscending()
{
    for (std::size_t i = 1; i < std::size(kTemplates); ++i) {
        if (kTemplates[i - 1].id >= kTemplates[i].id) return false;
    }
    return true;
}
static_assert(TemplatesAscending(), "dialog templates must be unique and ascending by id");

}  // namespace

std::span<const DlgTemplate> AllDialogTemplates() { return kTemplates; }
