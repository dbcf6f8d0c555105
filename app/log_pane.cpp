#include "log_pane.h"

#include "device/common/dbg_output.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

CLogPane::CLogPane(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("LogPane"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_view = new QPlainTextEdit(this);
    m_view->setReadOnly(true);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Beyond this count the document drops its oldest lines, which bounds memory.
    m_view->setMaximumBlockCount(kMaxLines);
    layout->addWidget(m_view);
    // Comes last, as lines may arrive from here on and AppendLine needs m_view.
    DbgOutputAddCallback(&CLogPane::OnDebugLine, this);
}

CLogPane::~CLogPane()
{
    // Once removed the callback runs nowhere; queued lines die with this object.
    DbgOutputDelCallback(&CLogPane::OnDebugLine);
}

void CLogPane::OnDebugLine(void* context, const char* data, int len)
{
    auto* pane = static_cast<CLogPane*>(context);
    if (!pane || !data || len <= 0) return;
    QString line = QString::fromUtf8(data, len);
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
    QMetaObject::invokeMethod(
        pane, [pane, line] { pane->AppendLine(line); }, Qt::QueuedConnection);
}

CLogPane::Level CLogPane::LevelOf(const QString& line)
{
    static const QRegularExpression error(QStringLiteral("\\b(fail\\w*|error\\w*|cannot|refused|lost|denied|no such|not opened)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression warning(QStringLiteral("\\b(warn\\w*|not writable|not a usable|is used|reconnect\\w*|retry\\w*|"
                                                           "time-?out|timed out|not saved)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Errors are tested first: "retry failed" matches both patterns and counts as an error.
    if (error.match(line).hasMatch()) return Level::Error;
    if (warning.match(line).hasMatch()) return Level::Warning;
    return Level::Info;
}

QColor CLogPane::ColourOf(Level level)
{
    switch (level) {
    case Level::Error: return QColor(0xc6, 0x28, 0x28);
    case Level::Warning: return QColor(0xb2, 0x6a, 0x00);
    case Level::Info: break;
    }
    return {};  // the view's own text colour
}

void CLogPane::AppendLine(const QString& line)
{
    QTextCharFormat format;
    if (const QColor colour = ColourOf(LevelOf(line)); colour.isValid()) format.setForeground(colour);
    // A separate cursor on the document, so the view's own cursor is not used for inserting.
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; adding another would leave a blank first line.
    if (!m_view->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(line, format);
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
}

QStringList CLogPane::Lines() const
{
    QStringList lines;
    for (QTextBlock b = m_view->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
    // That same initial block would otherwise be returned as one empty line.
    if (lines.size() == 1 && lines.front().isEmpty()) lines.clear();
    return lines;
}
