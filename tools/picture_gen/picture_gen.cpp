// Draws the program's PNG pictures (resources/pictures/<id>.png) from shapes, at four times
// their largest display size so that they stay sharp when scaled down at any display scale.
// No text and no fonts: the output depends on nothing but this file.
//
//   hx_picture_gen OUTPUT_FOLDER [ID ...]     (no ids: every picture)
//
// A new picture is one more entry in kPictures.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

const QColor kPanel(42, 50, 60);
const QColor kIdle(0x6E, 0x7C, 0x8C);
const QColor kActive(0x2E, 0xE6, 0x5A);
const QColor kWarning(0xFF, 0xC0, 0x1E);
const QColor kWarningDark(0x3A, 0x2A, 0x00);

// A standing person, centred at cx, feet at bottom, height h.
void Person(QPainter& p, double cx, double bottom, double h, const QColor& c)
{
    const double head = h * 0.17;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(cx, bottom - h + head), head, head);
    QPainterPath body;
    const double top = bottom - h + 2.25 * head;
    const double sw = h * 0.20;  // half shoulder width
    body.moveTo(cx - sw, top + sw * 0.6);
    body.quadTo(cx - sw, top, cx - sw * 0.4, top);
    body.lineTo(cx + sw * 0.4, top);
    body.quadTo(cx + sw, top, cx + sw, top + sw * 0.6);
    body.lineTo(cx + sw, bottom - h * 0.42);
    body.lineTo(cx + sw * 0.55, bottom - h * 0.42);
    body.lineTo(cx + sw * 0.5, bottom);
    body.lineTo(cx + sw * 0.08, bottom);
    body.lineTo(cx, bottom - h * 0.30);
    body.lineTo(cx - sw * 0.08, bottom);
    body.lineTo(cx - sw * 0.5, bottom);
    body.lineTo(cx - sw * 0.55, bottom - h * 0.42);
    body.lineTo(cx - sw, bottom - h * 0.42);
    body.closeSubpath();
    p.drawPath(body);
}

// Radar waves: arcs opening to the right from a small emitter at (x, y).
void Waves(QPainter& p, double x, double y, double r, const QColor& c, int arcs)
{
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(x, y), r * 0.09, r * 0.09);
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= arcs; ++i) {
        QColor a = c;
        a.setAlphaF(1.0 - 0.22 * (i - 1));
        QPen pen(a, r * 0.075, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const double rr = r * (0.28 * i);
        p.drawArc(QRectF(x - rr, y - rr, 2 * rr, 2 * rr), -40 * 16, 80 * 16);
    }
}

// Warning triangle with an exclamation mark, bottom-left corner at (x, y + s).
void WarningSign(QPainter& p, double x, double y, double s)
{
    QPainterPath tri;
    tri.moveTo(x + s / 2, y);
    tri.lineTo(x + s, y + s * 0.9);
    tri.lineTo(x, y + s * 0.9);
    tri.closeSubpath();
    p.setPen(QPen(kWarningDark, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kWarning);
    p.drawPath(tri);
    p.setPen(Qt::NoPen);
    p.setBrush(kWarningDark);
    p.drawRoundedRect(QRectF(x + s * 0.455, y + s * 0.28, s * 0.09, s * 0.36), s * 0.04, s * 0.04);
    p.drawEllipse(QPointF(x + s / 2, y + s * 0.76), s * 0.055, s * 0.055);
}

QImage Canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// Status picture: the module (waves) on the left looking at a person on the right.
QImage Status(bool target, bool warning)
{
    QImage img = Canvas(312, 280);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(0, 0, 312, 280), 28, 28);
    const QColor c = target ? kActive : kIdle;
    Waves(p, 48, 140, 120, c, 3);
    QColor person = c;
    if (!target) person.setAlphaF(0.45);
    Person(p, 226, 250, 210, person);
    if (warning) WarningSign(p, 8, 8, 120);
    return img;
}

// The round "!" button, normal and pressed.
QImage WarningButton(bool pressed)
{
    QImage img = Canvas(160, 152);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF disc(8, 4, 144, 144);
    QRadialGradient g(disc.center() - QPointF(20, 24), 110);
    g.setColorAt(0, pressed ? kWarning.darker(140) : kWarning.lighter(125));
    g.setColorAt(1, pressed ? kWarning.darker(190) : kWarning.darker(115));
    p.setPen(QPen(kWarningDark, 6));
    p.setBrush(g);
    p.drawEllipse(disc.translated(0, pressed ? 2 : 0));
    p.setPen(Qt::NoPen);
    p.setBrush(kWarningDark);
    const double dy = pressed ? 2 : 0;
    p.drawRoundedRect(QRectF(70, 30 + dy, 20, 62), 9, 9);
    p.drawEllipse(QPointF(80, 114 + dy), 11, 11);
    return img;
}

// The threshold generation dialog's toggle: a down arrow while the coefficient rows are
// hidden (normal), an up arrow on a pressed face while they are shown.
QImage ToggleButton(bool expanded)
{
    QImage img = Canvas(128, 112);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF face(4, 4, 120, 104);
    QLinearGradient g(face.topLeft(), face.bottomLeft());
    g.setColorAt(0, expanded ? QColor(0xC8, 0xCE, 0xD6) : QColor(0xFA, 0xFB, 0xFC));
    g.setColorAt(1, expanded ? QColor(0xDE, 0xE2, 0xE8) : QColor(0xD8, 0xDD, 0xE3));
    p.setPen(QPen(QColor(0x7A, 0x84, 0x90), 5));
    p.setBrush(g);
    p.drawRoundedRect(face, 16, 16);
    QPainterPath arrow;
    const double cx = 64, cy = expanded ? 58 : 54, w = 30, h = 24;
    if (expanded) {
        arrow.moveTo(cx - w, cy + h / 2);
        arrow.lineTo(cx + w, cy + h / 2);
        arrow.lineTo(cx, cy - h / 2);
    } else {
        arrow.moveTo(cx - w, cy - h / 2);
        arrow.lineTo(cx + w, cy - h / 2);
        arrow.lineTo(cx, cy + h / 2);
    }
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0x2A, 0x32, 0x3C), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0x2A, 0x32, 0x3C));
    p.drawPath(arrow);
    return img;
}

struct PictureDef {
    int id;
    std::function<QImage()> draw;
};

const PictureDef kPictures[] = {
    {191, [] { return Status(false, false); }},
    {192, [] { return Status(true, false); }},
    {193, [] { return Status(false, true); }},
    {194, [] { return Status(true, true); }},
    {195, [] { return WarningButton(false); }},
    {196, [] { return WarningButton(true); }},
    {197, [] { return ToggleButton(false); }},
    {198, [] { return ToggleButton(true); }},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: hx_picture_gen OUTPUT_FOLDER [ID ...]\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    int written = 0;
    for (const PictureDef& picture : kPictures) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i) wanted = wanted || std::atoi(argv[i]) == picture.id;
        if (!wanted) continue;
        const QString path = QStringLiteral("%1/%2.png").arg(folder).arg(picture.id);
        if (!picture.draw().save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 5;
        }
        std::printf("%s\n", path.toLocal8Bit().constData());
        ++written;
    }
    return written > 0 ? 0 : 1;
}
