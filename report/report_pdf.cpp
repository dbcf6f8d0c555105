#include "report_pdf.h"

#include "report_output.h"
#include "report_texts.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numeric>

namespace {

constexpr int kDpi = 300;
const QColor kRed(200, 30, 30);
const QColor kGreen(20, 130, 50);

QString T(ReportText id, bool zh) { return QString::fromUtf8(ReportTextOf(id, zh)); }
QString Num(double v, int decimals = 2) { return QString::number(v, 'f', decimals); }

// Latin text in a Latin face and Chinese in a CJK one, both embedded by the writer. One CJK face
// for everything shapes digits inside words with glyphs its character map does not name, and
// the PDF's text layer then loses them.
QStringList ReportFamilies()
{
    // Takes the first installed family from each list, Latin first so that it wins for characters
    // both faces have. If none is installed, the application's default font is used.
    QStringList families;
    for (const char* f : {"DejaVu Sans", "Liberation Sans"})
        if (QFontDatabase::hasFamily(f)) {
            families << f;
            break;
        }
    for (const char* f : {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei", "Droid Sans Fallback"})
        if (QFontDatabase::hasFamily(f)) {
            families << f;
            break;
        }
    if (families.isEmpty()) families << QFont().family();
    return families;
}

// One cell of a table: its text, how it may break, and its colour.
struct Cell {
    QString text;
    QColor colour = Qt::black;
    bool bold = false;
};

struct Column {
    QString header;
    bool right = false;  // numbers: right-aligned
    bool anywhere = false;  // may break inside a word (hashes, paths)
    bool fixed = false;  // never narrower than its widest text (numbers, short words)
};

// A heading over several columns (first column, count).
struct ColumnGroup {
    QString text;
    int first = 0, span = 1;
};

// Writes top to bottom, starting a new page when the next block does not fit. Every page has
// the report's serial, date and page number at its foot.
class Pages {
public:
    Pages(QPdfWriter& writer, QPainter& p, const QString& footer, bool zh)
        : m_writer(writer), m_p(p), m_zh(zh), m_footer(footer), m_families(ReportFamilies())
    {
        m_width = p.viewport().width();
        m_height = p.viewport().height();
        Footer();
    }

    QFont Font(double points, bool bold = false) const
    {
        QFont f;
        f.setFamilies(m_families);
        f.setPointSizeF(points);
        f.setBold(bold);
        // No ligatures: "ff" in a hash or "fi" in a word would reach the text layer as one
        // character and no longer match what a reader searches for.
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }
    double LineHeight(double points) const { return QFontMetricsF(Font(points), &m_writer).height() * 1.15; }
    double Bottom() const { return m_height - LineHeight(kFooterPt) * 2; }
    double Width() const { return m_width; }
    double& Y() { return m_y; }
    QPainter& Painter() { return m_p; }

    bool Fits(double height) const { return m_y + height <= Bottom(); }
    void Need(double height)
    {
        if (!Fits(height)) NewPage();
    }
    void NewPage()
    {
        m_writer.newPage();
        ++m_page;
        m_y = 0;
        Footer();
    }
    // Height of text wrapped into width.
    QRectF Measure(const QString& text, double points, bool bold, double width, bool anywhere = false) const
    {
        const QFontMetricsF fm(Font(points, bold), &m_writer);
        return fm.boundingRect(QRectF(0, 0, width, 1e7), Flags(anywhere || WordWiderThan(fm, text, width), false), text);
    }
    double NaturalWidth(const QString& text, double points, bool bold) const
    {
        const QFontMetricsF fm(Font(points, bold), &m_writer);
        double w = 0;
        for (const QString& line : text.split('\n')) w = std::max(w, fm.horizontalAdvance(line));
        return std::ceil(w) + 2;
    }
    void Draw(const QRectF& box, const QString& text, double points, bool bold, const QColor& colour, bool right,
              bool anywhere = false)
    {
        m_p.setFont(Font(points, bold));
        m_p.setPen(colour);
        const QFontMetricsF fm(Font(points, bold), &m_writer);
        m_p.drawText(box, Flags(anywhere || WordWiderThan(fm, text, box.width()), right), text);
        m_p.setPen(Qt::black);
    }

    void Title(const QString& text)
    {
        const double h = Measure(text, 18, true, m_width).height();
        Need(h * 1.3);
        Draw(QRectF(0, m_y, m_width, h), text, 18, true, Qt::black, false);
        m_y += h * 1.3;
    }
    void Heading(const QString& text)
    {
        const double h = Measure(text, 12, true, m_width).height();
        // A heading never ends a page: room for it and a few lines after.
        Need(h * 1.4 + LineHeight(kBodyPt) * 3);
        m_y += h * 0.4;
        Draw(QRectF(0, m_y, m_width, h), text, 12, true, Qt::black, false);
        m_y += h * 1.1;
    }
    void Paragraph(const QString& text, const QColor& colour = Qt::black, bool bold = false, double points = kBodyPt)
    {
        const double h = Measure(text, points, bold, m_width).height();
        Need(h);
        Draw(QRectF(0, m_y, m_width, h), text, points, bold, colour, false);
        m_y += h + LineHeight(points) * 0.3;
    }
    // Labels and values: the label column as wide as its widest label (at most 40 %), values
    // wrapped in the rest.
    void Pairs(const std::vector<std::pair<QString, Cell>>& rows, bool anywhere = false)
    {
        double labelWidth = 0;
        for (const auto& r : rows) labelWidth = std::max(labelWidth, NaturalWidth(r.first, kBodyPt, true));
        labelWidth = std::min(labelWidth + m_width * 0.02, m_width * 0.4);
        const double valueWidth = m_width - labelWidth;
        for (const auto& [label, value] : rows) {
            const double h = std::max(Measure(label, kBodyPt, true, labelWidth - m_width * 0.02).height(),
                                      Measure(value.text, kBodyPt, value.bold, valueWidth, anywhere).height());
            Need(h);
            Draw(QRectF(0, m_y, labelWidth - m_width * 0.02, h), label, kBodyPt, true, Qt::black, false);
            Draw(QRectF(labelWidth, m_y, valueWidth, h), value.text, kBodyPt, value.bold, value.colour, false, anywhere);
            m_y += h + LineHeight(kBodyPt) * 0.1;
        }
    }
    // A table laid out by measuring its text: each column as wide as its widest cell; when they
    // do not fit, the columns that may wrap share what the others leave. A row that does not fit
    // goes onto the next page with the header repeated.
    void Table(const std::vector<Column>& columns, const std::vector<std::vector<Cell>>& rows,
               const std::vector<ColumnGroup>& groups = {})
    {
        const double pad = m_width * 0.012;
        const size_t n = columns.size();
        std::vector<double> natural(n, 0);
        for (size_t c = 0; c < n; ++c) {
            natural[c] = NaturalWidth(columns[c].header, kTablePt, true);
            for (const auto& row : rows)
                if (c < row.size()) natural[c] = std::max(natural[c], NaturalWidth(row[c].text, kTablePt, row[c].bold));
            natural[c] += pad;
        }
        std::vector<double> width = natural;
        const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
        if (total > m_width) {
            double fixedSum = 0, flexSum = 0;
            for (size_t c = 0; c < n; ++c) (columns[c].fixed ? fixedSum : flexSum) += natural[c];
            const double left = std::max(m_width - fixedSum, m_width * 0.1);
            for (size_t c = 0; c < n; ++c)
                if (!columns[c].fixed) width[c] = natural[c] * left / std::max(flexSum, 1.0);
        } else if (n > 2) {
            // Spare width goes to the first column (names), so numbers stay together on the right;
            // a table of two columns stays as narrow as its text.
            width[0] += m_width - total;
        }
        std::vector<double> x(n + 1, 0);
        for (size_t c = 0; c < n; ++c) x[c + 1] = x[c] + width[c];

        auto rowHeight = [&](const std::vector<Cell>& row, bool header) {
            double h = LineHeight(kTablePt);
            for (size_t c = 0; c < n && c < row.size(); ++c)
                h = std::max(h, Measure(row[c].text, kTablePt, header || row[c].bold, width[c] - pad, columns[c].anywhere).height());
            return h + LineHeight(kTablePt) * 0.15;
        };
        auto drawRow = [&](const std::vector<Cell>& row, bool header, double h) {
            // Half the padding on either side of every cell: neighbours never touch.
            for (size_t c = 0; c < n && c < row.size(); ++c)
                Draw(QRectF(x[c] + pad / 2, m_y, width[c] - pad, h), row[c].text, kTablePt, header || row[c].bold,
                     row[c].colour, columns[c].right, columns[c].anywhere);
        };
        std::vector<Cell> head;
        head.reserve(columns.size());
        for (const Column& c : columns) head.push_back({c.header});
        auto drawHeader = [&] {
            for (const ColumnGroup& g : groups) {
                const double gx = x[g.first], gw = x[std::min(n, size_t(g.first + g.span))] - gx;
                const double gh = Measure(g.text, kTablePt, true, gw - pad).height();
                Draw(QRectF(gx + pad / 2, m_y, gw - pad, gh), g.text, kTablePt, true, Qt::black, false);
                m_p.setPen(QPen(Qt::gray, 2));
                m_p.drawLine(QPointF(gx + pad / 2, m_y + gh), QPointF(gx + gw - pad / 2, m_y + gh));
                m_p.setPen(Qt::black);
                m_groupY = std::max(m_groupY, gh);
            }
            m_y += groups.empty() ? 0 : m_groupY + LineHeight(kTablePt) * 0.1;
            m_groupY = 0;
            const double h = rowHeight(head, true);
            drawRow(head, true, h);
            m_y += h;
            m_p.setPen(QPen(Qt::gray, 2));
            m_p.drawLine(QPointF(0, m_y), QPointF(x[n], m_y));
            m_p.setPen(Qt::black);
        };
        const double headH = rowHeight(head, true) + (groups.empty() ? 0 : LineHeight(kTablePt) * 2.2);
        Need(headH + (rows.empty() ? 0 : rowHeight(rows[0], false)));
        drawHeader();
        for (const auto& row : rows) {
            const double h = rowHeight(row, false);
            if (!Fits(h)) {
                NewPage();
                drawHeader();
            }
            drawRow(row, false, h);
            m_y += h;
        }
        m_y += LineHeight(kTablePt) * 0.4;
    }

    static constexpr double kBodyPt = 9.5;
    static constexpr double kTablePt = 8.5;
    static constexpr double kFooterPt = 7.5;

private:
    // A word that no line can hold (a long path) is broken where it must be.
    static bool WordWiderThan(const QFontMetricsF& fm, const QString& text, double width)
    {
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (fm.horizontalAdvance(word) > width) return true;
        return false;
    }
    static int Flags(bool anywhere, bool right)
    {
        return (anywhere ? Qt::TextWrapAnywhere : Qt::TextWordWrap) | (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    }
    void Footer()
    {
        const double h = LineHeight(kFooterPt);
        const QString page = T(ReportText::Page, m_zh) + " " + QString::number(m_page);
        const double pw = NaturalWidth(page, kFooterPt, false);
        m_p.setPen(QPen(Qt::lightGray, 2));
        m_p.drawLine(QPointF(0, m_height - h * 1.3), QPointF(m_width, m_height - h * 1.3));
        Draw(QRectF(0, m_height - h, m_width - pw - m_width * 0.02, h), m_footer, kFooterPt, false, Qt::darkGray, false);
        Draw(QRectF(m_width - pw, m_height - h, pw, h), page, kFooterPt, false, Qt::darkGray, true);
    }

    QPdfWriter& m_writer;
    QPainter& m_p;
    bool m_zh;
    QString m_footer;
    QStringList m_families;
    double m_width = 0, m_height = 0, m_y = 0, m_groupY = 0;
    int m_page = 1;
};

QString IdentityText(const ReportIdentityValue& v, bool zh)
{
    if (v.source == ReportValueSource::NotKnown || v.text.empty()) return T(ReportText::NotKnown, zh);
    const QString text = QString::fromStdString(v.text);
    return v.source == ReportValueSource::Given ? text + " (" + T(ReportText::GivenNotRead, zh) + ")" : text;
}

QString TimeText(const std::string& moment, bool zh)
{
    return moment.empty() ? T(ReportText::NotKnown, zh) : QString::fromStdString(moment);
}

QString PowerText(const CommissioningReport& r, bool zh)
{
    if (!r.powerMeasured) return T(ReportText::PowerNotMeasured, zh);
    switch (r.params.PowerInterferenceState) {
    case 0: return T(ReportText::PowerNotInit, zh);
    case 1: return T(ReportText::PowerNone, zh);
    case 2: return T(ReportText::PowerAbnormal, zh) + QString(" (%1 kHz)").arg(r.params.PowerInterferenceFrequency);
    default: return T(ReportText::PowerUnknown, zh) + QString(" %1").arg(r.params.PowerInterferenceState);
    }
}

QString Metres(double from, double to) { return QString("%1 m … %2 m").arg(Num(from, 1), Num(to, 1)); }

// "Trigger threshold, gate 3 (2.1 m … 2.8 m)" for an attribute of the parameter file.
QString ReadableName(const std::string& attribute, const CommissioningReport& r, bool zh)
{
    if (attribute == "DetectRangeMax") return T(ReportText::NameDetectRange, zh);
    if (attribute == "ObjectDisappearDelayTime") return T(ReportText::NameDisappearDelay, zh);
    const struct {
        const char* prefix;
        ReportText name;
    } kinds[] = {{"TriggerGate", ReportText::NameTrigger},
                 {"HoldGate", ReportText::NameHold},
                 {"MotionlessHoldGate", ReportText::NameMotionless}};
    for (const auto& k : kinds) {
        int gate = -1;
        char tail[16] = {};
        if (attribute.rfind(k.prefix, 0) == 0 &&
            std::sscanf(attribute.c_str() + std::strlen(k.prefix), "%d%15s", &gate, tail) == 2 &&
            std::string(tail) == "Threshold" && gate >= 0 && gate < RADAR_GATE_COUNT) {
            const ReportGateMargin& m = r.margins[gate];
            return QString(zh ? "%1,%2 %3(%4)" : "%1, %2 %3 (%4)").arg(T(k.name, zh), T(ReportText::GateWord, zh)).arg(gate).arg(Metres(m.fromMetres, m.toMetres));
        }
    }
    return QString();
}

// A plot's frame: value axis on the left, range axis (metres) below, with the detection range
// shaded; returns the plot's rectangle. Every label is measured and kept inside the page.
struct Axis {
    double min = 0, max = 1, step = 1;
    int decimals = 0;
    // min, min + step, ... up to max, counted in whole steps so that no sum of steps drifts.
    std::vector<double> Ticks() const
    {
        std::vector<double> ticks;
        for (int i = 0; min + i * step <= max + 1e-9; ++i) ticks.push_back(min + i * step);
        return ticks;
    }
};

QRectF PlotFrame(Pages& pages, double height, const Axis& y, const Axis& x, const QString& yTitle, const QString& xTitle,
                 double shadeTo)
{
    QPainter& p = pages.Painter();
    const double w = pages.Width();
    const double lh = pages.LineHeight(7.5);
    double labelW = 0;
    for (const double v : y.Ticks()) labelW = std::max(labelW, pages.NaturalWidth(Num(v, y.decimals), 7.5, false));
    const double titleH = pages.Measure(yTitle, 7.5, false, w).height();
    // The top value's label reaches half a line above the plot: room for it under the title.
    const double top = pages.Y() + titleH + lh * 0.9;
    const QRectF plot(labelW + w * 0.015, top, w - labelW - w * 0.03, height - titleH - lh * 3.8);
    auto yOf = [&](double v) { return plot.bottom() - plot.height() * (std::clamp(v, y.min, y.max) - y.min) / (y.max - y.min); };
    auto xOf = [&](double v) { return plot.left() + plot.width() * (std::clamp(v, x.min, x.max) - x.min) / (x.max - x.min); };
    pages.Draw(QRectF(0, pages.Y(), w, titleH), yTitle, 7.5, false, Qt::black, false);
    if (shadeTo > x.min) p.fillRect(QRectF(QPointF(plot.left(), plot.top()), QPointF(xOf(shadeTo), plot.bottom())), QColor(235, 242, 252));
    for (const double v : y.Ticks()) {
        p.setPen(QPen(QColor(225, 225, 225), 2));
        p.drawLine(QPointF(plot.left(), yOf(v)), QPointF(plot.right(), yOf(v)));
        pages.Draw(QRectF(0, yOf(v) - lh / 2, labelW, lh), Num(v, y.decimals), 7.5, false, Qt::black, true);
    }
    for (const double v : x.Ticks()) {
        const QString t = Num(v, x.decimals);
        const double tw = pages.NaturalWidth(t, 7.5, false);
        const double cx = std::clamp(xOf(v) - tw / 2, 0.0, w - tw);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(xOf(v), plot.bottom()), QPointF(xOf(v), plot.bottom() + lh * 0.25));
        pages.Draw(QRectF(cx, plot.bottom() + lh * 0.3, tw, lh), t, 7.5, false, Qt::black, false);
    }
    pages.Draw(QRectF(plot.left(), plot.bottom() + lh * 1.4, plot.width(), lh), xTitle, 7.5, false, Qt::black, false);
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    return plot;
}

// A legend of coloured lines in one row (wrapping onto more when needed).
void Legend(Pages& pages, const std::vector<std::pair<QString, QPen>>& items)
{
    QPainter& p = pages.Painter();
    const double lh = pages.LineHeight(7.5), w = pages.Width();
    double x = 0;
    pages.Need(lh);
    for (const auto& [text, pen] : items) {
        const double tw = pages.NaturalWidth(text, 7.5, false);
        if (x > 0 && x + w * 0.05 + tw > w) {
            x = 0;
            pages.Y() += lh;
        }
        p.setPen(pen);
        p.drawLine(QPointF(x, pages.Y() + lh / 2), QPointF(x + w * 0.04, pages.Y() + lh / 2));
        pages.Draw(QRectF(x + w * 0.05, pages.Y(), tw, lh), text, 7.5, false, Qt::black, false);
        x += w * 0.05 + tw + w * 0.04;
    }
    pages.Y() += lh * 1.3;
}

// One energy kind per gate against range in metres: threshold, the empty room's maximum and
// mean of dB; "!" over the gates this kind's margin fails; the detection range shaded.
void EnergyChart(Pages& pages, const CommissioningReport& r, bool moving, bool zh)
{
    const double w = pages.Width(), h = w * 0.42;
    pages.Need(h + pages.LineHeight(7.5) * 3);
    double thr[RADAR_GATE_COUNT], mx[RADAR_GATE_COUNT], mn[RADAR_GATE_COUNT];
    double top = 10;
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        const ReportGateMargin& m = r.margins[g];
        thr[g] = moving ? m.trigger : m.motionless;
        mx[g] = moving ? m.movingMax : m.motionlessMax;
        mn[g] = moving ? m.movingMean : m.motionlessMean;
        top = std::max({top, thr[g], mx[g]});
    }
    const double gateM = r.margins[1].fromMetres > 0 ? r.margins[1].fromMetres : kNominalGateMetres;
    Axis y{0, std::min(100.0, std::ceil((top + 5) / 10) * 10), 10, 0};
    Axis x{0, std::ceil(RADAR_GATE_COUNT * gateM), 1, 0};
    const QRectF plot = PlotFrame(pages, h, y, x, T(moving ? ReportText::MovingChart : ReportText::MotionlessChart, zh),
                                  T(ReportText::RangeAxis, zh), r.params.DetectRangeMax);
    QPainter& p = pages.Painter();
    auto yOf = [&](double v) { return plot.bottom() - plot.height() * std::clamp(v, y.min, y.max) / y.max; };
    auto xOf = [&](int g) { return plot.left() + plot.width() * ((g + 0.5) * gateM) / x.max; };
    const struct {
        const double* v;
        QPen pen;
    } curves[] = {{thr, QPen(kRed, 5, Qt::DashLine)}, {mx, QPen(QColor(30, 80, 200), 5)}, {mn, QPen(QColor(40, 150, 60), 5)}};
    for (const auto& c : curves) {
        QPainterPath path;
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
            const QPointF pt(xOf(g), yOf(c.v[g]));
            if (g == 0) path.moveTo(pt);
            else path.lineTo(pt);
        }
        p.setPen(c.pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setBrush(c.pen.color());
        p.setPen(Qt::NoPen);
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) p.drawEllipse(QPointF(xOf(g), yOf(c.v[g])), 7, 7);
    }
    p.setBrush(Qt::NoBrush);
    const double lh = pages.LineHeight(9);
    for (int g = 0; g < RADAR_GATE_COUNT; ++g)
        if (moving ? r.margins[g].lowMoving : r.margins[g].lowMotionless)
            pages.Draw(QRectF(xOf(g) - lh, plot.top() + 4, 2 * lh, lh), "!", 9, true, kRed, false);
    pages.Y() = plot.bottom() + pages.LineHeight(7.5) * 2.6;
    Legend(pages, {{T(ReportText::Threshold, zh), curves[0].pen},
                   {T(ReportText::Maximum, zh), curves[1].pen},
                   {T(ReportText::MeanOfDb, zh), curves[2].pen},
                   {T(ReportText::DetectionRange, zh) + " (" + Num(r.params.DetectRangeMax, 1) + " m)",
                    QPen(QColor(235, 242, 252), 20)}});
}

// The target's range over the walk-through, against time.
void WalkChart(Pages& pages, const CommissioningReport& r, bool zh)
{
    const double w = pages.Width(), h = w * 0.36;
    pages.Need(h + pages.LineHeight(7.5) * 3);
    const double seconds = std::max(r.walkSeconds, 1.0);
    const double step = seconds > 120 ? 30 : seconds > 30 ? 10
                                         : seconds > 10   ? 2
                                                          : 1;
    const double top = std::max(1.0, std::ceil(std::max(r.params.DetectRangeMax, RADAR_GATE_COUNT * kNominalGateMetres)));
    Axis y{0, top, top > 10 ? 2.0 : 1.0, 0};
    Axis x{0, std::ceil(seconds / step) * step, step, 0};
    const QRectF plot = PlotFrame(pages, h, y, x, T(ReportText::WalkChart, zh), T(ReportText::TimeAxis, zh), 0);
    QPainter& p = pages.Painter();
    const double dy = plot.bottom() - plot.height() * std::min(r.params.DetectRangeMax, top) / top;
    p.setPen(QPen(kRed, 3, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), dy), QPointF(plot.right(), dy));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 80, 200));
    const size_t n = r.walkRangeMetres.size();
    for (size_t i = 0; i < n; ++i) {
        if (std::isnan(r.walkRangeMetres[i])) continue;
        const double t = seconds * static_cast<double>(i) / static_cast<double>(std::max<size_t>(n, 1));
        p.drawEllipse(QPointF(plot.left() + plot.width() * t / x.max,
                              plot.bottom() - plot.height() * std::clamp<double>(r.walkRangeMetres[i], 0, top) / top),
                      6, 6);
    }
    p.setBrush(Qt::NoBrush);
    pages.Y() = plot.bottom() + pages.LineHeight(7.5) * 2.6;
    Legend(pages, {{T(ReportText::TargetRange, zh), QPen(QColor(30, 80, 200), 8)},
                   {T(ReportText::DetectionRange, zh) + " (" + Num(r.params.DetectRangeMax, 1) + " m)", QPen(kRed, 3, Qt::DashLine)}});
}

Cell PassCell(bool pass, bool zh) { return {T(pass ? ReportText::Pass : ReportText::Fail, zh), pass ? kGreen : kRed, true}; }

void Signatures(Pages& pages, bool zh)
{
    QPainter& p = pages.Painter();
    const double w = pages.Width(), lh = pages.LineHeight(Pages::kBodyPt);
    pages.Need(lh * 9);
    pages.Heading(T(ReportText::Signatures, zh));
    for (ReportText who : {ReportText::SignedTechnician, ReportText::SignedCustomer}) {
        pages.Paragraph(T(who, zh), Qt::black, true);
        pages.Y() += lh * 1.6;
        const double cols[][2] = {{0, 0.3}, {0.35, 0.6}, {0.65, 1.0}};
        const ReportText labels[] = {ReportText::SignName, ReportText::SignDate, ReportText::SignSignature};
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(QPointF(w * cols[i][0], pages.Y()), QPointF(w * cols[i][1], pages.Y()));
            pages.Draw(QRectF(w * cols[i][0], pages.Y() + 4, w * (cols[i][1] - cols[i][0]), lh), T(labels[i], zh), 7.5, false,
                       Qt::darkGray, false);
        }
        pages.Y() += lh * 1.6;
    }
}

}  // namespace

std::string ReportCoverageSentence(const CommissioningReport& r, bool zh)
{
    // The detection range's gates in runs of reached and not reached ones, each run a stretch
    // of metres (the last gate's end cut at the range).
    const double range = r.params.DetectRangeMax;
    std::vector<std::pair<double, double>> reached, missed;
    bool previous = false;
    for (size_t g = 0; g < std::size(r.margins); ++g) {
        const ReportGateMargin& m = r.margins[g];
        if (!m.inDetectionRange) continue;
        auto& runs = m.walkDetected ? reached : missed;
        const double to = std::min(m.toMetres, range);
        if (g > 0 && !runs.empty() && previous == m.walkDetected && r.margins[g - 1].inDetectionRange) runs.back().second = to;
        else runs.push_back({m.fromMetres, to});
        previous = m.walkDetected;
    }
    auto list = [&](const std::vector<std::pair<double, double>>& runs) {
        QStringList parts;
        for (const auto& [from, to] : runs) parts << T(ReportText::CoverageSpan, zh).arg(Num(from, 1), Num(to, 1));
        return parts.join(T(ReportText::CoverageSeparator, zh));
    };
    QString text;
    if (reached.empty()) text = T(ReportText::CoverageNone, zh).arg(Num(range, 1));
    else if (missed.empty())
        text = T(ReportText::Coverage, zh).arg(Num(reached.front().first, 1), Num(reached.back().second, 1), Num(range, 1));
    else text = T(ReportText::CoverageWithGaps, zh).arg(list(reached), list(missed), Num(range, 1));
    return text.toStdString();
}

bool RenderCommissioningReportPdf(const CommissioningReport& r, std::string* out, std::string* error)
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    const bool zh = r.chinese;
    const QString serial = IdentityText(r.serialNumber, zh);
    {
        QPdfWriter writer(&file);
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        writer.setTitle(T(ReportText::Title, zh) + " " + serial);
        // The marker that tells a report of ours from any other PDF (report_output.h).
        writer.setCreator(QString("%1 %2").arg(QLatin1String(kReportPdfCreator), QString::fromStdString(r.toolVersion)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = "cannot draw the PDF";
            return false;
        }
        Pages pages(writer, painter,
                    T(ReportText::Title, zh) + " · " + T(ReportText::Serial, zh) + " " + serial + " · " +
                        QString::fromStdString(r.created),
                    zh);
        pages.Title(T(ReportText::Title, zh) + " " + serial);

        // The verdict first: what the customer signs.
        pages.Heading(T(ReportText::Verdict, zh));
        pages.Paragraph(T(ReportText::Verdict, zh) + ": " + T(r.pass ? ReportText::Pass : ReportText::Fail, zh),
                        r.pass ? kGreen : kRed, true, 12);
        pages.Paragraph(T(ReportText::CriteriaMargin, zh).arg(Num(r.marginDb)));
        pages.Paragraph(T(r.haveWalk ? ReportText::CriteriaWalk : ReportText::CriteriaNoWalk, zh).arg(Num(r.params.DetectRangeMax, 1)));

        pages.Heading(T(ReportText::Identity, zh));
        std::vector<std::pair<QString, Cell>> id = {
            {T(ReportText::Created, zh), {QString::fromStdString(r.created)}},
            {T(ReportText::ToolVersion, zh), {QString::fromStdString(r.toolVersion)}},
            {T(ReportText::Source, zh), {T(r.live ? ReportText::SourceModule : ReportText::SourceCaptures, zh)}},
        };
        if (r.live) id.push_back({T(ReportText::Port, zh), {QString::fromStdString(r.port)}});
        id.push_back({T(ReportText::Firmware, zh), {IdentityText(r.firmwareVersion, zh)}});
        id.push_back({T(ReportText::Partition, zh), {IdentityText(r.runningPartition, zh)}});
        id.push_back({T(ReportText::Serial, zh), {serial}});
        id.push_back({T(ReportText::Power, zh),
                      {PowerText(r, zh), r.powerMeasured && r.params.PowerInterferenceState == 2 ? kRed : QColor(Qt::black)}});
        const std::pair<ReportText, const std::string*> customer[] = {{ReportText::Site, &r.customer.site},
                                                                      {ReportText::Customer, &r.customer.customer},
                                                                      {ReportText::Technician, &r.customer.technician},
                                                                      {ReportText::ReportId, &r.customer.id}};
        for (const auto& [label, value] : customer)
            if (!value->empty()) id.push_back({T(label, zh), {QString::fromStdString(*value)}});
        pages.Pairs(id);

        pages.Heading(T(ReportText::Recording, zh));
        std::vector<std::pair<QString, Cell>> rec = {
            {T(ReportText::RecordingStarted, zh), {TimeText(r.recordingStarted, zh)}},
            {T(ReportText::RecordingEnded, zh), {TimeText(r.recordingEnded, zh)}},
            {T(ReportText::RecordedReports, zh), {QString("%1 (%2 s)").arg(r.stats.records).arg(Num(r.recordedSeconds, 1))}},
        };
        if (r.haveWalk)
            rec.push_back({T(ReportText::WalkReports, zh), {QString("%1 (%2 s)").arg(r.walkStats.records).arg(Num(r.walkSeconds, 1))}});
        pages.Pairs(rec);
        std::vector<std::pair<QString, Cell>> files;
        for (const auto* list : {&r.captures, &r.walkCaptures})
            for (const ReportCaptureFile& c : *list) {
                files.push_back({T(list == &r.captures ? ReportText::CaptureFile : ReportText::WalkFile, zh),
                                 {QString::fromStdString(c.name) + QString(" (%1 %2)").arg(c.bytes).arg(T(ReportText::Bytes, zh))}});
                files.push_back({"SHA-256", {QString::fromStdString(c.sha256)}});
            }
        pages.Pairs(files, true);

        pages.Heading(T(ReportText::Presence, zh));
        const ReportText states[] = {ReportText::PresenceNone, ReportText::PresenceMoving, ReportText::PresenceMotionless,
                                     ReportText::PresenceBoth, ReportText::PresenceOther};
        std::vector<std::pair<QString, Cell>> presence;
        for (size_t i = 0; i < r.stats.presence.reports.size(); ++i) {
            if (i == 4 && !r.stats.presence.reports[i]) continue;
            presence.push_back({T(states[i], zh), {QString("%1 (%2 s)").arg(r.stats.presence.reports[i]).arg(Num(r.stats.presence.seconds[i], 1))}});
        }
        presence.push_back({T(ReportText::Detections, zh), {QString::number(r.stats.presence.detections)}});
        pages.Pairs(presence);
        std::vector<std::vector<Cell>> bins;
        for (int b = 0; b < kStatsRangeBins; ++b) {
            if (!r.stats.presence.rangeHistogram[b]) continue;
            const double from = b * kStatsRangeBinCm / 100.0, to = (b + 1) * kStatsRangeBinCm / 100.0;
            bins.push_back({{b + 1 < kStatsRangeBins ? Metres(from, to) : QString("%1 m +").arg(Num(from, 1))},
                            {QString::number(r.stats.presence.rangeHistogram[b])}});
        }
        if (bins.empty()) pages.Pairs({{T(ReportText::RangeHistogram, zh), {"-"}}});
        else pages.Table({{T(ReportText::RangeHistogram, zh)}, {T(ReportText::Reports, zh), true, false, true}}, bins);

        // Per gate: the verdict's detail.
        pages.Heading(T(ReportText::GateVerdicts, zh));
        std::vector<std::vector<Cell>> gates;
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
            const ReportGateMargin& m = r.margins[g];
            const QColor c = m.pass ? QColor(Qt::black) : kRed;
            gates.push_back({{QString::number(g), c},
                             {Metres(m.fromMetres, m.toMetres), c},
                             {QString::number(m.falseTriggers), c},
                             {Num(m.triggerMargin) + (m.lowMoving ? " !" : ""), m.lowMoving ? kRed : QColor(Qt::black)},
                             {Num(m.motionlessMargin) + (m.lowMotionless ? " !" : ""), m.lowMotionless ? kRed : QColor(Qt::black)},
                             {!r.haveWalk           ? QString("-")
                              : !m.inDetectionRange ? T(ReportText::OutsideRange, zh)
                                                    : T(m.walkDetected ? ReportText::Yes : ReportText::No, zh),
                              r.haveWalk && m.inDetectionRange && !m.walkDetected ? kRed : QColor(Qt::black)},
                             PassCell(m.pass, zh)});
        }
        pages.Table({{T(ReportText::Gate, zh), true, false, true},
                     {T(ReportText::RangeColumn, zh), false, false, true},
                     {T(ReportText::FalseTriggers, zh), true},
                     {T(ReportText::TriggerMargin, zh), true},
                     {T(ReportText::MotionlessMargin, zh), true},
                     {T(ReportText::WalkDetected, zh)},
                     {T(ReportText::Result, zh), false, false, true}},
                    gates);
        if (r.haveWalk) {
            pages.Paragraph(QString::fromStdString(ReportCoverageSentence(r, zh)));
            WalkChart(pages, r, zh);
        }

        pages.Heading(T(ReportText::Thresholds, zh));
        EnergyChart(pages, r, true, zh);
        EnergyChart(pages, r, false, zh);
        std::vector<std::vector<Cell>> margins;
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
            const ReportGateMargin& m = r.margins[g];
            const QColor c = m.low ? kRed : QColor(Qt::black);
            margins.push_back({{QString::number(g), c}, {Num(m.trigger), c}, {Num(m.movingMax), c}, {Num(m.movingMean), c}, {Num(m.triggerMargin), c}, {Num(m.motionless), c}, {Num(m.motionlessMax), c}, {Num(m.motionlessMean), c}, {Num(m.motionlessMargin), c}, {m.low ? "!" : "", c, true}});
        }
        const QString tr = T(ReportText::Threshold, zh), mx = T(ReportText::Maximum, zh), mn = T(ReportText::MeanOfDb, zh),
                      mg = T(ReportText::Margin, zh);
        pages.Table({{T(ReportText::Gate, zh), true, false, true}, {tr, true}, {mx, true}, {mn, true}, {mg, true}, {tr, true}, {mx, true}, {mn, true}, {mg, true}, {"!", false, false, true}},
                    margins,
                    {{T(ReportText::MovingChart, zh), 1, 4}, {T(ReportText::MotionlessChart, zh), 5, 4}});
        pages.Paragraph(T(r.lowMarginGates ? ReportText::LowMarginNote : ReportText::LowMarginNone, zh).arg(Num(r.marginDb)),
                        r.lowMarginGates ? kRed : QColor(Qt::black));

        if (r.haveComparison) {
            const ReportComparison& c = r.comparison;
            pages.Heading(T(ReportText::CompareTitle, zh));
            auto orNotKnown = [&](const std::string& s) { return s.empty() ? T(ReportText::NotKnown, zh) : QString::fromStdString(s); };
            std::vector<std::pair<QString, Cell>> head = {
                {T(ReportText::CompareEarlier, zh), {QString::fromStdString(c.path) + " (" + QString::fromStdString(c.created) + ")"}},
                {T(ReportText::Firmware, zh),
                 {c.firmwareChanged ? orNotKnown(c.firmwareBefore) + " → " + orNotKnown(c.firmwareAfter)
                                    : orNotKnown(c.firmwareAfter) + " (" + T(ReportText::Unchanged, zh) + ")",
                  c.firmwareChanged ? kRed : QColor(Qt::black)}},
            };
            if (c.hadVerdict)
                head.push_back({T(ReportText::VerdictThen, zh), PassCell(c.passBefore, zh)});
            pages.Pairs(head, true);
            if (c.parameters.empty()) {
                pages.Paragraph(T(ReportText::NoParamChanges, zh));
            } else {
                std::vector<std::vector<Cell>> changed;
                for (const auto& p : c.parameters) {
                    const int decimals = p.unit == "s" ? 0 : 2;
                    changed.push_back({{QString::fromStdString(p.attribute)}, {ReadableName(p.attribute, r, zh)}, {Num(p.before, decimals)}, {Num(p.after, decimals), kRed}, {QString::fromStdString(p.unit)}});
                }
                pages.Table({{T(ReportText::Attribute, zh)}, {T(ReportText::Name, zh)}, {T(ReportText::Before, zh), true, false, true}, {T(ReportText::Now, zh), true, false, true}, {T(ReportText::Unit, zh), false, false, true}},
                            changed);
            }
            std::vector<std::vector<Cell>> gates;
            for (size_t g = 0; g < c.gates.size(); ++g) {
                const auto& m = c.gates[g];
                auto cell = [&](double before, double after) {
                    return Cell{Num(after), std::fabs(before - after) >= 0.005 ? kRed : QColor(Qt::black)};
                };
                gates.push_back({{QString::number(g)}, {Num(m.triggerBefore)}, cell(m.triggerBefore, m.triggerAfter), {Num(m.triggerMarginBefore)}, cell(m.triggerMarginBefore, m.triggerMarginAfter), {Num(m.motionlessBefore)}, cell(m.motionlessBefore, m.motionlessAfter), {Num(m.motionlessMarginBefore)}, cell(m.motionlessMarginBefore, m.motionlessMarginAfter)});
            }
            const QString before = T(ReportText::Before, zh), now = T(ReportText::Now, zh);
            pages.Table({{T(ReportText::Gate, zh), true, false, true}, {before, true}, {now, true}, {before, true}, {now, true}, {before, true}, {now, true}, {before, true}, {now, true}},
                        gates,
                        {{T(ReportText::Threshold, zh) + " (" + T(ReportText::MovingChart, zh) + ")", 1, 2},
                         {T(ReportText::TriggerMargin, zh), 3, 2},
                         {T(ReportText::Threshold, zh) + " (" + T(ReportText::MotionlessChart, zh) + ")", 5, 2},
                         {T(ReportText::MotionlessMargin, zh), 7, 2}});
        }

        pages.Heading(T(ReportText::Parameters, zh));
        const bool ref = !r.referencePath.empty();
        std::vector<Column> cols = {{T(ReportText::Attribute, zh)}, {T(ReportText::Name, zh)}, {T(ReportText::Value, zh), true, false, true}, {T(ReportText::Unit, zh), false, false, true}};
        if (ref) {
            cols.push_back({T(ReportText::Reference, zh), true, false, true});
            cols.push_back({"", false, false, true});
        }
        std::vector<std::vector<Cell>> params;
        for (const ParamField& f : ParamFields()) {
            const int decimals = f.kind == ParamFieldKind::Seconds ? 0 : 2;
            bool differs = false;
            for (const ParamDifference& d : r.differences) differs |= d.attribute == f.attribute;
            const QColor c = differs ? kRed : QColor(Qt::black);
            std::vector<Cell> row = {{QString::fromStdString(f.attribute), c}, {ReadableName(f.attribute, r, zh), c}, {Num(f.Get(r.params), decimals), c}, {QString::fromStdString(f.Unit()), c}};
            if (ref) {
                row.push_back({Num(f.Get(r.reference), decimals), c});
                row.push_back({differs ? T(ReportText::Differs, zh) : QString(), c});
            }
            params.push_back(row);
        }
        pages.Table(cols, params);
        if (ref) {
            pages.Pairs({{T(ReportText::Reference, zh), {QString::fromStdString(r.referencePath)}}}, true);
            if (r.differences.empty()) pages.Paragraph(T(ReportText::NoDifferences, zh));
        } else {
            pages.Paragraph(T(ReportText::NoReference, zh));
        }

        Signatures(pages, zh);
        painter.end();
    }
    *out = file.data().toStdString();
    return true;
}
