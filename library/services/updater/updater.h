#pragma once

#include "library/services/updater/appcast.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// The program's own updater: reads the update feed, says whether it offers a newer version than the running one,
// on request and on a schedule, and tells its listeners. It only ever offers an update: nothing is downloaded or
// run. One check runs at a time.
class Updater : public QObject
{
    Q_OBJECT
public:
    // What a check reports, in order: started, then exactly one of the three outcomes. The last two events never
    // happen here, as nothing is installed, but listeners may still name them.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void checkStarted() {}
        virtual void updateFound(const std::optional<AppcastItem> &item) {}
        virtual void noUpdateFound() {}
        virtual void checkFailed(const std::optional<QString> &error) {}
        virtual void updateDownloaded() {}
        virtual void willQuitToInstallUpdate() {}
    };

    struct Outcome {
        enum class Kind { updateAvailable, upToDate, failed };
        Kind kind = Kind::failed;
        std::optional<AppcastItem> item;
        QString error;
    };
    // Shows the outcome of a check the user asked for.
    using Presenter = std::function<void(const Outcome &outcome, const QString &currentVersion)>;

    // A feed is read whole, so a sane bound keeps a broken or hostile server from filling memory.
    static constexpr qint64 maximumFeedSize = 2 * 1024 * 1024;
    static constexpr std::chrono::milliseconds defaultTimeout{30000};

    Updater();
    ~Updater() override;

    void setFeedUrl(const QUrl &url);
    const QUrl &feedUrl() const { return _feedUrl; }
    void addUpdateListener(Listener *listener);
    void removeUpdateListener(Listener *listener);

    // A check nobody waits on; its outcome reaches only the listeners.
    void checkForUpdatesInBackground();
    // A check the user asked for: its outcome is also shown to them. Joins a check that is already running.
    // Throws std::runtime_error when no check can start (no usable feed address).
    void checkForUpdates();
    void setUpdateCheckInterval(std::chrono::seconds interval);
    std::chrono::seconds updateCheckInterval() const;
    bool isChecking() const { return _checking; }

    // The version the feed is compared with: the program's own unless a test says otherwise.
    void setCurrentVersion(const QString &version) { _currentVersion = version; }
    const QString &currentVersion() const { return _currentVersion; }
    // How long the feed may stay silent; the whole read may take four times as long.
    void setTimeout(std::chrono::milliseconds timeout) { _timeout = timeout; }
    void setPresenter(Presenter presenter) { _presenter = std::move(presenter); }

    // Why `url` cannot serve as the feed; none when it can. Only https, or http to this computer for testing.
    static std::optional<QString> feedUrlProblem(const QUrl &url);

private:
    QCoro::Task<> runCheck();
    QCoro::Task<QByteArray> fetchFeed(QUrl url);
    void notify(const std::function<void(Listener *)> &event);

    QUrl _feedUrl;
    QList<Listener *> _listeners;
    bool _checking = false;
    bool _userAsked = false;
    QString _currentVersion;
    std::chrono::milliseconds _timeout = defaultTimeout;
    QTimer _schedule;
    QNetworkAccessManager *_network;
    Presenter _presenter;
};

// The one updater, created on first use and kept for the life of the process.
Updater &updater();
