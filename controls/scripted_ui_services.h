// Test double of IUiServices: records every call and answers from queues. An unscripted
// message box answers HX_IDOK and an unscripted dialog is cancelled.
#pragma once

#include "ui_seam.h"

#include <deque>
#include <vector>

class CScriptedUiServices : public IUiServices {
public:
    enum class CallKind { Message,
                          OpenFile,
                          SaveFile,
                          ChooseFolder,
                          BeginWaitCursor,
                          EndWaitCursor };
    struct Call {
        CallKind kind = CallKind::Message;
        QWidget* owner = nullptr;
        QString text;  // message text, or the folder dialog's start folder
        int captionId = 0;
        QString caption;  // captionId's text at the time of the call
        uint32_t style = 0;
        FileDialogRequest file;
        QStringList buttons;  // AskChoice's answers
    };

    int ShowMessage(QWidget* owner, const QString& text, int captionId, uint32_t style) override;
    // Recorded as a Message with its buttons; answers the next queued message answer as an
    // index, or defaultIndex when none is queued.
    int AskChoice(QWidget* owner, const QString& text, int captionId, const QStringList& buttons, int defaultIndex) override;
    std::optional<QString> OpenFile(const FileDialogRequest& request) override;
    std::optional<QString> SaveFile(const FileDialogRequest& request) override;
    std::optional<QString> ChooseFolder(QWidget* owner, const QString& startFolder) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    void QueueMessageAnswer(int button) { m_messageAnswers.push_back(button); }
    // Answers of the file and folder dialogs, in call order, shared by all three (nullopt = cancel).
    void QueueDialogAnswer(std::optional<QString> answer) { m_dialogAnswers.push_back(std::move(answer)); }

    const std::vector<Call>& Calls() const { return m_calls; }
    std::vector<Call> CallsOf(CallKind kind) const;
    int WaitCursorDepth() const { return m_waitDepth; }
    void ClearCalls() { m_calls.clear(); }

private:
    std::optional<QString> NextDialogAnswer();

    std::vector<Call> m_calls;
    std::deque<int> m_messageAnswers;
    std::deque<std::optional<QString>> m_dialogAnswers;
    int m_waitDepth = 0;
};

// Installs a double for a scope and restores the previous services afterwards.
class CScopedUiServices {
public:
    explicit CScopedUiServices(IUiServices* services) : m_previous(SetUiServices(services)) {}
    ~CScopedUiServices() { SetUiServices(m_previous); }
    CScopedUiServices(const CScopedUiServices&) = delete;
    CScopedUiServices& operator=(const CScopedUiServices&) = delete;

private:
    IUiServices* m_previous;
};
