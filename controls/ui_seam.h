// The one seam through which the program asks the user something: message boxes, file and
// folder dialogs, the wait cursor. The Qt implementation runs the real dialogs; tests install
// CScriptedUiServices (scripted_ui_services.h) so that nothing ever blocks on a modal loop.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QWidget;

// Message box style bits (values of the platform's message box call, so stored values and
// callers that pass literal flags such as 64 keep their meaning).
enum : uint32_t {
    HX_MB_OK = 0x0,
    HX_MB_OKCANCEL = 0x1,
    HX_MB_YESNOCANCEL = 0x3,
    HX_MB_YESNO = 0x4,
    HX_MB_RETRYCANCEL = 0x5,
    HX_MB_TYPEMASK = 0xF,
    HX_MB_ICONERROR = 0x10,
    HX_MB_ICONQUESTION = 0x20,
    HX_MB_ICONWARNING = 0x30,
    HX_MB_ICONINFORMATION = 0x40,
    HX_MB_ICONMASK = 0xF0,
    HX_MB_TOPMOST = 0x40000,
};

// Buttons a message box returns.
enum : int { HX_IDOK = 1,
             HX_IDCANCEL = 2,
             HX_IDRETRY = 4,
             HX_IDYES = 6,
             HX_IDNO = 7 };

// Caption ids of the string table.
enum : int { HX_CAPTION_ERROR = 10000,
             HX_CAPTION_NOTE = 10001,
             HX_CAPTION_SUCCESS = 10002 };

struct FileDialogRequest {
    QWidget* owner = nullptr;
    // Filter in the pipe form "Text(*.xml)|*.xml|All Files (*.*)|*.*||".
    QString filter;
    // Initial file name or path (a bare name is taken relative to initialDir).
    QString initialName;
    QString initialDir;
    QString defaultExt;  // without the dot; "" for none
    bool fileMustExist = false;  // open dialogs
    bool overwritePrompt = false;  // save dialogs
};

class IUiServices {
public:
    virtual ~IUiServices() = default;
    // Text with the caption of string-table entry captionId; style = HX_MB_* bits.
    // Returns the button pressed (HX_IDOK, ...).
    virtual int ShowMessage(QWidget* owner, const QString& text, int captionId, uint32_t style) = 0;
    // A question whose answers are named (Replace / Cancel): the index of the button pressed;
    // closing the box answers the last one. defaultIndex: the button Enter presses.
    virtual int AskChoice(QWidget* owner, const QString& text, int captionId, const QStringList& buttons, int defaultIndex) = 0;
    // The chosen path, or nothing on cancel.
    virtual std::optional<QString> OpenFile(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> SaveFile(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> ChooseFolder(QWidget* owner, const QString& startFolder) = 0;
    // Nested: the cursor returns once every Begin has had its End.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

// The process-wide services: the Qt implementation unless a test installed its own.
IUiServices& UiServices();
// Installs services (null restores the Qt implementation); returns the previous override.
IUiServices* SetUiServices(IUiServices* services);

// The caption text of a string-table id in the current language.
QString UiCaption(int captionId);
// Pipe filter to Qt's form: "Desc(*.xml)|*.xml|All Files (*.*)|*.*||" becomes
// "Desc(*.xml);;All Files (*)". A description's own bracketed pattern is not repeated, and
// "*.*" becomes "*" so that files without an extension are listed too.
QString QtFileFilter(const QString& pipeFilter);

// Shows the wait cursor for a scope.
class CWaitCursorScope {
public:
    CWaitCursorScope() { UiServices().BeginWaitCursor(); }
    ~CWaitCursorScope() { UiServices().EndWaitCursor(); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
};
