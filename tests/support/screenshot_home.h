// A screenshot program's start: a program folder whose settings file chooses the language,
// loaded as the tool loads it, and the interface font the window uses.
#pragma once

#include "device/appdata/app_settings.h"
#include "device/common/file_utils.h"
#include "controls/ui_font.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>

// False when the settings file cannot be written.
inline bool StartScreenshotHome(const QString& home, const QString& language)
{
    QDir().mkpath(home);
    QFile cfg(home + QStringLiteral("/appConfig.xml"));
    if (!cfg.open(QIODevice::WriteOnly)) return false;
    cfg.write(QStringLiteral("<?xml version=\"1.0\"?>\n<AppConfig Language=\"%1\"/>\n").arg(language).toUtf8());
    cfg.close();
    SetProgramHome(home.toStdString());
    LoadAppSettings();
    QApplication::setFont(InterfaceFont(PointsToPixels(9)));
    return true;
}
