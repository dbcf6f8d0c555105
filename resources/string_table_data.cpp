// The string table in English (1033) and Simplified Chinese (2052). UTF-8 literals, sorted by
// id. Entries used as printf formats carry the same conversions, in the same order, in both
// languages; "\r\n" is a line break.
#include "string_table.h"

#include <iterator>

namespace {

constexpr StringTableEntry kStrings[] = {
    {102, "Windows socket init failed.", "Windows 套接字初始化失败。"},

    // Message box captions and the realtime page's Start/Pause button.
    {10000, "Error", "错误"},
    {10001, "Note", "提示"},
    {10002, "Success", "成功"},
    {10003, "Start", "开始"},
    {10004, "Pause", "暂停"},
    {10005, "Scroll (+Ctrl): Zoom Y(X) axis\r\n Click: Shift X/Y axis\r\n Double click: Reset",
     "滚轮(+CTRL): Y(X)轴缩放\r\n左键: X/Y轴平移\r\n左键双击: 恢复"},

    // Main window: connection.
    {10100, "Connect", "连接设备"},
    {10101, "Disconn.", "断开设备"},
    {10102, "No Device Detected", "无串口设备"},
    {10103, "Device Not Connected", "设备未连接"},
    {10104, "Failed to open device", "串口设备打开失败"},
    {10106, "Failed to set data transfer mode ", "启动数据透传模式失败"},
    {10107, "Failed to set function mode", "启动功能模式失败"},

    // Raw stream storage.
    {10120, "Data Storage", "数据存储"},
    {10121,
     "Data storage is enabled. The estimated data storage speed is %s bytes per hour. Please "
     "ensure there is sufficient disk space.",
     "数据存储已开启，预计存储数据量 %s 字节 / 小时，请确保磁盘有足够空间。"},

    // Parameter page.
    {10150, "Succeed reading parameters", "读取参数成功"},
    {10151, "Failed to read parameters", "读取参数失败"},
    {10152, "Succeed setting parameters", "写入参数成功"},
    {10153, "Failed to set parameters", "写入参数失败"},
    {10154,
     "The unmanned delay time must be greater than 5 seconds! \r\n\r\n It is recommended to "
     "configure the unmanned delay time to be over 20 seconds;\r\n if the delay time is too "
     "short, the static detection capability will be weakened.",
     "无人延迟时间须大于5秒!\r\n\r\n建议无人延迟时间配置在20秒以上；\r\n如果延迟时间过小，静卧检测能力会有所减弱。"},
    {10155,
     "It is recommended to configure the unmanned delay time to be over 20 seconds; \r\n if the "
     "delay time is too short, the static detection capability will be weakened.",
     "建议无人延迟时间配置在20秒以上；\r\n如果延迟时间过小，静卧检测能力会有所减弱。"},

    // Capture page: button and chart texts, tooltips.
    {10200, "Capture Data", "采集数据"},
    {10201, "Stop Capture", "停止采集"},
    {10210, "Moving Info.", "运动信息"},
    {10212, "Time (sec.)", "时间(秒)"},
    {10213, "--Energy Value", "--能量值"},
    {10214, "--Trigger Threshold", "--触发门限"},
    {10216, "No. %.1fs Target Energy: %.1f dB", "第%.1fs 目标能量: %.1fdB"},
    {10217, "No. %.1fs Trigger Energy: %.1f dB", "第%.1fs 触发能量: %.1fdB"},
    {10220, "Motionless Info.", "微动 & 静止信息"},
    {10222, "Time (sec.)", "时间(秒)"},
    {10223, "--Energy Value", "--能量值"},
    {10224, "--Motionless Threshold", "--微动 & 静止门限"},
    {10225, "No. %.1fs Target Energy: %.1f dB", "第%.1fs 目标能量: %.1fdB"},
    {10226, "No. %.1fs Hold Energy: %.1f dB", "第%.1fs 保持能量: %.1fdB"},
    {10230, "Range Information", "距离信息"},
    {10231, "Range (m)", "距离(米)"},
    {10232, "Time (sec.)", "时间(秒)"},
    {10233, "No.%.1fs Range: %.1f m", "第%.1fs 距离: %.1f米"},

    // Realtime page: target display, power interference, chart texts, tooltips.
    {10300, "Target Range: %.2f m\r\n", "目标距离: %.2f米\r\n"},
    {10301, "Power Interference not init", "未进行电源干扰检测"},
    {10302, "NO Power Interference detected", "无电源干扰"},
    {10303, "Detected abnormal power supply", "检测到疑似电源异常"},
    {10304,
     "Interference frequency [%d] kHz.\r\n\r\n【Recommendation】:\r\n  - Confirm the power supply "
     "interference frequency (test equipment such as oscilloscope);\r\n  - Use a power supply "
     "with a frequency of 80 kHZ or higher;\r\n  - Use an isolated power supply to improve "
     "isolation;",
     "干扰频率【%d】kHZ\r\n\r\n【建议】\r\n  · 确认电源干扰频率（示波器等测试设备）\r\n  · "
     "使用频率80 kHZ以上电源\r\n  · 使用隔离电源提高隔离度"},
    {10310, "Moving Info.", "运动信息"},
    {10313, "--Energy Value", "--能量值"},
    {10314, "--Trigger Threshold", "--触发门限"},
    {10316, "Range %.1f m Target Energy: %.1f dB", "距离%.1f米 目标能量: %.1fdB"},
    {10317, "Range %.1f m Trigger Energy: %.1f dB", "距离%.1f米 触发能量: %.1fdB"},
    {10320, "Motionless Info.", "微动 & 静止信息"},
    {10323, "--Energy Value", "--能量值"},
    {10324, "--Motionless Threshold", "--微动 & 静止门限"},
    {10325, "Range %.1f m Target Energy: %.1f dB", "距离%.1f米 目标能量: %.1fdB"},
    {10326, "Range %.1f m Hold Energy: %.1f dB", "距离%.1f米 保持能量: %.1fdB"},
    {10327, "Detecting motionless human...", "生命检测中..."},
    {10330, "Range VS Time", "距离VS时间"},
    {10331, "Range (m)", "距离(米)"},
    {10332, "Time (sec.)", "时间(秒)"},
    {10333, "No. %.1fs Range: %.1f m", "第%.1fs 距离: %.1f米"},

    // Threshold generation.
    {10350, "Successfully generated.\r\n", "门限生成成功。\r\n"},
    {10351,
     "When generating thresholds, there is interference at a distance of %s meters from the "
     "radar in the environment; it is recommended to investigate the interference source and "
     "regenerate the threshold",
     "门限生成时环境中在距离雷达 %s 米处存在干扰，建议排查干扰源后，重新生成门限"},
    {10352, "Generate failed.", "门限生成失败。"},
    {10353, "Power interference detected during generation, please regenerate.",
     "生成时存在干扰请重新生成。"},
    {10354, "Threshold generation in progress...", "门限生成准备中......"},
    {10355, "Generate progress: %3d%%", "生成进度: %3d%%"},

    // Saturation detection.
    {10370, "Click the Prepare Calibration button.", "请先点击准备饱和检测按钮"},
    {10371,
     "Send prepare saturation detection command successfully.\r\nPlease power cycle and click "
     "the Start Calibration button to continue.\r\nKeep the software open during the process.",
     "发送准备饱和检测指令成功,\r\n请重新上电后点击开始饱和检测按钮继续,\r\n期间保持本软件持续打开"},
    {10372, "Send prepare saturation detection command failed.", "发送准备饱和检测指令失败"},
    {10373,
     "Saturation detection function executed successfully; please adjust the threshold before "
     "use.",
     "饱和检测功能执行成功，请调整门限后使用"},
    {10374,
     "Saturation detection function execution failed; please adjust the casing or replace the "
     "casing.",
     "饱和检测功能执行失败，请调整外壳安装或更换外壳"},
    {10375, "Saturation detection command interaction failed.", "饱和检测命令交互失败"},

    // Firmware page: download.
    {10402, "Failed to open the bin file, please check the directory!", "打开bin文件失败，请检查路径！"},
    {10403, "Port No. cannot be NULL!", "端口号不能为空！"},
    {10404, "Failed to open the port device!", "打开当前端口设备失败！"},
    {10405, "Obtaining firmware information\r\n", "开始获取固件信息\r\n"},
    {10406, "Failed to enable program!\r\n", "使能编程指令失败！\r\n"},
    {10407, "Failed to obtain operation mode!\r\n", "获取运行模式失败\r\n"},
    {10408, "Failed to obtain device ID\r\n", "获取设备ID失败\r\n"},
    {10409, "Failed to obtain program partition information\r\n", "获取编程分区信息失败\r\n"},
    {10410, "Bin file error!", "bin文件错误！"},
    {10411, "Please choose the download partition!", "未选择下载分区！"},
    {10412, "Software-Reset Failed!\r\n", "软件复位指令失败！\r\n"},
    {10413, "Failed to send bin file information, error code: %d\r\n",
     "发送bin文件信息失败，错误代码：%d\r\n"},
    {10414, "Failed to download, serial no.: %d, error code: %d\r\n",
     "下载失败, 包序号：%d，错误代码：%d\r\n"},
    {10415, "Downloading… \r\n", "下载中。。。。\r\n"},
    {10416, "Download successful! \r\n", "下载成功！\r\n"},
    {10417, "Size of bin file: %d byte\r\n", "bin文件大小：%d byte\r\n"},
    {10418, "Checksum: 0x%08x\r\n", "校验和：0x%08x\r\n"},
    {10419, "Download Progress: %.2f%%\r\n", "下载进度：%.2f%%\r\n"},
    {10420, "Each pack must be more than 20 byte\r\n", "每个包大小必须大于 20 byte\r\n"},
    {10421, "Device ID: 0x%x\r\n", "设备ID：0x%x\r\n"},
    {10422, "Current Firmware: %s", "当前运行固件: %s"},
    {10423, "Device ID: Unknown", "设备ID: Unknown"},

    // Firmware page: online catalogue, new-version notice.
    {10431, "Logon Failed\r\n", "服务器登录失败\r\n"},
    {10432, "Get Version Failed\r\n", "获取版本信息失败\r\n"},
    {10433, "Download FW File Failed\r\n", "服务器文件下载失败\r\n"},
    {10434, "Download Progress: %d, Speed: %.2fKBps", "下载进度: %d, 速度: %.2fKBps"},
    {10440, "New version (%s) is available, please click [Update Firmware] to download",
     "发现新版本（%s），请点击【更新固件】下载"},

    // Parameter page: why a parameter file could not be loaded or saved.
    {10500, "Failed to load the parameter file ", "载入参数文件失败："},
    {10501, "The file does not exist.", "文件不存在。"},
    {10502, "The file cannot be read.", "文件无法读取。"},
    {10503, "The file is not a valid XML file.", "文件不是有效的XML文件。"},
    {10504, "The file holds no RadarParam element.", "文件中没有RadarParam元素。"},
    {10505, "Failed to save the parameter file ", "保存参数文件失败："},
    {10506, "The file is larger than 16 MB.", "文件大于16 MB。"},

    // Main window: status line, self-closing message button (shell).
    {10510, "%s, %s baud", "%s，%s 波特"},
    {10511, "Log", "日志"},
    {10512, "%s, SN %s", "%s，SN %s"},
    {10513, "Connected", "已连接"},
    {10514, "Not connected", "未连接"},
    {10515, "Link lost", "连接已断开"},
    {10516, "Link lost, reconnecting when %s returns", "连接已断开，%s 恢复后重新连接"},
    {10517, "No port selected", "未选择串口"},
    {10518, "OK", "确定"},
    {10519, "Data folder", "数据文件夹"},
    {10520, "Opens the folder with appConfig.xml, Log, SaveData and CaptureData",
     "打开存放 appConfig.xml、Log、SaveData 和 CaptureData 的文件夹"},
    {10521, "Cannot open the folder %s", "无法打开文件夹 %s"},
    {10522, "Shows the lines of the run's log file", "显示本次运行日志文件的内容"},
    {10523, "Interface language", "界面语言"},
    {10524, "The interface language changes when the tool is started again.", "界面语言将在下次启动本工具时生效。"},

    // Realtime page and its dialogs: link lost, one user of the stream, freeze, shortcuts.
    {10550, "Saturation detection ended: the link to the module was lost.", "饱和检测中止：与模块的连接已断开。"},
    {10551, "Stop the realtime stream before the saturation detection.", "请先停止实时数据显示，再进行饱和检测。"},
    {10552, "The saturation detection is running: the realtime stream cannot start.", "饱和检测正在进行，无法启动实时数据显示。"},
    {10553, "The new thresholds could not be read back from the module.", "无法从模块读回新的门限。"},
    {10554, "No data", "无数据"},
    {10555, "Freeze", "冻结"},
    {10556, "Resume", "继续"},
    {10557, "Start or stop the realtime stream (Space)", "开始或停止实时数据显示（空格键）"},
    {10558, "Freeze the charts and texts; the stream, the history and the capture file go on (F)",
     "冻结图表和文字；数据流、历史和采集文件照常继续（F）"},
    {10559, "Energy %.1f dB, threshold %.1f dB, margin %.1f dB", "能量 %.1f dB，门限 %.1f dB，余量 %.1f dB"},

    // Capture page: the line above the charts (what is loaded, what part is shown, why a
    // recording stopped) and the load's file errors.
    {10580, "Not a capture file (a folder, a device or a pipe):\r\n%s", "不是采集文件（文件夹、设备或管道）：\r\n%s"},
    {10581, "Cannot read the capture file:\r\n%s", "无法读取采集文件：\r\n%s"},
    {10582, "%s: %s records, %s.", "%s：%s 条记录，%s。"},
    {10583, " Shown: the first %s (%s); a slice of %s s and Load Data again shows all.",
     " 显示：前 %s 条（%s）；切片时间设为 %s 秒后重新载入可全部显示。"},
    {10584, " Shown: the first %s (%s); Export CSV writes all.", " 显示：前 %s 条（%s）；导出CSV可输出全部记录。"},
    {10585, "Link lost, recording stopped: %s files kept in %s (last %s).", "连接断开，采集已停止：%s 个文件保存在 %s（最后一个 %s）。"},
    {10586, "Recording into %s", "正在采集到 %s"},
    {10587, "Recorded %s files into %s", "已采集 %s 个文件到 %s"},
    {10588, "The saturation detection holds the module: the recording cannot start.", "饱和检测正在占用模块，无法开始采集。"},

    // Firmware page and catalogue: image and package limits, skin limits, the confirmation
    // before a flash and the version after it, why a catalogue step failed.
    {10610, "The image file is larger than %u bytes, more than any firmware image: nothing was sent.\r\n",
     "镜像文件大于 %u 字节，超出任何固件镜像的大小：未发送任何数据。\r\n"},
    {10611, "The package was refused.\r\n", "固件包被拒绝。\r\n"},
    {10612, "The skin file %s is refused: %s", "界面文件 %s 被拒绝：%s"},
    {10613, "it is nested deeper than %d levels", "其嵌套超过 %d 层"},
    {10614, "it is larger than %lld bytes", "其大小超过 %lld 字节"},
    {10615, "Write this image into the module?\r\n\r\nFile: %s\r\nSize: %u bytes\r\nChecksum: 0x%08x\r\nPartition: App%d\r\nFirmware the module runs now: %s",
     "是否将此镜像写入模块？\r\n\r\n文件：%s\r\n大小：%u 字节\r\n校验和：0x%08x\r\n分区：App%d\r\n模块当前运行的固件：%s"},
    {10616, "unknown", "未知"},
    {10617, "Download cancelled: nothing was sent.\r\n", "已取消下载：未发送任何数据。\r\n"},
    {10618, "The module now reports version %s (before: %s).\r\n", "模块现在报告版本 %s（之前：%s）。\r\n"},
    {10619, "The module still reports version %s: the image did not change it.\r\n",
     "模块仍报告版本 %s：该镜像未改变版本。\r\n"},
    {10620, "The module's version could not be read after the download.\r\n", "下载后无法读取模块的版本。\r\n"},
    {10621, "Firmware package %s: %s\r\n", "固件包 %s：%s\r\n"},
    {10622, "Cause: %s", "原因：%s"},
    {10623, "This file is not a firmware image: %s", "该文件不是固件镜像：%s"},
    {10624, "no catalogue address is configured (CatalogueUrl of Download in appConfig.xml)",
     "未配置固件目录地址（appConfig.xml 中 Download 的 CatalogueUrl）"},
    {10625, "the boot loader (no version)", "引导程序（无版本）"},

    // Capture page: export, loading, file errors.
    {10650, "Export CSV", "导出CSV"},
    {10651, "Loading Capture Data...", "正在载入采集数据..."},
    {10652, "Cannot open the capture file:\r\n%s", "无法打开采集文件：\r\n%s"},
    {10653, "Recording stopped: the capture file could not be written (disk full or folder not writable):\r\n%s\r\nThe files written before are kept.",
     "采集已停止：采集文件无法写入（磁盘已满或文件夹不可写）：\r\n%s\r\n之前写入的文件均已保留。"},
    {10654, "Recording stopped: no new capture file could be created in:\r\n%s\r\nThe files written before are kept.",
     "采集已停止：无法在以下文件夹中创建新的采集文件：\r\n%s\r\n之前写入的文件均已保留。"},
    {10655, "Cannot create the save folder:\r\n%s", "无法创建保存文件夹：\r\n%s"},
    {10656, "Load a capture file first.", "请先载入采集文件。"},
    {10657, "Cannot write the CSV file:\r\n%s", "无法写入CSV文件：\r\n%s"},
    {10658, "%lld records exported to:\r\n%s", "已导出 %lld 条记录到：\r\n%s"},
    {10659, "Not a file but a device or a pipe; the CSV is written only into a file:\r\n%s",
     "不是文件，而是设备或管道；CSV只写入文件：\r\n%s"},

    // Capture page: thresholds suggested from the loaded recording (the empty room's).
    {10680, "Suggest Thresholds", "建议门限"},
    {10681, "Thresholds suggested from the empty room's recording", "根据空房间采集数据建议的门限"},
    {10682, "Margin (dB):", "余量(dB)："},
    {10683, "Empty room's statistic:", "空房间统计量："},
    {10684, "Maximum", "最大值"},
    {10685, "Quantile", "分位数"},
    {10686, "Save Parameter File...", "保存参数文件..."},
    {10687, "Close", "关闭"},
    {10688, "Gate (m)", "距离门(米)"},
    {10689, "Moving, empty room", "空房间运动能量"},
    {10690, "Trigger now", "当前触发门限"},
    {10691, "Trigger suggested", "建议触发门限"},
    {10692, "Motionless, empty room", "空房间微动能量"},
    {10693, "Motionless now", "当前微动门限"},
    {10694, "Motionless suggested", "建议微动门限"},
    {10695, "Margin now (dB)", "当前余量(dB)"},
    {10696, "False triggers now \u2192 suggested", "误触发 当前 \u2192 建议"},
    {10697, "%s: %s reports of the empty room; statistic: %s; margin %s dB. Suggested thresholds in magenta on the charts.",
     "%s：空房间 %s 条记录；统计量：%s；余量 %s dB。图表中的品红色曲线为建议门限。"},
    {10698, "The suggested thresholds were saved to:\r\n%s", "建议门限已保存到：\r\n%s"},
    {10699, "Cannot write the parameter file:\r\n%s", "无法写入参数文件：\r\n%s"},
    // Firmware page: recovery after a broken download, skin file faults.
    {10700, "The module stays in its boot loader: download the image again to complete the update.\r\n",
     "模块停留在引导程序中：请重新下载固件以完成更新。\r\n"},
    {10701, "The skin file %s has no control named \"%s\".", "界面文件 %s 缺少名为 \"%s\" 的控件。"},
    {10702, "The skin file %s cannot be loaded: %s", "无法加载界面文件 %s：%s"},

    // Parameter page: marked fields, comparison with the module, revert, Set's read-back.
    {10703, "Compare with Module", "与模块比较"},
    {10704, "Revert", "恢复模块值"},
    {10705, "Values that differ from the module: %d (marked)", "%d 个值与模块不同（已标记）"},
    {10706, "All values match the module's last read", "所有值与模块上次读取的值一致"},
    {10707, "Not read from the module yet", "尚未从模块读取"},
    {10708, "Values changed, not written to a module yet: %d (marked)", "%d 个值已修改，尚未写入模块（已标记）"},
    {10709, "Module: %s %s", "模块值：%s %s"},
    {10710, "Not written to a module yet", "尚未写入模块"},
    {10711, "Attribute", "参数"},
    {10712, "Page", "页面值"},
    {10713, "Module", "模块值"},
    {10714, "Unit", "单位"},
    {10715, "%d of %d values differ from the module's last read", "%d 个值与模块上次读取的值不同（共 %d 个）"},
    {10716, "Values on the page that the module does not hold: %d\r\n%s\r\nWrite the page's values to the module?\r\n\r\nYes: write mine to the module.\r\nNo: keep the module's values (the page's changes are dropped).",
     "页面中有 %d 个值与模块不同：\r\n%s\r\n是否将页面的值写入模块？\r\n\r\n是：将我的值写入模块。\r\n否：保留模块的值（放弃页面的修改）。"},
    {10717, "%s: page %s %s, module %s %s", "%s：页面 %s %s，模块 %s %s"},
    {10718, "... and %d more", "……另有 %d 项"},
    {10719, "The parameters were written, but the module did not take %d values (marked):\r\n%s",
     "参数已写入，但模块未接受 %d 个值（已标记）：\r\n%s"},
    {10720, "The parameters were written, but reading them back failed: what the module holds is not known.",
     "参数已写入，但回读失败：模块当前的值未知。"},
    {10721, "Read the module first: there are no module values to compare with.", "请先读取模块：没有可比较的模块值。"},

    // Suggested thresholds on the capture page's charts; the commissioning report of the connected
    // module; a saved suggestion over the realtime page's charts.
    {10722, "Suggested threshold", "建议门限"},
    {10723, "Stop the recording or the loading first.", "请先停止采集或载入。"},
    {10724, "The file holds no reports:\r\n%s", "文件中没有记录：\r\n%s"},
    {10725, "Report...", "报告..."},
    {10726, "Recording the module's reports for the commissioning report: %s of %s s, %s reports",
     "正在记录模块数据以生成调试报告：%s / %s 秒，%s 条记录"},
    {10727, "Cancel", "取消"},
    {10728, "The parameters could not be read from the module; no report was made.", "无法从模块读取参数，未生成报告。"},
    {10729, "The link to the module was lost during the recording; no report was made.", "记录期间与模块的连接断开，未生成报告。"},
    {10730, "The recording holds no reports: the module sent nothing. No report was made.",
     "记录中没有数据：模块未发送任何数据，未生成报告。"},
    {10731, "Cannot create the recording's folder:\r\n%s", "无法创建记录文件夹：\r\n%s"},
    {10732, "Cannot write the report:\r\n%s", "无法写入报告：\r\n%s"},
    {10733, "Report written:\r\n%s\r\n%s\r\n%s reports, %s gates with less than 3 dB margin.",
     "报告已写入：\r\n%s\r\n%s\r\n%s 条记录，%s 个距离门余量不足 3 dB。"},
    {10734, "The capture page is recording or loading: stop it before making a report.", "数据采集页面正在采集或载入：请先停止，再生成报告。"},
    {10735, "Cannot load the parameter file:\r\n%s", "无法载入参数文件：\r\n%s"},
    {10736, "Show Suggestion...", "显示建议门限..."},
    {10737, "Hide Suggestion", "隐藏建议门限"},
    {10738, "--Suggested: %s", "--建议：%s"},

    // Port list: ports the user may not open, hot-plug, typed paths, reconnect.
    {10750, "You may not open these serial ports: %s", "您没有权限打开这些串口：%s"},
    {10751, "To fix it, add your user to the group %s, then log out and in again:\r\nsudo usermod -aG %s $USER",
     "解决方法：将您的用户加入 %s 组，然后注销并重新登录：\r\nsudo usermod -aG %s $USER"},
    {10752, "To fix it, unplug the module and plug it in again: the installed rule %s then gives you access.",
     "解决方法：拔下模块后重新插入，已安装的规则 %s 随即授予您访问权限。"},
    {10753, " (no access)", "（无权限）"},
    {10754, "Link lost.\r\nWaiting for %s", "连接已断开，\r\n等待 %s"},
    {10755, "No such port: %s", "串口不存在：%s"},

    // Chart context menu.
    {10760, "Save picture...", "保存图片..."},
    {10761, "Copy picture", "复制图片"},
    {10762, "PNG pictures (*.png)", "PNG 图片 (*.png)"},
    {10763, "Failed to save the picture %s", "图片保存失败：%s"},
    {10764, "Save the three charts...", "保存三个图表..."},

    // Suggest Thresholds: a recording that is not an empty room.
    {10800, "Not an empty room: %s of its %s reports (%s %%) have a target, more than %s %%. Thresholds over it would "
            "blind the module where the target was.",
     "不是空房间：有目标的记录 %s 条，共 %s 条（%s%%），超过 %s%%。据此设定的门限会使模块在目标所在处失明。"},
    {10801, "Save the suggested thresholds anyway?", "仍要保存建议门限吗？"},

    // Report...: what it asks before it starts, and between its two recordings.
    {10820, "Commissioning report", "调试报告"},
    {10821, "Site", "现场"},
    {10822, "Customer", "客户"},
    {10823, "Technician", "技术人员"},
    {10824, "Report ID", "报告编号"},
    {10825, "Empty room: record", "空场：录制"},
    {10826, "Walk-through: record (0: none)", "走动测试：录制（0：不做）"},
    {10827, "Start", "开始"},
    {10828, "Cancel", "取消"},
    {10829, "The empty room is recorded. Walk through the detection range now: the walk-through is recorded for %s s "
            "once this message is closed.",
     "空场已录制。现在请在检测范围内走动：关闭此消息后录制 %s 秒走动测试。"},
    {10830, "Recording the walk-through: %s of %s s, %s reports", "正在录制走动测试：%s / %s 秒，%s 条报告"},

    // The parameter page's questions before its own values are dropped, and its two marks.
    {10850, "The page holds %d values of its own that are neither written to the module nor saved.\r\nReplace them with the file's values?",
     "页面中有 %d 个自己的值，既未写入模块也未保存。\r\n是否用文件中的值替换？"},
    {10851, "Replace", "替换"},
    {10852, "Cancel", "取消"},
    {10853, "The parameter page holds %d values that were not written to the module.\r\nWrite them to the module before closing?",
     "参数页面中有 %d 个值尚未写入模块。\r\n关闭前是否写入模块？"},
    {10854, "Write", "写入"},
    {10855, "Discard", "放弃"},
    {10856, "\r\nFrom a file, not written yet: %d (blue)", "\r\n来自文件、尚未写入：%d（蓝色）"},
    {10857, "Differences only", "仅显示差异"},

    // The firmware page's wait for the catalogue.
    {10858, "Waiting for the firmware catalogue...", "正在等待固件目录……"},
    {10859, "Cancelled: the catalogue was not waited for any longer.\r\n", "已取消：不再等待固件目录。\r\n"},

    // The main window's port box.
    {10860, "A port the list does not show can be typed as a path (/dev/pts/3, a link).", "列表中没有的串口可以输入其路径（如 /dev/pts/3 或链接）。"},

    // The capture page's line for one file or one record.
    {10861, "Link lost, recording stopped: 1 file kept in %s (last %s).", "连接断开，采集已停止：1 个文件保存在 %s（最后一个 %s）。"},
    {10862, "Recorded 1 file into %s", "已采集 1 个文件到 %s"},
    {10863, "%s: 1 record, %s.", "%s：1 条记录，%s。"},

    // The realtime page after a lost link.
    {10864, "Link lost at %s", "连接于 %s 断开"},
    // Realtime page: sharing its live view.
    {10950, "Share...", "分享..."},
    {10951, "Share the live view", "分享实时视图"},
    {10952, "Anyone who opens this address can watch this module's live view (read only) until you stop sharing "
            "or close this window:",
     "打开此地址的任何人都可以观看此模块的实时视图（只读），直到您停止分享或关闭此窗口："},
    {10953, "Copy address", "复制地址"},
    {10954, "Stop sharing", "停止分享"},
    {10955, "Could not share the live view: %s", "无法分享实时视图：%s"},
    {10956, "Connect the module and start the realtime view first.", "请先连接模块并开始实时显示。"},
};

constexpr bool StrictlyAscending()
{
    for (std::size_t i = 1; i < std::size(kStrings); ++i) {
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    }
    return true;
}
static_assert(StrictlyAscending(), "string table ids must be unique and ascending");

}  // namespace

// The array converts to a span of its address and length, so no entry is copied and callers can
// hold the span or pointers into it for as long as the program runs. It stands outside the unnamed
// namespace because string_table.cpp calls it for each lookup, while the array itself stays
// private to this file. The entries are const and set at compile time, so the table can be read
// before other static objects are initialised, and from several threads without locking.
std::span<const StringTableEntry> AllStrings() { return kStrings; }
