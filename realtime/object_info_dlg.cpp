#include "object_info_dlg.h"
#include "saved_suggestion_curve.h"
#include "object_info_page_helpers.h"

#include "saturate_calibration_dlg.h"

#include "charts/wave_wnd.h"
#include "controls/balloon_wnd.h"
#include "controls/color_static.h"
#include "controls/dialog_builder.h"
#include "controls/png_resources.h"
#include "controls/skin_button.h"
#include "controls/ui_font.h"
#include "device/appdata/app_settings.h"
#include "device/common/time_utils.h"
#include "device/radar_device.h"
#include "imaging/bitmap.h"
#include "resources/string_ids.h"

#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

using namespace object_info_page;

CObjectInfoDlg::CObjectInfoDlg() : QWidget(nullptr), m_clock(&MS_GetTime) {}

CObjectInfoDlg::~CObjectInfoDlg()
{
    // Returns at once on a page that was never created or is already destroyed, so the steps below
    // are what ends the thread in those cases.
    DestroyPage();
    // The thread must not outlive the page whatever path got here.
    m_stop.store(1);
    m_thread.StopThread();
}

// Keeps plain pointers, which must stay valid while the page uses them. A saturation dialog that
// does not exist yet gets the device later, from Create.
void CObjectInfoDlg::SetDevice(IRadarDevice* device, RadarOperatorConfig* config)
{
    m_device = device;
    m_config = config;
    if (m_saturationDlg) m_saturationDlg->SetDevice(device);
}

bool CObjectInfoDlg::Create(QWidget* parent)
{
    if (m_created || !parent) return m_created;
    setParent(parent);
    hide();
    const auto factory = [](const DlgControl& c, QWidget* page) -> QWidget* {
        switch (c.id) {
        case kStatusPicture:
        case kRangeText: return new CColorStatic(page);
        case kWarningButton: return new CASkinButton(page);
        case kMovingChart:
        case kMotionlessChart:
        case kRangeChart: return new CWaveWnd(page);
        default: return nullptr;
        }
    };
    if (BuildDialogFromTemplate(this, 3000, factory) < 0) return false;
    m_status = qobject_cast<CColorStatic*>(DlgItem(this, kStatusPicture));
    m_rangeText = qobject_cast<CColorStatic*>(DlgItem(this, kRangeText));
    m_warningButton = qobject_cast<CASkinButton*>(DlgItem(this, kWarningButton));
    m_startButton = qobject_cast<QPushButton*>(DlgItem(this, kStartButton));
    m_generateButton = qobject_cast<QPushButton*>(DlgItem(this, kGenerateButton));
    m_charts[0] = qobject_cast<CWaveWnd*>(DlgItem(this, kMovingChart));
    m_charts[1] = qobject_cast<CWaveWnd*>(DlgItem(this, kMotionlessChart));
    m_charts[2] = qobject_cast<CWaveWnd*>(DlgItem(this, kRangeChart));
    if (!m_status || !m_rangeText || !m_warningButton || !m_startButton || !m_generateButton || !m_charts[0] || !m_charts[1] ||
        !m_charts[2])
        return false;
    // The status picture lets clicks and hovering through to the page, as a plain static does.
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rangeText->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(true);
    connect(m_startButton, &QPushButton::clicked, this, &CObjectInfoDlg::OnStartPause);
    connect(m_generateButton, &QPushButton::clicked, this, &CObjectInfoDlg::OnGenerateThresholds);
    m_startButton->setToolTip(Text(strid::kStartOrStopTheRealtime));
    // Freeze is the page's own control (the template has none); the Start button keeps its texts.
    m_freezeButton = new QPushButton(this);
    m_freezeButton->setObjectName(QString::number(kFreezeButton));
    m_freezeButton->setToolTip(Text(strid::kFreezeTheChartsAndTexts));
    m_freezeButton->setFocusPolicy(Qt::NoFocus);
    connect(m_freezeButton, &QPushButton::clicked, this, [this] { SetFrozen(!m_frozen); });
    // Space and F belong to the page wherever the focus is in the window while the page shows
    // (a shortcut of a hidden widget never fires); a text field keeps its typing, and a
    // focused button does not get Space.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WindowShortcut);
    connect(space, &QShortcut::activated, this, &CObjectInfoDlg::OnStartPause);
    auto* freeze = new QShortcut(QKeySequence(Qt::Key_F), this);
    freeze->setContext(Qt::WindowShortcut);
    connect(freeze, &QShortcut::activated, this, [this] { SetFrozen(!m_frozen); });
    // One display update per frame of the screen the page is on.
    if (const QScreen* screen = parent->screen(); screen && screen->refreshRate() >= 1.0)
        m_frameIntervalMs = std::max(1, static_cast<int>(1000.0 / screen->refreshRate()));

    // 2. Settings, then the presence history sized from the frame rate.
    ReadObjectInfoSettings(GetAppConfigNode(), m_settings);
    m_history = PresenceHistory(PresenceHistoryCapacity(m_settings.RadarDataFPS));

    // 3. Pictures, overlay font, the two statics and the "!" button.
    for (int i = 0; i < 4; ++i) m_pictures[static_cast<size_t>(i)] = LoadPngBitmap(191 + i);
    m_textFont = InterfaceFont(PointsToPixels(8), 400);
    m_status->SetPicture(m_pictures[0].get(), Trunc(12 * m_scale));
    m_rangeText->SetPicture(nullptr, Trunc(14 * m_scale));
    m_warningButton->SetImagesFromResources(195, 196, 0xFF3C322A);

    m_created = true;
    // 4. Charts.
    SetupCharts();
    AttachSavedSuggestion(*this);
    // 5. The saturation detection dialog, hidden; the page listens to the range text's painting.
    m_saturationDlg = new CSaturateCalibrationDlg(this);
    m_saturationDlg->Create(m_device);
    // While the check runs the stream cannot start (the procedures refuse it as well).
    connect(m_saturationDlg, &CSaturateCalibrationDlg::checkRunningChanged, this,
            [this](bool running) { m_startButton->setEnabled(!running); });
    FollowFreeze();
    m_rangeText->SetDrawListener(this, 0);
    // 6. Balloon and the interference hint.
    m_balloon = std::make_unique<CBalloonWnd>();
    m_balloon->CreateTipWindow(this);
    FormatHintText();
    return true;
}

void CObjectInfoDlg::DestroyPage()
{
    if (!m_created || m_destroyed) return;
    // Set before the stop, so a repeated call returns above and hideEvent no longer stops the
    // stream itself.
    m_destroyed = true;
    StopRealtime();
    WriteObjectInfoSettings(GetAppConfigNode(), m_settings);
    if (m_balloon) m_balloon->HideTip();
    delete m_saturationDlg;
    // SetDevice and OnSaturationGesture test this pointer before using it.
    m_saturationDlg = nullptr;
}

CWaveWnd* CObjectInfoDlg::Chart(int id) const
{
    // Relies on consecutive chart ids: 3011 gives index 1, and an id outside 3010 to 3012 gives
    // null.
    if (id < kMovingChart || id > kRangeChart) return nullptr;
    return m_charts[id - kMovingChart];
}

void CObjectInfoDlg::FormatHintText()
{
    // The cast matters because Format passes its arguments on printf style, where the type must
    // match the text's placeholder.
    m_hintText = Format(10304, m_config ? static_cast<int>(m_config->PowerInterferenceFrequency) : 0);
}

void CObjectInfoDlg::ApplyRecord()
{
    // After a connect the link is there again.
    if (QMX_Interface_RadarDevice_IsConnected(m_device)) m_linkLost.store(0);
    if (m_config) m_applied = *m_config;
    FormatHintText();
    RefreshTargetDisplay();
    CopyThresholds();
    RestoreThresholds();
}

// std::copy does not check the target, so the configuration's arrays must not be longer than
// RADAR_GATE_COUNT.
void CObjectInfoDlg::CopyThresholds()
{
    if (!m_config) return;
    std::copy(std::begin(m_config->TriggerGateThreshold), std::end(m_config->TriggerGateThreshold), m_trigger);
    std::copy(std::begin(m_config->HoldGateThreshold), std::end(m_config->HoldGateThreshold), m_hold);
    std::copy(std::begin(m_config->MotionlessHoldGateThreshold), std::end(m_config->MotionlessHoldGateThreshold),
              m_motionlessHold);
}

// Wave 1 carries the thresholds, the trigger values on the moving chart and the motionless hold
// values on the other. Wave 0 is left for the energies that DrawFrame appends.
void CObjectInfoDlg::RestoreThresholds()
{
    if (!m_created) return;
    m_charts[0]->ClearWaves();
    m_charts[0]->WaveBuffer(1).Append(m_trigger, RADAR_GATE_COUNT);
    InvalidateIfIdle(m_charts[0]);
    m_charts[1]->ClearWaves();
    m_charts[1]->WaveBuffer(1).Append(m_motionlessHold, RADAR_GATE_COUNT);
    InvalidateIfIdle(m_charts[1]);
    m_charts[2]->ClearWaves();
    RedrawSavedSuggestion(*this);
}
