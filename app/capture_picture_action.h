// The capture page's "Save the three charts..." on each of its charts' picture menus: the
// moving, motionless and range charts stacked as one PNG, with the loaded file's name (or the
// recording's) and the time window shown in the top right corner.
#pragma once

#include <QString>

class CDataProcessDlg;

// Adds the action to the picture menus of the page's three charts.
void AttachCapturePictureAction(CDataProcessDlg& page);
// "RadarData_1.dat  12.0 s - 32.0 s": the file shown and the window's first and last second.
QString CapturePictureCornerText(const CDataProcessDlg& page);
// Composes and saves through the UI seam; true when written.
bool SaveCapturePicture(CDataProcessDlg& page);
