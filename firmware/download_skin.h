// The firmware page's skin: Skin/{ENG|CHS}/Download/Download_FW.xml of the program folder
// (copied there from the program's data folder when missing), a Qt Designer file loaded at
// run time. A skin larger or deeper than a real one can be is refused before the loader sees
// it (the loader recurses per level and would overflow the stack); a skin that lacks a named
// control, or has it of another kind, is refused too.
#pragma once

#include <QString>

class QWidget;

// Far above the shipped skins (11 KiB, 11 levels).
constexpr qint64 kSkinMaxBytes = 1 << 20;
constexpr int kSkinMaxDepth = 64;

struct SkinLoad {
    QWidget* skin = nullptr;  // child of the parent given; null when refused
    QString path;
    QString error;  // empty when the skin loaded with every named control
};
SkinLoad LoadDownloadSkin(const QString& programFolder, QWidget* parent);
