// The log in the window: the lines the run's log file gets, newest last, errors and warnings
// in colour. Lines arrive from any thread through the debug output and are shown on the UI
// thread. Collapsed (hidden) until the user opens it.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <QStringList>

class QPlainTextEdit;

class CLogPane : public QFrame {
    Q_OBJECT
public:
    enum class Level { Info,
                       Warning,
                       Error };
    // At most this many lines are kept; older ones go first.
    static constexpr int kMaxLines = 5000;

    explicit CLogPane(QWidget* parent);
    ~CLogPane() override;

    // The line's level, from its words (the debug output carries none of its own).
    static Level LevelOf(const QString& line);
    static QColor ColourOf(Level level);

    void AppendLine(const QString& line);
    QStringList Lines() const;

private:
    static void OnDebugLine(void* context, const char* data, int len);

    QPlainTextEdit* m_view = nullptr;
};
