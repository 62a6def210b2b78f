#include "host/settings_window/which_search.h"

#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

namespace whichSearch {

namespace {

WhichResult resultOf(QProcess &process)
{
    WhichResult result;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return result;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = QString(decoder(process.readAllStandardOutput())).trimmed();
    if (decoder.hasError() || text.isEmpty())
        return result;
    result.outcome = WhichResult::Outcome::found;
    result.path = text;
    return result;
}

} // namespace

void find(const QStringList &names, QObject *context, std::function<void(const WhichResult &)> done)
{
    if (names.isEmpty()) {
        done(WhichResult());
        return;
    }
    auto *process = new QProcess(context);
    process->setProgram(QString::fromLatin1(program));
    process->setArguments({names.first()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QPointer<QObject> owner(context);
    const QStringList rest = names.mid(1);
    QObject::connect(process, &QProcess::finished, process, [process, owner, rest, done] {
        process->deleteLater();
        if (!owner)
            return;
        const WhichResult result = resultOf(*process);
        if (result.outcome == WhichResult::Outcome::found || rest.isEmpty())
            done(result);
        else
            find(rest, owner, done);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, owner, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (!owner)
            return;
        WhichResult result;
        result.outcome = WhichResult::Outcome::failedToStart;
        result.error = process->errorString();
        done(result);
    });
    process->start();
}

} // namespace whichSearch
