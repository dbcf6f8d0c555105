// The firmware page as the main window sees it: a child window titled "DownloadDlg" that
// holds its own copy of the serial settings and answers whether the local firmware folder has
// an image newer than the module's. The download itself is not on this page yet.
#pragma once

#include "base_string.h"
#include "serial_setting.h"

#include <QString>
#include <QWidget>

class QLabel;

class CDownloadDlg : public QWidget {
    Q_OBJECT
public:
    CDownloadDlg();
    ~CDownloadDlg() override;

    // Child window of parent, hidden until the main window shows it.
    bool Create(QWidget* parent);
    bool IsCreated() const { return m_created; }

    // The main window overwrites all five fields at start-up, on every port selection and on
    // every baud rate edit.
    void SetSerialSetting(const SerialSetting& setting) { m_serial = setting; }
    const SerialSetting& GetSerialSetting() const { return m_serial; }

    // Scans Firmware/ in the program folder for *.bin images newer than moduleVersion; the
    // newest becomes the page's image path and its version goes to newerVersion.
    bool FindNewerLocalFirmware(const char* moduleVersion, CBaseStringW& newerVersion);
    QString ImagePath() const { return m_imagePath; }

private:
    bool m_created = false;
    // The page's own default speed; replaced by the main window's settings at start-up.
    SerialSetting m_serial{-1, 256000, 8, 0, 0};
    QString m_imagePath;
    QLabel* m_pathLabel = nullptr;
};
