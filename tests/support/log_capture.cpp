/*
 * Sends Qt's log messages into the one live LogCapture through a global pointer and still passes
 * each message on to the previously installed handler. The query methods scan the stored lines for
 * substrings.
 */
#include "tests/support/log_capture.h"

#include <QTest>

#include <algorithm>

namespace testSupport {
namespace {
// A message handler is a plain function with no context, so it finds the capture through this
// pointer.
LogCapture *g_active = nullptr;
} // namespace

LogCapture::LogCapture()
{
    Q_ASSERT_X(!g_active, "LogCapture", "only one capture at a time");
    g_active = this;
    // The previous handler is kept for chaining and is reinstalled by the destructor.
    _previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(_previous);
    g_active = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_active) {
        g_active->_lines.append(message);
        if (g_active->_previous)
            g_active->_previous(type, context, message);
    }
}

qsizetype LogCapture::indexOf(const QString &text, qsizetype from) const
{
    for (qsizetype i = from; i < _lines.size(); ++i) {
        if (_lines[i].contains(text))
            return i;
    }
    return -1;
}

qsizetype LogCapture::count(const QString &text) const
{
    return std::count_if(_lines.cbegin(), _lines.cend(), [&text](const QString &line) { return line.contains(text); });
}

bool LogCapture::waitFor(const QString &text, int timeoutMs) const
{
    // qWaitFor processes events while it waits, so messages posted from queued work can arrive.
    return QTest::qWaitFor([&] { return contains(text); }, timeoutMs);
}

// Each line adds at most one entry: the first of texts, in the order given, that it contains.
QStringList LogCapture::sequence(const QStringList &texts) const
{
    QStringList out;
    for (const QString &line : _lines) {
        for (const QString &text : texts) {
            if (line.contains(text)) {
                out.append(text);
                break;
            }
        }
    }
    return out;
}

} // namespace testSupport
