#include "report_texts.h"

#include <cstddef>

namespace {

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
    {"Gates marked ! have less than 3 dB between a threshold and the recorded maximum.",
     "标有 ! 的距离门门限与录制最大值之差小于 3 dB。"},
    {"Every gate has at least 3 dB between its thresholds and the recorded maximum.",
     "所有距离门的门限均高于录制最大值至少 3 dB。"},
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
};

static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<size_t>(ReportText::Count_), "one pair per text");

}  // namespace

const char* ReportTextOf(ReportText id, bool chinese)
{
    const Pair& p = kTexts[static_cast<int>(id)];
    return chinese ? p.zh : p.en;
}
