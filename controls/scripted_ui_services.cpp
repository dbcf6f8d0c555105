#include "scripted_ui_services.h"

int CScriptedUiServices::ShowMessage(QWidget* owner, const QString& text, int captionId, uint32_t style)
{
    Call c;
    c.kind = CallKind::Message;
    c.owner = owner;
    c.text = text;
    c.captionId = captionId;
    // Looked up now, so the record keeps the text shown at this moment.
    c.caption = UiCaption(captionId);
    c.style = style;
    m_calls.push_back(std::move(c));
    if (m_messageAnswers.empty()) return HX_IDOK;
    const int answer = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return answer;
}

int CScriptedUiServices::AskChoice(QWidget* owner, const QString& text, int captionId, const QStringList& buttons, int defaultIndex)
{
    Call c;
    c.kind = CallKind::Message;
    c.owner = owner;
    c.text = text;
    c.captionId = captionId;
    c.caption = UiCaption(captionId);
    c.style = HX_MB_ICONQUESTION;
    c.buttons = buttons;
    m_calls.push_back(std::move(c));
    if (m_messageAnswers.empty()) return defaultIndex;
    const int answer = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return answer;
}

// An empty queue and a queued nullopt look the same to the caller: both mean cancelled.
std::optional<QString> CScriptedUiServices::NextDialogAnswer()
{
    if (m_dialogAnswers.empty()) return std::nullopt;
    std::optional<QString> answer = std::move(m_dialogAnswers.front());
    m_dialogAnswers.pop_front();
    return answer;
}

std::optional<QString> CScriptedUiServices::OpenFile(const FileDialogRequest& request)
{
    Call c;
    c.kind = CallKind::OpenFile;
    c.owner = request.owner;
    c.file = request;
    m_calls.push_back(std::move(c));
    return NextDialogAnswer();
}

std::optional<QString> CScriptedUiServices::SaveFile(const FileDialogRequest& request)
{
    Call c;
    c.kind = CallKind::SaveFile;
    c.owner = request.owner;
    c.file = request;
    m_calls.push_back(std::move(c));
    return NextDialogAnswer();
}

std::optional<QString> CScriptedUiServices::ChooseFolder(QWidget* owner, const QString& startFolder)
{
    Call c;
    c.kind = CallKind::ChooseFolder;
    c.owner = owner;
    c.text = startFolder;
    m_calls.push_back(std::move(c));
    return NextDialogAnswer();
}

void CScriptedUiServices::BeginWaitCursor()
{
    Call c;
    c.kind = CallKind::BeginWaitCursor;
    m_calls.push_back(std::move(c));
    ++m_waitDepth;
}

void CScriptedUiServices::EndWaitCursor()
{
    Call c;
    c.kind = CallKind::EndWaitCursor;
    m_calls.push_back(std::move(c));
    // A surplus end is still recorded, but the depth stays at 0.
    if (m_waitDepth > 0) --m_waitDepth;
}

// Returns copies in call order, which stay valid after ClearCalls.
std::vector<CScriptedUiServices::Call> CScriptedUiServices::CallsOf(CallKind kind) const
{
    std::vector<Call> out;
    for (const Call& c : m_calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}
