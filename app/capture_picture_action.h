// The charts' picture menus of the window: every chart's pictures are named after its title
// and the time; the capture page's are named after its gate too, leave out its mouse help, and
// add "Save the three charts...": the moving, motionless and range charts stacked as one PNG,
// with the loaded file's name (or the recording's) and the time window in the top right corner.
#pragma once

#include <QString>

class CDataProcessDlg;
class CWaveWnd;
class QWidget;

// Every chart of window gets its picture menu, named after its title.
void AttachChartPictureMenus(QWidget& window);
// The capture page's three charts: the gate in the names, no mouse help, the combined action.
void AttachCapturePictureAction(CDataProcessDlg& page);
// Text item 0 of the chart ("" when it has none).
QString ChartTitle(CWaveWnd* chart);
// "gate3": the gate the capture page shows.
QString CapturePictureDetail(const CDataProcessDlg& page);
// "RadarData_1.dat  12.0 s - 32.0 s": the file shown and the window's first and last second.
QString CapturePictureCornerText(const CDataProcessDlg& page);
// Composes and saves through the UI seam; true when written.
bool SaveCapturePicture(CDataProcessDlg& page);
