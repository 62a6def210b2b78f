#pragma once

// Files the host's tests write: executable scripts, and the drop_receiver program started and ready.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace testFiles {

inline void writeScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Starts the drop_receiver program with its window at (100, 300), taking drops as moves or copies, and waits
// until it is on screen; what it printed so far is in `output`.
inline void startDropReceiver(QProcess &receiver, bool move, QByteArray &output)
{
    receiver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--x"), QStringLiteral("100"), QStringLiteral("--y"), QStringLiteral("300")};
    if (move)
        arguments.append(QStringLiteral("--move"));
    receiver.start(QCoreApplication::applicationDirPath() + QStringLiteral("/drop_receiver"), arguments);
    QVERIFY(receiver.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT((output += receiver.readAll()).contains("ready"), 10000);
}

} // namespace testFiles
