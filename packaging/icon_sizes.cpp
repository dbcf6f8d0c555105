// Writes the window icon in the icon theme's sizes: icon_sizes SOURCE.png OUT_DIR SIZE...
// gives OUT_DIR/<n>x<n>/apps/halvex8k.png for each size.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Returns 2 for wrong arguments and 1 for a failed read or write. The first failure ends the run,
// and sizes written before it stay on disk.
int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: icon_sizes SOURCE.png OUT_DIR SIZE...\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "icon_sizes: cannot read %s\n", argv[1]);
        return 1;
    }
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int i = 3; i < argc; ++i) {
        // atoi gives 0 for text that is no number, which the range check then refuses.
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "icon_sizes: bad size %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        if (!QDir().mkpath(dir)) return 1;
        // Scales from the full source each time, so blur does not build up. The shape is kept
        // without padding: 200x100 at size 64 becomes 64x32.
        const QImage scaled = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!scaled.save(dir + QStringLiteral("/halvex8k.png"), "PNG")) {
            std::fprintf(stderr, "icon_sizes: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
