// Writes the demo firmware catalogue into a folder: for each demo version a zip package with
// APP0.bin and APP1.bin (small images carrying the version marker the module reports after
// booting them), and index.json naming the packages with their SHA-256 and size.
//   hx_demo_catalogue_gen OUT_DIR
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zip.h>

#include <cstdio>

namespace {

constexpr int kImageSize = 8 * 1024;

// Fills the image with a repeating pattern and puts the version marker at offset 64. The partition
// number shifts the pattern: for v1.1.0, byte 0 is 6 in partition 0 and 13 in partition 1. The
// demo versions all have the same length, so only the marker tells their images apart.
QByteArray DemoImage(const QByteArray& version, int partition)
{
    QByteArray image(kImageSize, '\0');
    for (int i = 0; i < kImageSize; ++i) image[i] = static_cast<char>((i * 31 + partition * 7 + version.size()) & 0xFF);
    const QByteArray marker = "HX8K-VERSION=" + version;
    // The marker and its terminating NUL replace exactly as many bytes as they occupy (20 for
    // v1.1.0, offsets 64 to 83), so the image keeps its size.
    image.replace(64, marker.size() + 1, marker + '\0');
    return image;
}

bool WritePackage(const QString& path, const QByteArray& version)
{
    QFile::remove(path);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    // libzip does not copy these buffers and reads them in zip_close, so they must outlive the
    // loop.
    QByteArray images[2] = {DemoImage(version, 0), DemoImage(version, 1)};
    for (int p = 0; p < 2; ++p) {
        zip_source_t* src = zip_source_buffer(z, images[p].constData(), static_cast<zip_uint64_t>(images[p].size()), 0);
        const QByteArray name = "APP" + QByteArray::number(p) + ".bin";
        // On success the archive takes ownership of src; on failure it stays with the caller,
        // which must free it.
        const zip_int64_t index = src ? zip_file_add(z, name.constData(), src, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (src) zip_source_free(src);
            zip_discard(z);
            return false;
        }
        // A fixed time keeps the packages (and their hashes) the same from build to build.
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(index), 1767225600, 0);
    }
    // The archive is written out only here, so a full disk shows up as a failure of this call.
    return zip_close(z) == 0;
}

}  // namespace

// Returns 2 for a wrong argument count and 1 for a failed step. The index is written last, so a
// package that fails leaves no new index naming it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: hx_demo_catalogue_gen OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) return 1;
    QJsonArray versions;
    for (const char* v : {"v1.1.0", "v1.2.0", "v1.3.0"}) {
        const QByteArray version(v);
        const QString name = QStringLiteral("package_%1.zip").arg(QString::fromLatin1(version));
        const QString path = out + QLatin1Char('/') + name;
        if (!WritePackage(path, version)) {
            std::fprintf(stderr, "hx_demo_catalogue_gen: cannot write %s\n", qPrintable(path));
            return 1;
        }
        // Read back after the archive is closed, so the hash and size describe the bytes on disk.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return 1;
        const QByteArray bytes = f.readAll();
        QJsonObject o;
        o.insert(QStringLiteral("version"), QString::fromLatin1(version));
        // A bare file name is resolved against the index's own address, so the folder can be moved
        // as a whole.
        o.insert(QStringLiteral("package"), name);
        o.insert(QStringLiteral("sha256"),
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        o.insert(QStringLiteral("size"), static_cast<double>(bytes.size()));
        o.insert(QStringLiteral("notes"), QStringLiteral("Demo firmware %1").arg(QString::fromLatin1(version)));
        versions.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("versions"), versions);
    QFile index(out + QStringLiteral("/index.json"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    index.write(QJsonDocument(root).toJson());
    return index.error() == QFile::NoError ? 0 : 1;
}
