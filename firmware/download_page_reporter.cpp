#include "download_page_reporter.h"

#include "controls/ui_seam.h"
#include "resources/string_ids.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextEdit>
#include <QThread>

#include <future>
#include <memory>

namespace {
QString UiText(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }
// Labels show one line; the texts of the string table end theirs with "\r\n".
QString LabelText(const std::string& text) { return UiText(text).trimmed(); }
}  // namespace

void CDownloadPageReporter::OnUiThread(const std::function<void()>& fn, bool wait)
{
    if (m_detached || !m_page) return;
    if (QThread::currentThread() == m_page->thread()) {
        fn();
        return;
    }
    // The hand-over is ordered by a mutex and a promise of our own, not only by Qt's event
    // queue, so that what the worker wrote before (and the answer it reads after) is ordered
    // for ThreadSanitizer too. The promise is kept when the call has run, or when Qt drops it
    // with the page: a waiting worker always goes on.
    struct Kept {
        std::promise<void> promise;
        ~Kept() { promise.set_value(); }
    };
    auto kept = std::make_shared<Kept>();
    std::future<void> done = kept->promise.get_future();
    {
        std::lock_guard<std::mutex> l(m_handOver);
    }
    QMetaObject::invokeMethod(
        m_page.data(),
        [this, fn, kept = std::move(kept)]() mutable {
            {
                std::lock_guard<std::mutex> l(m_handOver);
            }
            if (!m_detached) fn();
            kept.reset();
        },
        Qt::QueuedConnection);
    if (wait) done.wait();
}

QWidget* CDownloadPageReporter::Find(const char* name) const
{
    return m_page ? m_page->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

void CDownloadPageReporter::SetText(const char* control, const std::string& text)
{
    OnUiThread([=, this] {
        QWidget* w = Find(control);
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(LabelText(text));
        else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(LabelText(text));
    },
               false);
}

void CDownloadPageReporter::SetProgress(const char* control, int64_t maximum, int64_t value)
{
    OnUiThread([=, this] {
        if (auto* bar = qobject_cast<QProgressBar*>(Find(control))) {
            if (maximum >= 0) bar->setRange(0, static_cast<int>(std::min<int64_t>(maximum, INT32_MAX)));
            bar->setValue(static_cast<int>(std::min<int64_t>(value, INT32_MAX)));
        }
    },
               false);
}

void CDownloadPageReporter::SetVisible(const char* control, bool visible)
{
    OnUiThread([=, this] {
        if (QWidget* w = Find(control)) w->setVisible(visible);
    },
               false);
}

void CDownloadPageReporter::AppendInfo(const std::string& text)
{
    OnUiThread([=, this] {
        if (auto* edit = qobject_cast<QTextEdit*>(Find("DownloadInfoEdit"))) {
            QString t = UiText(text);
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            edit->moveCursor(QTextCursor::End);
            edit->insertPlainText(t);
        }
    },
               false);
}

void CDownloadPageReporter::ScrollInfoToEnd()
{
    OnUiThread([this] {
        if (auto* edit = qobject_cast<QTextEdit*>(Find("DownloadInfoEdit")))
            edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    },
               false);
}

void CDownloadPageReporter::SetPartitions(const std::vector<std::pair<std::string, int>>& items, int selected)
{
    OnUiThread([=, this] {
        if (auto* combo = qobject_cast<QComboBox*>(Find("DownLoadAppCombo"))) {
            combo->clear();
            for (const auto& [text, tag] : items) combo->addItem(UiText(text), tag);
            combo->setCurrentIndex(selected);
        }
    },
               false);
}

// Capturing by reference works because the call waits. If the box is never shown, the answer stays
// HX_IDOK, so OK alone does not prove that anyone agreed.
int CDownloadPageReporter::ShowMessage(const std::string& text, int captionId, uint32_t style)
{
    int answer = HX_IDOK;
    OnUiThread([&, this] { answer = UiServices().ShowMessage(m_page, UiText(text), captionId, style); }, true);
    return answer;
}

void CDownloadPageReporter::SetModuleVersion(const std::string& version)
{
    std::lock_guard<std::mutex> l(m_versionLock);
    m_moduleVersion = version;
}

bool CDownloadPageReporter::ConfirmDownload(const FirmwareDownloadPlan& plan)
{
    std::string version;
    {
        std::lock_guard<std::mutex> l(m_versionLock);
        version = m_moduleVersion.empty() ? FwText(strid::kUnknown) : m_moduleVersion;
    }
    const std::string name = QDir::toNativeSeparators(UiText(plan.path)).toStdString();
    const std::string text = FwText(strid::kWriteThisImageIntoThe, name.c_str(), static_cast<unsigned>(plan.size), static_cast<unsigned>(plan.checksum),
                                    plan.partition, version.c_str());
    const int answer = ShowMessage(text, HX_CAPTION_NOTE, HX_MB_OKCANCEL | HX_MB_ICONQUESTION | HX_MB_TOPMOST);
    return !m_detached && answer == HX_IDOK;
}
