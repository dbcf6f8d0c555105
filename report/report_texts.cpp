#include "report_texts.h"

#include <cstddef>

namespace {

// One wording in both languages, UTF-8; keeping the two in one row means they cannot drift to
// different indices.
struct Pair {
    const char* en;
    const char* zh;
};

const Pair kTexts[] = {
    {"Commissioning report", "调试报告"},
    {"Module and tool", "模块与工具"},
    {"Date and time", "日期和时间"},
    {"Tool version", "工具版本"},
    {"Port", "端口"},
    {"Firmware version", "固件版本"},
    {"Running partition", "运行分区"},
    {"Serial number", "序列号"},
    {"Measured from", "数据来源"},
    {"the connected module", "已连接的模块"},
    {"capture files", "采集文件"},
    {"Recording", "录制"},
    {"Reports recorded", "记录的报告数"},
    {"Capture file", "采集文件"},
    {"Power supply interference", "电源干扰"},
    {"not initialised", "未初始化"},
    {"none detected", "未检测到"},
    {"abnormal power supply detected", "检测到电源异常"},
    {"unknown state", "未知状态"},
    {"Presence", "存在检测"},
    {"no target", "无目标"},
    {"moving target", "运动目标"},
    {"motionless target", "静止目标"},
    {"moving and motionless", "运动和静止"},
    {"other states", "其他状态"},
    {"Detections", "检测次数"},
    {"Range of the target (reports)", "目标距离(报告数)"},
    {"Parameters", "参数"},
    {"Attribute", "属性"},
    {"Value", "值"},
    {"Unit", "单位"},
    {"Reference", "参考值"},
    {"differs", "不同"},
    {"No reference file was given.", "未指定参考文件。"},
    {"Every parameter equals the reference.", "所有参数与参考文件一致。"},
    {"Thresholds against the recording", "门限与录制数据对比"},
    {"Moving energy (dB)", "运动能量 (dB)"},
    {"Motionless energy (dB)", "静止能量 (dB)"},
    {"Gate", "距离门"},
    {"Threshold", "门限"},
    {"Maximum", "最大值"},
    {"Mean", "平均值"},
    {"Margin", "余量"},
    {"Gates marked ! have less than %1 dB between a threshold and the recorded maximum.",
     "标有 ! 的距离门门限与录制最大值之差小于 %1 dB。"},
    {"Every gate has at least %1 dB between its thresholds and the recorded maximum.",
     "所有距离门的门限均高于录制最大值至少 %1 dB。"},
    {"Page", "页"},
    {"not known", "未知"},
    {"given, not read from the module", "手动输入,未从模块读取"},
    {"not measured", "未测量"},
    {"Recording started", "录制开始"},
    {"Recording ended", "录制结束"},
    {"Site", "现场"},
    {"Customer", "客户"},
    {"Technician", "技术人员"},
    {"Report ID", "报告编号"},
    {"bytes", "字节"},
    {"Maximum detection range", "最大检测距离"},
    {"Target disappear delay", "目标消失延迟"},
    {"Trigger threshold", "触发门限"},
    {"Hold threshold", "保持门限"},
    {"Motionless hold threshold", "静止保持门限"},
    {"Name", "名称"},
    {"Range (m)", "距离 (m)"},
    {"Mean of dB", "dB 平均值"},
    {"Detection range", "检测范围"},
    {"Range of the target during the walk-through (m)", "走动测试中目标的距离 (m)"},
    {"Time (s)", "时间 (s)"},
    {"Target range", "目标距离"},
    {"PASS", "通过"},
    {"FAIL", "不通过"},
    {"Signatures", "签字"},
    {"Commissioned by (technician)", "调试人(技术人员)"},
    {"Accepted by (customer)", "验收人(客户)"},
    {"Name", "姓名"},
    {"Date", "日期"},
    {"Signature", "签名"},
    {"Verdict", "结论"},
    {"Criterion 1: in every gate, the trigger and motionless hold thresholds keep at least %1 dB over the empty "
     "room's maximum (on the 0.01 dB grid of the thresholds).",
     "判据 1:每个距离门的触发门限和静止保持门限均高于空场最大值至少 %1 dB(按门限的 0.01 dB 刻度)。"},
    {"Criterion 2: the walk-through's moving energy exceeds the trigger threshold at least once in every gate "
     "inside the detection range (0 m to %1 m).",
     "判据 2:走动测试中,检测范围(0 m 至 %1 m)内每个距离门的运动能量至少一次超过触发门限。"},
    {"Criterion 2 (detection in every gate inside the detection range, 0 m to %1 m) was not checked: the report "
     "has no walk-through.",
     "判据 2(检测范围 0 m 至 %1 m 内每个距离门均能检测到)未检查:本报告没有走动测试。"},
    {"Walk-through reports", "走动测试报告数"},
    {"Walk-through file", "走动测试文件"},
    {"Reports", "报告数"},
    {"Verdict per gate", "各距离门结论"},
    {"outside", "范围外"},
    {"yes", "是"},
    {"no", "否"},
    {"Range", "距离"},
    {"False triggers (empty room)", "误触发(空场)"},
    {"Trigger margin (dB)", "触发余量 (dB)"},
    {"Motionless margin (dB)", "静止余量 (dB)"},
    {"Detected in the walk-through", "走动测试中检测到"},
    {"Result", "结果"},
    {"The walk-through covers the range from 0 m to %1 m without a gap (detection range: %2 m).",
     "走动测试连续覆盖 0 m 至 %1 m(检测范围:%2 m)。"},
    {"gate", "距离门"},
    {"Changes since the earlier commissioning", "与上次调试相比的变化"},
    {"Earlier report", "上次报告"},
    {"Before", "之前"},
    {"Now", "现在"},
    {"No parameter changed.", "没有参数变化。"},
    {"Verdict then", "当时结论"},
    {"unchanged", "未变"},
};

static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<size_t>(ReportText::Count_), "one pair per text");

}  // namespace

// The id must have a row in kTexts, because it is used as an index without a range check.
const char* ReportTextOf(ReportText id, bool chinese)
{
    const Pair& p = kTexts[static_cast<int>(id)];
    return chinese ? p.zh : p.en;
}
