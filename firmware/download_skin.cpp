#include "download_skin.h"

#include "device/common/data_folder.h"
#include "firmware/core/skin_choice.h"
#include "resources/string_table.h"
#include "resources/ui_language.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUiLoader>
#include <QWidget>
#include <QXmlStreamReader>

namespace {

// Every control the page relies on, with the kind it must be.
struct NamedControl {
    const char* name;
    const char* kind;  // a class name the control must inherit
};
constexpr NamedControl kControls[] = {
    {"RunningMode", "QLabel"},
    {"DeviceId", "QLabel"},
    {"DownLoadAppCombo", "QComboBox"},
    {"DownloadingInfoLable", "QWidget"},
    {"FileSize", "QLabel"},
    {"FileVerifyNum", "QLabel"},
    {"DownloadProgressText", "QLabel"},
    {"DownloadProgress", "QProgressBar"},
    {"DownloadInfoEdit", "QTextEdit"},
    {"DownloadFilePath", "QLineEdit"},
    {"UpdateFWInfoButton", "QAbstractButton"},
    {"PathButton", "QAbstractButton"},
    {"DownloadButton", "QAbstractButton"},
    {"ClearEditButton", "QAbstractButton"},
    {"CheckVersionButton", "QAbstractButton"},
    {"VersionCombo", "QComboBox"},
    {"GetFWButton", "QAbstractButton"},
    {"GetFWAndDownloadButton", "QAbstractButton"},
    {"GetVersionProgressText", "QLabel"},
    {"GetVersionProgress", "QProgressBar"},
};

QString Format(int id, const QString& a, const QString& b)
{
    return QString::asprintf(LoadStringUtf8(id), a.toUtf8().constData(), b.toUtf8().constData());
}

// Copies the skins of the data folder into the program folder when it has none (a --home
// folder), so the page reads its skin where the settings live.
void ProvideSkins(const QString& home)
{
    if (QDir(home + QStringLiteral("/Skin")).exists()) return;
    CBaseStringA data;
    if (!GetDataFolderA(data)) return;
    const QString from = QString::fromStdString(data.str()) + QStringLiteral("/Skin");
    if (QDir(from).absolutePath() == QDir(home + QStringLiteral("/Skin")).absolutePath()) return;
    for (const char* lang : {"ENG", "CHS"}) {
        const QString rel = QStringLiteral("/%1/%2").arg(QLatin1String(lang), QLatin1String(kFirmwareSkinFile));
        if (!QFile::exists(from + rel)) continue;
        QDir().mkpath(QFileInfo(home + QStringLiteral("/Skin") + rel).absolutePath());
        QFile::copy(from + rel, home + QStringLiteral("/Skin") + rel);
    }
}

// The deepest element nesting of the text, counted no further than limit + 1.
int NestingDepth(const QByteArray& text, int limit)
{
    QXmlStreamReader xml(text);
    int depth = 0, deepest = 0;
    while (!xml.atEnd() && deepest <= limit) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) deepest = std::max(deepest, ++depth);
        else if (t == QXmlStreamReader::EndElement) --depth;
    }
    return deepest;
}

}  // namespace

SkinLoad LoadDownloadSkin(const QString& home, QWidget* parent)
{
    SkinLoad r;
    ProvideSkins(home);
    r.path = QDir(home).filePath(QString::fromLatin1(FirmwareSkinFolderFor(GetProcessPreferredUILanguages())) +
                                 QLatin1Char('/') + QLatin1String(kFirmwareSkinFile));
    QFile file(r.path);
    if (QFileInfo(r.path).exists() && !QFileInfo(r.path).isFile()) {
        r.error = Format(10702, r.path, QStringLiteral("not a regular file"));
        return r;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = Format(10702, r.path, file.errorString());
        return r;
    }
    // Read no more than the limit allows, whatever the file claims.
    const QByteArray text = file.read(kSkinMaxBytes + 1);
    if (text.size() > kSkinMaxBytes) {
        r.error = Format(10612, r.path, QString::asprintf(LoadStringUtf8(strid::kItIsLargerThanBytes), static_cast<long long>(kSkinMaxBytes)));
        return r;
    }
    if (NestingDepth(text, kSkinMaxDepth) > kSkinMaxDepth) {
        r.error = Format(10612, r.path, QString::asprintf(LoadStringUtf8(strid::kItIsNestedDeeperThan), kSkinMaxDepth));
        return r;
    }
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QUiLoader loader;
    r.skin = loader.load(&buffer, parent);
    if (!r.skin) {
        r.error = Format(10702, r.path, loader.errorString());
        return r;
    }
    // Every named control must be there, of its kind; the first one missing is named.
    for (const NamedControl& c : kControls) {
        QWidget* w = r.skin->findChild<QWidget*>(QString::fromLatin1(c.name));
        if (!w || !w->inherits(c.kind)) {
            r.error = Format(10701, r.path, QString::fromLatin1(c.name));
            return r;
        }
    }
    return r;
}
