#include "host/single_instance.h"

#include "host/host_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QByteArray acknowledgement = "ok\n";
const QByteArray refusalPrefix = "error ";
constexpr int answerWaitMs = 5000;
// A program that took the lock a moment ago reads and answers once its event loop runs, after its window and the
// app library are built, which on a busy computer takes longer than a program that is up takes to answer.
constexpr int startingProgramAnswerMs = 30000;
// A request names files one per entry; a line longer than this is no request of ours.
constexpr qint64 longestRequest = 16 * 1024 * 1024;
} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent), _name(std::move(name)), _socketPath(socketPathFor(_name))
{
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *connection = _server.nextPendingConnection())
            serve(connection);
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    // Programs on different displays (a second session, a virtual X server) are separate programs.
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    QString name = QStringLiteral("dropnest-") + QString::fromLocal8Bit(display);
    for (QChar &c : name) {
        if (!c.isLetterOrNumber() && c != u'-')
            c = u'_';
    }
    return name;
}

namespace {

// A folder of this user's alone in /tmp, made if missing: anything else there (another owner, other users'
// access, a link) is refused.
QString privateTmpFolder()
{
    const QByteArray path = "/tmp/dropnest-" + QByteArray::number(::getuid());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
        return {};
    return QString::fromLocal8Bit(path);
}

// Where the lock and the socket live. Without a runtime folder Qt makes one in the temporary folder; when that
// cannot be made either (a temporary folder that is a file or unwritable) it answers nothing, and the files would
// land in whatever the current folder is.
QString runtimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? privateTmpFolder() : runtime;
}

} // namespace

QString SingleInstance::socketPathFor(const QString &name)
{
    const QString runtime = runtimeFolder();
    const QString inRuntime = QDir(runtime).filePath(name + u".socket");
    // With access options Qt binds on a temporary name beside the socket (".XXXXXX/s" added) and renames it into
    // place, so that name must fit too.
    constexpr size_t temporaryNameReserve = 16;
    if (size_t(inRuntime.toLocal8Bit().size()) + temporaryNameReserve < sizeof(sockaddr_un::sun_path))
        return inRuntime;
    // A socket's path is limited to about a hundred bytes and a runtime folder can be deeper than that. The
    // folder's own hash in the name keeps programs with different runtime folders apart.
    const QString folder = privateTmpFolder();
    if (folder.isEmpty())
        return inRuntime;
    const QByteArray hash = QCryptographicHash::hash(runtime.toLocal8Bit(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir(folder).filePath(name + u'-' + QString::fromLatin1(hash) + u".socket");
}

SingleInstance::Role SingleInstance::claim(const InstanceRequest &request)
{
    const QString runtime = runtimeFolder();
    _lock = std::make_unique<QLockFile>(QDir(runtime).filePath(_name + u".lock"));
    // Held for the life of the process; a lock left by a crashed program is taken over.
    _lock->setStaleLockTime(0);
    if (_lock->tryLock(0)) {
        // A socket file left by a crashed program would make listening fail.
        QLocalServer::removeServer(socketPath());
        _server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!_server.listen(socketPath()))
            qCWarning(lcHost).noquote() << "Cannot listen for later starts:" << _server.errorString();
        return Role::first;
    }
    _lock.reset();
    return handOff(request.encode());
}

SingleInstance::Role SingleInstance::handOff(const QByteArray &request)
{
    // The running program may hold the lock a moment before it listens.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < answerWaitMs) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(1000)) {
            socket.write(request);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(startingProgramAnswerMs)) {
            }
            while (!socket.canReadLine() && socket.waitForReadyRead(startingProgramAnswerMs)) {
            }
            const QByteArray answer = socket.readLine();
            if (answer == acknowledgement)
                return Role::handedOff;
            if (answer.startsWith(refusalPrefix)) {
                _refusal = QString::fromUtf8(answer.mid(refusalPrefix.size()).trimmed());
                return Role::refused;
            }
            return Role::unreachable;
        }
        QThread::msleep(100);
    }
    return Role::unreachable;
}

void SingleInstance::serve(QLocalSocket *connection)
{
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
        while (connection->canReadLine()) {
            QString error;
            const auto request = InstanceRequest::decode(connection->readLine(longestRequest + 1), &error);
            if (!request) {
                qCWarning(lcHost).noquote() << "A later start sent a request that cannot be taken:" << error;
                connection->write(refusalPrefix + error.toUtf8() + '\n');
                continue;
            }
            connection->write(acknowledgement);
            connection->flush();
            take(*request);
        }
        // No line end in sight: a peer that is not a later start of this program.
        if (connection->bytesAvailable() > longestRequest)
            connection->abort();
    });
}

void SingleInstance::take(const InstanceRequest &request)
{
    switch (request.command) {
    case InstanceRequest::Command::show: Q_EMIT showRequested(); break;
    case InstanceRequest::Command::hide: Q_EMIT hideRequested(); break;
    case InstanceRequest::Command::quit: Q_EMIT quitRequested(); break;
    case InstanceRequest::Command::pin: Q_EMIT pinRequested(request.items); break;
    }
}
