#include "tests/support/xvfb_server.h"

#include <QDeadlineTimer>

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start(const QString &size)
{
    // Xvfb picks a free display itself and prints its number on the descriptor given to -displayfd (stdout here).
    _process.setProgram(QStringLiteral("Xvfb"));
    _process.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), size, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    _process.setStandardErrorFile(QProcess::nullDevice());
    _process.start();
    if (!_process.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired()) {
        _process.waitForReadyRead(int(deadline.remainingTime()));
        out += _process.readAllStandardOutput();
    }
    const QByteArray number = out.trimmed();
    if (number.isEmpty())
        return false;
    _display = u':' + QString::fromLatin1(number);
    return true;
}

void XvfbServer::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    if (!_process.waitForFinished(3000)) {
        _process.kill();
        _process.waitForFinished(3000);
    }
}
