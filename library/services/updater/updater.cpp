#include "library/services/updater/updater.h"

#include "library/services/updater/update_outcome_dialog.h"
#include "library/utils/logger.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <stdexcept>

namespace {

QString logPrefix()
{
    return QStringLiteral("[UPDATER] ");
}

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    return host == u"localhost" || QHostAddress(host).isLoopback();
}

// What the read of one reply found besides Qt's own error.
struct ReadState {
    bool tooLarge = false;
    bool overdue = false;
};

QString sizeLimitText()
{
    return QStringLiteral("%1 MB").arg(Updater::maximumFeedSize / (1024 * 1024));
}

} // namespace

Updater::Updater()
    : _currentVersion(QStringLiteral(DROPNEST_VERSION)), _network(new QNetworkAccessManager(this)),
      _presenter(showUpdateOutcome)
{
    connect(&_schedule, &QTimer::timeout, this, [this] { checkForUpdatesInBackground(); });
}

Updater::~Updater() = default;

void Updater::setFeedUrl(const QUrl &url)
{
    _feedUrl = url;
}

void Updater::addUpdateListener(Listener *listener)
{
    if (!_listeners.contains(listener))
        _listeners.append(listener);
}

void Updater::removeUpdateListener(Listener *listener)
{
    _listeners.removeAll(listener);
}

std::optional<QString> Updater::feedUrlProblem(const QUrl &url)
{
    if (url.isEmpty())
        return QStringLiteral("No update feed address is set.");
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The update feed address is not valid.");
    if (url.scheme() == u"https" || (url.scheme() == u"http" && isLoopback(url)))
        return std::nullopt;
    return QStringLiteral("The update feed address must start with https://.");
}

void Updater::checkForUpdatesInBackground()
{
    if (_checking)
        return;
    runCheck();
}

void Updater::checkForUpdates()
{
    if (const std::optional<QString> problem = feedUrlProblem(_feedUrl))
        throw std::runtime_error(problem->toStdString());
    _userAsked = true;
    if (!_checking)
        runCheck();
}

void Updater::setUpdateCheckInterval(std::chrono::seconds interval)
{
    _schedule.start(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
}

std::chrono::seconds Updater::updateCheckInterval() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(_schedule.intervalAsDuration());
}

void Updater::notify(const std::function<void(Listener *)> &event)
{
    // A listener may leave while being told.
    const QList<Listener *> listeners = _listeners;
    for (Listener *listener : listeners) {
        if (_listeners.contains(listener))
            event(listener);
    }
}

QCoro::Task<> Updater::runCheck()
{
    _checking = true;
    notify([](Listener *listener) { listener->checkStarted(); });
    logger().log(logPrefix() + QStringLiteral("Checking for updates at ") + _feedUrl.toDisplayString());

    Outcome outcome;
    try {
        if (const std::optional<QString> problem = feedUrlProblem(_feedUrl))
            throw std::runtime_error(problem->toStdString());
        const QByteArray feed = co_await fetchFeed(_feedUrl);
        QList<AppcastItem> items;
        try {
            items = parseAppcast(feed);
        } catch (const std::exception &error) {
            throw std::runtime_error("The update feed is malformed: " + std::string(error.what()) + ".");
        }
        outcome.item = newestUpdate(items, _currentVersion);
        outcome.kind = outcome.item ? Outcome::Kind::updateAvailable : Outcome::Kind::upToDate;
    } catch (const std::exception &error) {
        outcome.kind = Outcome::Kind::failed;
        outcome.error = QString::fromUtf8(error.what());
    }

    _checking = false;
    switch (outcome.kind) {
    case Outcome::Kind::updateAvailable:
        logger().log(logPrefix() + QStringLiteral("Update available: ") + outcome.item->displayVersion());
        notify([&](Listener *listener) { listener->updateFound(outcome.item); });
        break;
    case Outcome::Kind::upToDate:
        logger().log(logPrefix() + QStringLiteral("No update available; running ") + _currentVersion);
        notify([](Listener *listener) { listener->noUpdateFound(); });
        break;
    case Outcome::Kind::failed:
        logger().log(logPrefix() + QStringLiteral("Update check failed: ") + outcome.error, LogLevel::warning);
        notify([&](Listener *listener) { listener->checkFailed(outcome.error); });
        break;
    }
    if (std::exchange(_userAsked, false) && _presenter)
        _presenter(outcome, _currentVersion);
}

QCoro::Task<QByteArray> Updater::fetchFeed(QUrl url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(_timeout.count()));
    // Never from https to http on a redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("Dropnest/") + _currentVersion));

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(_network->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    auto state = std::make_shared<ReadState>();
    QNetworkReply *raw = reply.get();
    auto refuseWhenTooLarge = [state, raw](qint64 size) {
        if (size > maximumFeedSize && !state->tooLarge) {
            state->tooLarge = true;
            raw->abort();
        }
    };
    connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, refuseWhenTooLarge] {
        refuseWhenTooLarge(raw->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(raw, &QNetworkReply::downloadProgress, raw,
            [refuseWhenTooLarge](qint64 received, qint64) { refuseWhenTooLarge(received); });
    // The transfer time-out counts only silence; a server that trickles is stopped by the overall deadline.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, raw, [state, raw] {
        state->overdue = true;
        raw->abort();
    });
    deadline.start(_timeout * 4);

    co_await raw;
    deadline.stop();
    raw->disconnect();

    if (state->tooLarge)
        throw std::runtime_error("The update feed is larger than " + sizeLimitText().toStdString() + ".");
    const QNetworkReply::NetworkError error = raw->error();
    if (state->overdue || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw std::runtime_error("The update feed did not answer in time.");
    if (error != QNetworkReply::NoError) {
        throw std::runtime_error("The update feed could not be read: " + raw->errorString().toStdString() + ".");
    }
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299))
        throw std::runtime_error("The update feed answered with HTTP status " + std::to_string(status) + ".");
    const QByteArray bytes = raw->readAll();
    if (bytes.size() > maximumFeedSize)
        throw std::runtime_error("The update feed is larger than " + sizeLimitText().toStdString() + ".");
    co_return bytes;
}

Updater &updater()
{
    // Never destroyed: a check may still be under way while the program quits.
    static Updater *instance = new Updater;
    return *instance;
}
