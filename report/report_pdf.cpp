#include "report_pdf.h"

#include "report_output.h"
#include "report_texts.h"
#include "charts/coordinate.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDpi = 300;

QString T(ReportText id, bool zh) { return QString::fromUtf8(ReportTextOf(id, zh)); }
QString Num(double v, int decimals = 2) { return QString::number(v, 'f', decimals); }

// Latin text in a Latin face and Chinese in a CJK one, both embedded by the writer. One CJK face
// for everything shapes digits inside words with glyphs its character map does not name, and
// the PDF's text layer then loses them.
QStringList ReportFamilies()
{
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

// Writes top to bottom, starting a new page when the next block does not fit.
class Pages {
public:
    Pages(QPdfWriter& writer, QPainter& p, bool zh) : m_writer(writer), m_p(p), m_zh(zh), m_families(ReportFamilies())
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

    void Need(double height)
    {
        if (m_y + height <= m_height - LineHeight(8) * 2) return;
        m_writer.newPage();
        ++m_page;
        m_y = 0;
        Footer();
    }
    void Title(const QString& text)
    {
        Need(LineHeight(18) * 2);
        Text(0, text, 18, true);
        m_y += LineHeight(18) * 1.2;
    }
    void Heading(const QString& text)
    {
        Need(LineHeight(12) * 3);
        m_y += LineHeight(12) * 0.4;
        Text(0, text, 12, true);
        m_y += LineHeight(12);
    }
    // A label and its value on one line.
    void Pair(const QString& label, const QString& value, const QColor& colour = Qt::black)
    {
        Need(LineHeight(9.5));
        Text(0, label, 9.5, true);
        m_p.setPen(colour);
        Text(m_width * 0.3, value, 9.5, false, colour);
        m_p.setPen(Qt::black);
        m_y += LineHeight(9.5);
    }
    void Paragraph(const QString& text, const QColor& colour = Qt::black)
    {
        m_p.setFont(Font(9.5));
        const QRectF bound = m_p.boundingRect(QRectF(0, 0, m_width, 1e6), Qt::TextWordWrap, text);
        Need(bound.height() + LineHeight(9.5) * 0.3);
        m_p.setPen(colour);
        m_p.drawText(QRectF(0, m_y, m_width, bound.height()), Qt::TextWordWrap, text);
        m_p.setPen(Qt::black);
        m_y += bound.height() + LineHeight(9.5) * 0.3;
    }
    // A table row: cells at the given fractions of the width, right-aligned where asked.
    void Row(const QStringList& cells, const std::vector<double>& at, bool header = false, const QColor& colour = Qt::black,
             const std::vector<bool>& right = {})
    {
        const double h = LineHeight(8.5);
        Need(h);
        m_p.setFont(Font(8.5, header));
        m_p.setPen(colour);
        for (int i = 0; i < cells.size(); ++i) {
            const double x0 = at[i] * m_width;
            const double x1 = (i + 1 < static_cast<int>(at.size()) ? at[i + 1] : 1.0) * m_width;
            const bool r = i < static_cast<int>(right.size()) && right[i];
            m_p.drawText(QRectF(x0, m_y, x1 - x0 - m_width * 0.01, h), (r ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         cells[i]);
        }
        m_p.setPen(Qt::black);
        if (header) {
            m_p.setPen(QPen(Qt::gray, 2));
            m_p.drawLine(QPointF(at.front() * m_width, m_y + h), QPointF(m_width, m_y + h));
            m_p.setPen(Qt::black);
        }
        m_y += h;
    }
    void Space(double lines) { m_y += LineHeight(9.5) * lines; }

    QPainter& Painter() { return m_p; }
    double Width() const { return m_width; }
    double& Y() { return m_y; }

private:
    void Text(double x, const QString& text, double points, bool bold, const QColor& colour = Qt::black)
    {
        m_p.setFont(Font(points, bold));
        m_p.setPen(colour);
        m_p.drawText(QRectF(x, m_y, m_width - x, LineHeight(points)), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_p.setPen(Qt::black);
    }
    void Footer()
    {
        m_p.setFont(Font(7.5));
        m_p.setPen(Qt::darkGray);
        m_p.drawText(QRectF(0, m_height - LineHeight(7.5), m_width, LineHeight(7.5)), Qt::AlignRight,
                     T(ReportText::Page, m_zh) + " " + QString::number(m_page));
        m_p.setPen(Qt::black);
    }

    QPdfWriter& m_writer;
    QPainter& m_p;
    bool m_zh;
    QStringList m_families;
    double m_width = 0, m_height = 0, m_y = 0;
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
    case 2:
        return T(ReportText::PowerAbnormal, zh) + QString(" (%1 kHz)").arg(r.params.PowerInterferenceFrequency);
    default: return T(ReportText::PowerUnknown, zh) + QString(" %1").arg(r.params.PowerInterferenceState);
    }
}

// One energy kind per gate: threshold, recorded maximum and mean, the value axis labelled as
// the charts label theirs.
void Chart(Pages& pages, const QString& title, const double (&threshold)[RADAR_GATE_COUNT],
           const double (&maximum)[RADAR_GATE_COUNT], const double (&mean)[RADAR_GATE_COUNT],
           const bool (&low)[RADAR_GATE_COUNT], bool zh)
{
    QPainter& p = pages.Painter();
    const double w = pages.Width(), h = w * 0.36;
    pages.Need(h + pages.LineHeight(9) * 3);
    pages.Row({title}, {0.0}, true);
    const double top = pages.Y() + pages.LineHeight(8) * 0.6;
    const QRectF plot(w * 0.08, top, w * 0.7, h - pages.LineHeight(8) * 2.2);

    double top_db = 10;
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) top_db = std::max({top_db, threshold[g], maximum[g]});
    top_db = std::min(100.0, std::ceil((top_db + 5) / 10) * 10);
    CCoordinate axis;
    axis.minimum = 0;
    axis.maximum = top_db;
    axis.labelCount = static_cast<int>(top_db / 10) + 1;
    axis.decimals = 0;
    auto yOf = [&](double db) { return plot.bottom() - plot.height() * std::clamp(db, 0.0, top_db) / top_db; };
    auto xOf = [&](int g) { return plot.left() + plot.width() * (g + 0.5) / RADAR_GATE_COUNT; };

    p.setFont(pages.Font(7.5));
    for (int i = 0; i < axis.labelCount; ++i) {
        const double v = axis.LabelValue(i), y = yOf(v);
        p.setPen(QPen(QColor(225, 225, 225), 2));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y - 30, plot.left() - 15, 60), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(axis.LabelText(i)));
    }
    for (int g = 0; g < RADAR_GATE_COUNT; ++g)
        p.drawText(QRectF(xOf(g) - 40, plot.bottom() + 8, 80, 50), Qt::AlignHCenter | Qt::AlignTop, QString::number(g));
    p.drawText(QRectF(plot.left(), plot.bottom() + 55, plot.width(), 50), Qt::AlignHCenter | Qt::AlignTop,
               T(ReportText::Gate, zh));
    p.setPen(QPen(Qt::black, 3));
    p.drawRect(plot);

    struct Curve {
        const double* v;
        QColor colour;
        Qt::PenStyle style;
        ReportText name;
    } curves[] = {{threshold, QColor(200, 30, 30), Qt::DashLine, ReportText::Threshold},
                  {maximum, QColor(30, 80, 200), Qt::SolidLine, ReportText::Maximum},
                  {mean, QColor(40, 150, 60), Qt::SolidLine, ReportText::Mean}};
    for (const Curve& c : curves) {
        QPainterPath path;
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
            const QPointF pt(xOf(g), yOf(c.v[g]));
            if (g == 0) path.moveTo(pt);
            else path.lineTo(pt);
        }
        p.setPen(QPen(c.colour, 5, c.style));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setBrush(c.colour);
        p.setPen(Qt::NoPen);
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) p.drawEllipse(QPointF(xOf(g), yOf(c.v[g])), 7, 7);
    }
    p.setPen(QColor(200, 30, 30));
    p.setFont(pages.Font(9, true));
    for (int g = 0; g < RADAR_GATE_COUNT; ++g)
        if (low[g]) p.drawText(QRectF(xOf(g) - 40, plot.top() + 4, 80, 60), Qt::AlignHCenter | Qt::AlignTop, "!");
    // Legend.
    double ly = plot.top();
    p.setFont(pages.Font(8));
    for (const Curve& c : curves) {
        p.setPen(QPen(c.colour, 5, c.style));
        p.drawLine(QPointF(plot.right() + w * 0.03, ly + 25), QPointF(plot.right() + w * 0.08, ly + 25));
        p.setPen(Qt::black);
        p.drawText(QRectF(plot.right() + w * 0.09, ly, w * 0.13, 50), Qt::AlignLeft | Qt::AlignVCenter, T(c.name, zh));
        ly += 60;
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    pages.Y() = top + h;
}

}  // namespace

bool RenderCommissioningReportPdf(const CommissioningReport& r, std::string* out, std::string* error)
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    const bool zh = r.chinese;
    {
        QPdfWriter writer(&file);
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        writer.setTitle(T(ReportText::Title, zh) + " " + IdentityText(r.serialNumber, zh));
        // The marker that tells a report of ours from any other PDF (report_output.h).
        writer.setCreator(QString("%1 %2").arg(QLatin1String(kReportPdfCreator), QString::fromStdString(r.toolVersion)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = "cannot draw the PDF";
            return false;
        }
        Pages pages(writer, painter, zh);
        pages.Title(T(ReportText::Title, zh));

        pages.Heading(T(ReportText::Identity, zh));
        pages.Pair(T(ReportText::Created, zh), QString::fromStdString(r.created));
        pages.Pair(T(ReportText::ToolVersion, zh), QString::fromStdString(r.toolVersion));
        pages.Pair(T(ReportText::Source, zh), T(r.live ? ReportText::SourceModule : ReportText::SourceCaptures, zh));
        if (r.live) pages.Pair(T(ReportText::Port, zh), QString::fromStdString(r.port));
        pages.Pair(T(ReportText::Firmware, zh), IdentityText(r.firmwareVersion, zh));
        pages.Pair(T(ReportText::Partition, zh), IdentityText(r.runningPartition, zh));
        pages.Pair(T(ReportText::Serial, zh), IdentityText(r.serialNumber, zh));
        pages.Pair(T(ReportText::Power, zh), PowerText(r, zh),
                   r.powerMeasured && r.params.PowerInterferenceState == 2 ? QColor(200, 30, 30) : QColor(Qt::black));
        const std::pair<ReportText, const std::string*> customer[] = {{ReportText::Site, &r.customer.site},
                                                                      {ReportText::Customer, &r.customer.customer},
                                                                      {ReportText::Technician, &r.customer.technician},
                                                                      {ReportText::ReportId, &r.customer.id}};
        for (const auto& [label, value] : customer)
            if (!value->empty()) pages.Pair(T(label, zh), QString::fromStdString(*value));

        pages.Heading(T(ReportText::Recording, zh));
        pages.Pair(T(ReportText::RecordingStarted, zh), TimeText(r.recordingStarted, zh));
        pages.Pair(T(ReportText::RecordingEnded, zh), TimeText(r.recordingEnded, zh));
        pages.Pair(T(ReportText::RecordedReports, zh),
                   QString("%1 (%2 s)").arg(r.stats.records).arg(Num(r.recordedSeconds, 1)));
        for (const ReportCaptureFile& c : r.captures) {
            pages.Pair(T(ReportText::CaptureFile, zh), QString::fromStdString(c.name) + QString(" (%1 %2)").arg(c.bytes).arg(T(ReportText::Bytes, zh)));
            pages.Pair("SHA-256", QString::fromStdString(c.sha256));
        }

        pages.Heading(T(ReportText::Presence, zh));
        const ReportText states[] = {ReportText::PresenceNone, ReportText::PresenceMoving, ReportText::PresenceMotionless,
                                     ReportText::PresenceBoth, ReportText::PresenceOther};
        for (size_t i = 0; i < r.stats.presence.reports.size(); ++i) {
            if (i == 4 && !r.stats.presence.reports[i]) continue;
            pages.Pair(T(states[i], zh), QString("%1 (%2 s)").arg(r.stats.presence.reports[i]).arg(Num(r.stats.presence.seconds[i], 1)));
        }
        pages.Pair(T(ReportText::Detections, zh), QString::number(r.stats.presence.detections));
        QString ranges;
        for (int b = 0; b < kStatsRangeBins; ++b) {
            if (!r.stats.presence.rangeHistogram[b]) continue;
            ranges += QString("%1%2 m: %3   ").arg(Num(b * 0.7, 1))
                          .arg(b + 1 < kStatsRangeBins ? "-" + Num((b + 1) * 0.7, 1) : QString("+"))
                          .arg(r.stats.presence.rangeHistogram[b]);
        }
        pages.Pair(T(ReportText::RangeHistogram, zh), ranges.isEmpty() ? "-" : ranges.trimmed());

        pages.Heading(T(ReportText::Parameters, zh));
        const bool ref = !r.referencePath.empty();
        const std::vector<double> cols = ref ? std::vector<double>{0.0, 0.42, 0.6, 0.68, 0.86}
                                             : std::vector<double>{0.0, 0.5, 0.7};
        const std::vector<bool> right = {false, true, false, true, false};
        QStringList head = {T(ReportText::Attribute, zh), T(ReportText::Value, zh), T(ReportText::Unit, zh)};
        if (ref) head << T(ReportText::Reference, zh) << "";
        pages.Row(head, cols, true, Qt::black, right);
        for (const ParamField& f : ParamFields()) {
            const double v = f.Get(r.params);
            const int decimals = f.kind == ParamFieldKind::Seconds ? 0 : 2;
            QStringList row = {QString::fromStdString(f.attribute), Num(v, decimals), f.Unit()};
            bool differs = false;
            if (ref) {
                for (const ParamDifference& d : r.differences) differs |= d.attribute == f.attribute;
                row << Num(f.Get(r.reference), decimals) << (differs ? T(ReportText::Differs, zh) : QString());
            }
            pages.Row(row, cols, false, differs ? QColor(200, 30, 30) : QColor(Qt::black), right);
        }
        if (ref) {
            pages.Space(0.3);
            pages.Pair(T(ReportText::Reference, zh), QString::fromStdString(r.referencePath));
            if (r.differences.empty()) pages.Paragraph(T(ReportText::NoDifferences, zh));
        } else {
            pages.Space(0.3);
            pages.Paragraph(T(ReportText::NoReference, zh));
        }

        pages.Heading(T(ReportText::Thresholds, zh));
        double trig[RADAR_GATE_COUNT], mmax[RADAR_GATE_COUNT], mmean[RADAR_GATE_COUNT];
        double sthr[RADAR_GATE_COUNT], smax[RADAR_GATE_COUNT], smean[RADAR_GATE_COUNT];
        bool lowMoving[RADAR_GATE_COUNT], lowStill[RADAR_GATE_COUNT];
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
            const ReportGateMargin& m = r.margins[g];
            trig[g] = m.trigger, mmax[g] = m.movingMax, mmean[g] = m.movingMean;
            sthr[g] = m.motionless, smax[g] = m.motionlessMax, smean[g] = m.motionlessMean;
            lowMoving[g] = m.lowMoving;
            lowStill[g] = m.lowMotionless;
        }
        Chart(pages, T(ReportText::MovingChart, zh), trig, mmax, mmean, lowMoving, zh);
        pages.Space(0.5);
        Chart(pages, T(ReportText::MotionlessChart, zh), sthr, smax, smean, lowStill, zh);
        pages.Space(0.5);
        const std::vector<double> mc = {0.0, 0.08, 0.2, 0.32, 0.44, 0.56, 0.68, 0.8, 0.92};
        const std::vector<bool> mr = {true, true, true, true, true, true, true, true, false};
        const QString tr = T(ReportText::Threshold, zh), mx = T(ReportText::Maximum, zh), mn = T(ReportText::Mean, zh),
                      mg = T(ReportText::Margin, zh);
        pages.Row({"", T(ReportText::MovingChart, zh), "", "", "", T(ReportText::MotionlessChart, zh)},
                  {0.0, 0.08, 0.2, 0.32, 0.44, 0.56}, false);
        pages.Row({T(ReportText::Gate, zh), tr, mx, mn, mg, tr, mx, mn, mg}, mc, true, Qt::black, mr);
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
            const ReportGateMargin& m = r.margins[g];
            pages.Row({QString::number(g), Num(m.trigger), Num(m.movingMax), Num(m.movingMean), Num(m.triggerMargin),
                       Num(m.motionless), Num(m.motionlessMax), Num(m.motionlessMean), Num(m.motionlessMargin),
                       m.low ? "!" : ""},
                      {0.0, 0.08, 0.2, 0.32, 0.44, 0.56, 0.68, 0.8, 0.92, 0.97}, false,
                      m.low ? QColor(200, 30, 30) : QColor(Qt::black), mr);
        }
        pages.Space(0.3);
        pages.Paragraph(T(r.lowMarginGates ? ReportText::LowMarginNote : ReportText::LowMarginNone, zh),
                        r.lowMarginGates ? QColor(200, 30, 30) : QColor(Qt::black));
        painter.end();
    }
    *out = file.data().toStdString();
    return true;
}
