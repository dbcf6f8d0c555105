#include "save_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString SaveDialogFolder(const char* remembered)
{
    if (remembered && *remembered && QFileInfo(QString::fromUtf8(remembered)).isDir()) return QString::fromUtf8(remembered);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}
