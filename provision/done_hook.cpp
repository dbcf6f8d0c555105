#include "done_hook.h"

#include <chrono>

#include <QProcess>
#include <QStringList>

bool SplitHookCommand(const std::string& text, std::vector<std::string>* words, std::string* error)
{
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'') quote = 0;
            else word += c;
        } else if (quote == '"') {
            if (c == '"') quote = 0;
            else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) word += text[++i];
            else word += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == '\'' || c == '"') quote = c;
            else if (c == '\\' && i + 1 < text.size()) word += text[++i];
            else word += c;
        }
    }
    if (quote) {
        *error = std::string("an unclosed ") + (quote == '"' ? "double" : "single") + " quote";
        return false;
    }
    if (inWord) out.push_back(word);
    if (out.empty()) {
        *error = "no command";
        return false;
    }
    *words = out;
    return true;
}

namespace {

DoneHookResult RunHook(const std::vector<std::string>& words, const std::string& stdinText, int boundMs)
{
    DoneHookResult r;
    QProcess p;
    QStringList args;
    for (size_t i = 1; i < words.size(); ++i) args << QString::fromStdString(words[i]);
    // Its output is the line's to see, beside the tool's own lines.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QString::fromStdString(words[0]), args);
    if (!p.waitForStarted(boundMs)) {
        r.error = "cannot start " + words[0] + ": " + p.errorString().toStdString();
        return r;
    }
    p.write(stdinText.data(), static_cast<qint64>(stdinText.size()));
    p.closeWriteChannel();
    if (!p.waitForFinished(boundMs)) {
        p.kill();
        p.waitForFinished(2000);
        r.error = words[0] + " did not end within " + std::to_string(boundMs / 1000) + " s and was stopped";
        return r;
    }
    if (p.exitStatus() != QProcess::NormalExit) {
        r.error = words[0] + " ended by a signal";
        return r;
    }
    r.exitCode = p.exitCode();
    if (r.exitCode != 0) r.error = words[0] + " exited " + std::to_string(r.exitCode);
    return r;
}

}  // namespace

DoneHookResult RunDoneHook(const std::vector<std::string>& words, const std::string& stdinText, int boundMs)
{
    const auto start = std::chrono::steady_clock::now();
    DoneHookResult r = RunHook(words, stdinText, boundMs);
    r.elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return r;
}
