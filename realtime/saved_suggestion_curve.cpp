#include "saved_suggestion_curve.h"

#include "object_info_dlg.h"
#include "object_info_page_helpers.h"
#include "charts/wave_wnd.h"
#include "controls/ui_seam.h"
#include "params/core/param_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using namespace object_info_page;

namespace {

enum : int {
    kShowText = 10736,
    kHideText = 10737,
    kLegendText = 10738,
    kLoadFailedText = 10735,
};

constexpr const char* kParamFilter = "Parameter Files (*.xml)|*.xml|All Files (*.*)|*.*||";
// Colour reference (0xAABBGGRR) of the curve and its legend's colour (0xAARRGGBB): magenta, as
// the capture page draws its suggestion.
constexpr uint32_t kCurveColor = 0xFFFF00FF;
constexpr int kLegendTextId = 5;

}  // namespace

// The object name is what SavedSuggestionOf searches for among the page's children, so the two
// strings must stay equal.
CSavedSuggestionCurve::CSavedSuggestionCurve(CObjectInfoDlg& page) : QObject(&page), m_page(page)
{
    setObjectName(QStringLiteral("SavedSuggestion"));
    m_button = new QPushButton(Text(kShowText), &page);
    m_button->setObjectName(QStringLiteral("3007"));
    connect(m_button, &QPushButton::clicked, this, &CSavedSuggestionCurve::OnButton);
    PlaceButton();
}

void CSavedSuggestionCurve::PlaceButton()
{
    // Without a range chart the button keeps its present place; Redraw tries again on each call.
    CWaveWnd* range = m_page.Chart(CObjectInfoDlg::kRangeChart);
    if (!range) return;
    // Left of the freeze button, in the range chart's top right corner.
    const double s = m_page.ScaleFactor();
    const int w = Trunc(112 * s), h = std::max(Trunc(20 * s), 1);
    // Width of the freeze button plus its gap to the chart's edge. At scale 1 this is 64 + 4 = 68,
    // so the button starts 68 + 4 + 112 = 184 pixels left of chart.right().
    const int freeze = Trunc(64 * s) + Trunc(4 * s);
    const QRect chart = range->geometry();
    m_button->setGeometry(chart.right() - freeze - Trunc(4 * s) - w, chart.top() + Trunc(2 * s), w, h);
    m_button->raise();
}

void CSavedSuggestionCurve::OnButton()
{
    if (IsShown()) {
        Hide();
        return;
    }
    FileDialogRequest request;
    request.owner = &m_page;
    request.filter = QString::fromLatin1(kParamFilter);
    request.fileMustExist = true;
    // Empty when the user cancels; then nothing changes.
    const std::optional<QString> chosen = UiServices().OpenFile(request);
    if (chosen) Show(QDir::toNativeSeparators(*chosen));
}

bool CSavedSuggestionCurve::Show(const QString& path)
{
    // Loaded into a local first, so a file that cannot be read leaves a curve already on show, its
    // path and the button text untouched.
    RadarOperatorConfig config;
    if (LoadParamFile(path.toStdWString().c_str(), config) != ParamFileResult::Ok) {
        UiServices().ShowMessage(&m_page, Text(kLoadFailedText).replace(QStringLiteral("%s"), path), HX_CAPTION_ERROR,
                                 HX_MB_ICONERROR);
        return false;
    }
    m_config = config;
    m_path = path;
    m_button->setText(Text(kHideText));
    m_button->setToolTip(path);
    // Needs m_config and m_path to be set: Redraw returns early without the first and takes the
    // legend's file name from the second.
    Redraw();
    return true;
}

void CSavedSuggestionCurve::Hide()
{
    m_config.reset();
    m_path.clear();
    m_button->setText(Text(kShowText));
    m_button->setToolTip(QString());
    for (int id : {CObjectInfoDlg::kMovingChart, CObjectInfoDlg::kMotionlessChart}) {
        CWaveWnd* w = m_page.Chart(id);
        // A chart with fewer than three waves has no suggestion to remove. The others go back to
        // the page's own two waves, and the legend is emptied.
        if (!w || w->m_waveCount < 3) continue;
        w->SetWaveCount(2);
        w->SetText(kLegendTextId, QString(), 8, 0, 2, 0);
        w->SetPlotDirty();
        w->Invalidate();
    }
}

void CSavedSuggestionCurve::Redraw()
{
    PlaceButton();
    if (!m_config) return;
    const double s = m_page.ScaleFactor();
    const QString legend = Text(kLegendText).replace(QStringLiteral("%s"), QFileInfo(m_path).fileName());
    for (int i = 0; i < 2; ++i) {
        CWaveWnd* w = m_page.Chart(i == 0 ? CObjectInfoDlg::kMovingChart : CObjectInfoDlg::kMotionlessChart);
        if (!w) continue;
        if (w->m_waveCount < 3) {
            w->SetWaveCount(3);
            w->WaveBuffer(2).SetFormat(WAVE_SAMPLE_DOUBLE, w->WaveBuffer(0).GetSamplesPerScreen());
        }
        w->SetWaveStyle(2, kCurveColor, std::max(1, Trunc(2 * s)));
        w->WaveBuffer(2).Clear();
        w->WaveBuffer(2).Append(i == 0 ? m_config->TriggerGateThreshold : m_config->MotionlessHoldGateThreshold,
                                RADAR_GATE_COUNT);
        // Under the page's two legend lines.
        ChartRect rect = w->m_plotRect;
        rect.top += Trunc(52 * s);
        rect.right -= Trunc(6 * s);  // inside the plot, as the page's legends
        w->SetText(kLegendTextId, legend, 8 * s, 0xFFFF00FF, 2, 0, &rect);
        w->SetPlotDirty();
        w->Invalidate();
    }
}

CSavedSuggestionCurve* SavedSuggestionOf(const CObjectInfoDlg& page)
{
    return page.findChild<CSavedSuggestionCurve*>(QStringLiteral("SavedSuggestion"), Qt::FindDirectChildrenOnly);
}

// Not a leak: the constructor makes the page the Qt parent, which deletes the object.
void AttachSavedSuggestion(CObjectInfoDlg& page) { new CSavedSuggestionCurve(page); }

// Does nothing on a page where no suggestion object has been attached.
void RedrawSavedSuggestion(CObjectInfoDlg& page)
{
    if (CSavedSuggestionCurve* c = SavedSuggestionOf(page)) c->Redraw();
}
