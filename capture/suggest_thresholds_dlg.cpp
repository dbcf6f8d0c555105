#include "suggest_thresholds_dlg.h"

#include "data_process_dlg.h"
#include "data_process_texts.h"
#include "analysis/threshold_suggest_files.h"
#include "charts/wave_wnd.h"
#include "controls/dialog_builder.h"
#include "controls/ui_seam.h"
#include "params/core/radar_nominal.h"
#include "params/core/param_file.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace capture_page;

namespace {

enum : int {
    kButtonText = 10680,
    kTitleText = 10681,
    kMarginText = 10682,
    kStatisticText = 10683,
    kMaximumText = 10684,
    kQuantileText = 10685,
    kSaveText = 10686,
    kCloseText = 10687,
    kFirstHeaderText = 10688,  // the table's headers, column by column
    kSummaryText = 10697,
    kSavedText = 10698,
    kSaveFailedText = 10699,
    kLegendText = 10722,
    kBusyText = 10723,
    kNoReportsText = 10724,
    kNotEmptyText = 10800,
    kSaveAnywayText = 10801,
};

// Under Load Data, at the right end of the line above the charts.
constexpr int kButtonId = 4110;
constexpr const char* kParamFilter = "Parameter Files (*.xml)|*.xml|All Files (*.*)|*.*||";
constexpr double kMaxMarginDb = 40.0;
// Colour reference (0xAABBGGRR) and text colour (0xAARRGGBB) of the suggested curve: magenta.
constexpr uint32_t kCurveColor = 0xFFFF00FF;
constexpr int kLegendTextId = 7;

QString Db(double v) { return QString::number(v, 'f', 2); }

// The flags leave out Qt::ItemIsEditable, so the table cannot be edited by the user.
QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

CSuggestThresholdsDlg::CSuggestThresholdsDlg(CDataProcessDlg* page) : QDialog(page, Qt::Tool), m_page(page)
{
    setObjectName(QStringLiteral("SuggestThresholdsDlg"));
    setWindowTitle(Text(kTitleText));
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_margin = new QDoubleSpinBox(this);
    m_margin->setObjectName(QStringLiteral("margin"));
    m_margin->setRange(0.0, kMaxMarginDb);
    m_margin->setDecimals(1);
    m_margin->setSingleStep(0.5);
    m_margin->setValue(3.0);
    m_statistic = new QComboBox(this);
    m_statistic->setObjectName(QStringLiteral("statistic"));
    m_statistic->addItem(Text(kMaximumText));
    m_statistic->addItem(Text(kQuantileText));
    m_level = new QDoubleSpinBox(this);
    m_level->setObjectName(QStringLiteral("level"));
    m_level->setRange(0.5, 1.0);
    m_level->setDecimals(3);
    m_level->setSingleStep(0.01);
    m_level->setValue(0.99);
    m_level->setEnabled(false);

    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(Text(kMarginText), this));
    options->addWidget(m_margin);
    options->addSpacing(16);
    options->addWidget(new QLabel(Text(kStatisticText), this));
    options->addWidget(m_statistic);
    options->addWidget(m_level);
    options->addStretch(1);

    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("warning"));
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("QLabel { color: rgb(200, 0, 0); font-weight: bold; }"));
    m_warning->hide();

    m_table = new QTableWidget(RADAR_GATE_COUNT, kColumnCount, this);
    m_table->setObjectName(QStringLiteral("table"));
    QStringList headers;
    for (int c = 0; c < kColumnCount; ++c) headers << Text(kFirstHeaderText + c);
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_save = new QPushButton(Text(kSaveText), this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setEnabled(false);
    auto* close = new QPushButton(Text(kCloseText), this);
    close->setObjectName(QStringLiteral("close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(m_summary);
    layout->addWidget(m_warning);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(760, 600);

    connect(m_margin, &QDoubleSpinBox::valueChanged, this, &CSuggestThresholdsDlg::OnOptionsChanged);
    connect(m_level, &QDoubleSpinBox::valueChanged, this, &CSuggestThresholdsDlg::OnOptionsChanged);
    connect(m_statistic, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_level->setEnabled(index == 1);
        OnOptionsChanged();
    });
    connect(m_save, &QPushButton::clicked, this, &CSuggestThresholdsDlg::Save);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Closed, the page's charts show what the module would use again.
    connect(this, &QDialog::finished, this, [this] {
        m_suggestion.reset();
        ClearCurves();
    });
}

SuggestOptions CSuggestThresholdsDlg::Options() const
{
    SuggestOptions o;
    o.marginDb = m_margin->value();
    // A negative quantile stands for the maximum; Compute and FillTable test its sign.
    o.quantile = m_statistic->currentIndex() == 1 ? m_level->value() : -1.0;
    return o;
}

// The spin box holds the value to 0 to 40 dB with one decimal. A changed value recomputes through
// its signal; an equal one does nothing.
void CSuggestThresholdsDlg::SetMargin(double db) { m_margin->setValue(db); }

// A negative level selects the maximum and leaves the level box alone. Others are held to the
// box's range, so 0.2 becomes 0.5.
void CSuggestThresholdsDlg::SetQuantile(double level)
{
    // One computation for both changes: the level first, while the statistic does not use it.
    if (level >= 0) {
        // Without the blocker a new level would start a computation of its own before the one
        // below.
        QSignalBlocker block(m_level);
        m_level->setValue(level);
    }
    const int index = level >= 0 ? 1 : 0;
    // The combo box signals just a changed index. When the quantile is already selected, the
    // blocked level change would go unnoticed without the direct call.
    if (m_statistic->currentIndex() != index) m_statistic->setCurrentIndex(index);
    else OnOptionsChanged();
}

// Options recompute an existing suggestion; the first one comes from the page's button, which
// calls Compute itself.
void CSuggestThresholdsDlg::OnOptionsChanged()
{
    if (m_suggestion) Compute();
}

bool CSuggestThresholdsDlg::Compute()
{
    if (m_computing) return false;
    const std::string path = m_page->LoadPath();
    if (m_page->IsCapturing()) {
        UiServices().ShowMessage(this, Text(kBusyText), HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
        return false;
    }
    if (path.empty()) {
        UiServices().ShowMessage(this, Text(kNothingToExportText), HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
        return false;
    }
    m_computing = true;
    const RadarOperatorConfig base = m_page->Config() ? *m_page->Config() : RadarOperatorConfig();
    SuggestFilesRun run;
    {
        CWaitCursorScope wait;
        run = SuggestThresholdsFromFiles({path}, {}, Options(), base, m_page->Fps());
    }
    m_computing = false;
    const QString shown = QString::fromStdString(path);
    if (run.outcome != SuggestFilesOutcome::Ok) {
        m_suggestion.reset();
        FillTable();
        ClearCurves();
        const bool none = run.outcome == SuggestFilesOutcome::EmptyHasNoReports;
        UiServices().ShowMessage(this, FormatText(none ? int(kNoReportsText) : int(kOpenFailedText), shown),
                                 HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return false;
    }
    m_suggestion = std::move(run.suggestion);
    m_sourcePath = path;
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) m_falseNow[g] = run.empty.moving.gates[g].above;
    FillTable();
    DrawCurves();
    return true;
}

QString CSuggestThresholdsDlg::SummaryText() const { return m_summary->text(); }

QString CSuggestThresholdsDlg::WarningText() const { return m_warning->isHidden() ? QString() : m_warning->text(); }

void CSuggestThresholdsDlg::FillTable()
{
    m_save->setEnabled(m_suggestion.has_value());
    if (!m_suggestion) {
        m_summary->clear();
        m_warning->clear();
        m_warning->hide();
        m_table->clearContents();
        return;
    }
    const ThresholdSuggestion& s = *m_suggestion;
    if (s.emptyHasTargets) {
        m_warning->setText(FormatTexts(kNotEmptyText, {QString::number(static_cast<qulonglong>(s.emptyTargetReports)),
                                                       QString::number(static_cast<qulonglong>(s.emptyRecords)),
                                                       QString::number(100.0 * s.emptyTargetShare, 'f', 1),
                                                       QString::number(kEmptyRoomTargetPercentLimit)}));
        m_warning->show();
    } else {
        m_warning->clear();
        m_warning->hide();
    }
    const SuggestOptions o = Options();
    const QString statistic = o.quantile < 0 ? Text(kMaximumText) : Text(kQuantileText) + QStringLiteral(" ") + QString::number(o.quantile);
    m_summary->setText(FormatTexts(kSummaryText, {QFileInfo(QString::fromStdString(m_sourcePath)).fileName(),
                                                  QString::number(static_cast<qulonglong>(s.emptyRecords)), statistic,
                                                  QString::number(o.marginDb, 'f', 1)}));
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        const GateSuggestion& x = s.gates[g];
        const QString cells[kColumnCount] = {
            QStringLiteral("%1 (%2)").arg(g).arg(g * kNominalGateMetres, 0, 'f', 1),
            Db(x.movingBasis),
            Db(x.triggerBefore),
            Db(x.trigger),
            Db(x.motionlessBasis),
            Db(x.motionlessBefore),
            Db(x.motionless),
            Db(x.triggerBefore - x.movingBasis),
            QStringLiteral("%1 \u2192 %2").arg(m_falseNow[g]).arg(x.emptyTriggers),
        };
        for (int c = 0; c < kColumnCount; ++c) {
            QTableWidgetItem* item = Cell(cells[c]);
            // The current thresholds' margin under the one asked for: the gate would trigger
            // on the empty room's noise.
            if (c == kMarginColumn && !ThresholdKeepsMargin(x.triggerBefore, x.movingBasis, o.marginDb))
                item->setForeground(QColor(200, 0, 0));
            if (c == kTriggerSuggestedColumn || c == kHoldSuggestedColumn) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            m_table->setItem(g, c, item);
        }
    }
    // Every column in view: the window grows to the table's width (not beyond the screen's).
    const int wanted = m_table->horizontalHeader()->length() + m_table->verticalScrollBar()->sizeHint().width() +
                       2 * m_table->frameWidth() + layout()->contentsMargins().left() + layout()->contentsMargins().right();
    if (wanted > width()) resize(wanted, height());
}

// Draws the suggestion for the gate chosen on the page as a level line: the trigger threshold on
// chart 0, the motionless one on chart 1. It may be called again at will, as the third wave is
// added just once.
void CSuggestThresholdsDlg::DrawCurves()
{
    if (!m_suggestion) return;
    // A choice that is no valid gate returns at once and leaves the charts as they are.
    const int g = m_page->GateChoice();
    if (g < 0 || g >= RADAR_GATE_COUNT) return;
    const double s = m_page->ScaleFactor();
    for (int i = 0; i < 2; ++i) {
        CWaveWnd* w = m_page->Chart(i);
        if (!w) continue;
        if (w->m_waveCount < 3) {
            w->SetWaveCount(3);
            // The new wave takes the screen width of wave 0, so that both span the same samples.
            w->WaveBuffer(2).SetFormat(WAVE_SAMPLE_DOUBLE, w->WaveBuffer(0).GetSamplesPerScreen());
        }
        // At least one pixel wide: a scale of 0.4 would give 0.8, truncated to 0.
        w->SetWaveStyle(2, kCurveColor, std::max(1, Trunc(2 * s)));
        w->WaveBuffer(2).ShowConstant(i == 0 ? m_suggestion->gates[g].trigger : m_suggestion->gates[g].motionless);
        // Below the page's own legend lines.
        ChartRect legend = w->m_plotRect;
        // The offset grows with the page's scale: at 1.5 it is 78 pixels on chart 0 and 72 on
        // chart 1.
        legend.top += Trunc((i == 0 ? 52 : 48) * s);
        w->SetText(kLegendTextId, Text(kLegendText), Trunc(8 * s), 0xFFFF00FF, 2, 0, &legend);
        w->SetPlotDirty();
        w->Invalidate();
    }
}

void CSuggestThresholdsDlg::ClearCurves()
{
    for (int i = 0; i < 2; ++i) {
        CWaveWnd* w = m_page->Chart(i);
        // Charts without the third wave are skipped, so this can run when nothing was drawn. Going
        // back to two waves leaves waves 0 and 1 in place.
        if (!w || w->m_waveCount < 3) continue;
        w->SetWaveCount(2);
        w->SetText(kLegendTextId, QString(), 8, 0, 2, 0);
        w->SetPlotDirty();
        w->Invalidate();
    }
}

void CSuggestThresholdsDlg::Save()
{
    if (!m_suggestion) return;
    if (m_suggestion->emptyHasTargets &&
        UiServices().ShowMessage(this, m_warning->text() + QStringLiteral("\r\n\r\n") + Text(kSaveAnywayText),
                                 HX_CAPTION_NOTE, HX_MB_YESNO | HX_MB_ICONWARNING) != HX_IDYES)
        return;
    FileDialogRequest request;
    request.owner = this;
    request.filter = QString::fromLatin1(kParamFilter);
    QString initial = QString::fromStdString(m_sourcePath);
    if (initial.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive)) initial.chop(4);
    request.initialName = initial + QStringLiteral("_thresholds.xml");
    request.defaultExt = QStringLiteral("xml");
    request.overwritePrompt = true;
    const std::optional<QString> chosen = UiServices().SaveFile(request);
    if (!chosen) return;
    const QString path = QDir::toNativeSeparators(*chosen);
    const ParamFileResult r = SaveParamFile(path.toStdWString().c_str(), m_suggestion->config);
    if (r != ParamFileResult::Ok && r != ParamFileResult::Unchanged) {
        UiServices().ShowMessage(this, FormatText(kSaveFailedText, path), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    UiServices().ShowMessage(this, FormatText(kSavedText, path), HX_CAPTION_SUCCESS, HX_MB_ICONINFORMATION);
}

// Finds the window by the object name its constructor sets, among the page's direct children.
// Changing the name or the parent there would make each click create another window. Returns null
// before the first click.
CSuggestThresholdsDlg* SuggestThresholdsOf(CDataProcessDlg* page)
{
    return page ? page->findChild<CSuggestThresholdsDlg*>(QStringLiteral("SuggestThresholdsDlg"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void AttachSuggestThresholds(CDataProcessDlg* page)
{
    auto* exportButton = page->findChild<QPushButton*>(QString::number(CDataProcessDlg::kExportButton));
    if (!exportButton) return;
    auto* button = new QPushButton(Text(kButtonText), page);
    button->setObjectName(QString::number(kButtonId));
    // The line between Load Data and the charts is 7 units high: a button without padding,
    // reaching a unit into the charts' top margin, where they draw nothing.
    button->setGeometry(DlgRectToPixels(278, 33, 59, 8));
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 4px; }"));
    button->setEnabled(exportButton->isEnabled());
    if (auto* info = page->findChild<QLabel*>(QString::number(CDataProcessDlg::kInfoLabel)))
        info->setGeometry(DlgRectToPixels(2, 32, 274, 8));
    // Enabled with Export CSV: both need a loaded recording and an idle page.
    class CEnableMirror : public QObject {
    public:
        CEnableMirror(QPushButton* source, QPushButton* target) : QObject(target), m_source(source), m_target(target) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (o == m_source && e->type() == QEvent::EnabledChange) m_target->setEnabled(m_source->isEnabled());
            return false;
        }

    private:
        QPushButton* m_source;
        QPushButton* m_target;
    };
    exportButton->installEventFilter(new CEnableMirror(exportButton, button));
    QObject::connect(button, &QPushButton::clicked, page, [page] {
        CSuggestThresholdsDlg* dlg = SuggestThresholdsOf(page);
        if (!dlg) dlg = new CSuggestThresholdsDlg(page);  // the page owns it (its Qt parent)
        if (!dlg->Compute()) return;  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): kept by its parent
        dlg->show();
        dlg->raise();
    });
}

// Draws again without computing, as the suggestion holds the thresholds of every gate. Nothing
// happens when there is no window or no suggestion.
void RedrawSuggestedCurves(CDataProcessDlg* page)
{
    if (CSuggestThresholdsDlg* dlg = SuggestThresholdsOf(page)) dlg->DrawCurves();
}
