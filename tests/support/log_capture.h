#pragma once

#include <QStringList>
#include <QtGlobal>

namespace testSupport {

// Collects the lines written to the console (qDebug and the other levels) while it exists; the app library's
// logger echoes every line there. Lines are still passed on to the previous handler. One at a time.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return _lines; }
    void clear() { _lines.clear(); }

    // Index of the first line at or after `from` that contains `text`, or -1.
    qsizetype indexOf(const QString &text, qsizetype from = 0) const;
    bool contains(const QString &text) const { return indexOf(text) >= 0; }
    // How many lines contain `text`.
    qsizetype count(const QString &text) const;
    bool waitFor(const QString &text, int timeoutMs = 5000) const;
    // For each line that contains one of `texts`, that text: the order in which they were logged, whatever
    // decoration the logger adds around a message.
    QStringList sequence(const QStringList &texts) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

} // namespace testSupport
