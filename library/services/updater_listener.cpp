#include "library/services/updater_listener.h"

#include "library/services/updater/update_feed.h"
#include "library/state.h"

using namespace std::chrono_literals;

void UpdaterListener::checkStarted()
{
    isCheckingForUpdate() = true;
    updateError() = std::nullopt;
}

void UpdaterListener::updateFound(const std::optional<AppcastItem> &item)
{
    isCheckingForUpdate() = false;
    updateAvailable() = true;
    updateVersion() = item ? std::optional<QString>(item->version) : std::nullopt;
}

void UpdaterListener::noUpdateFound()
{
    isCheckingForUpdate() = false;
    updateAvailable() = false;
}

void UpdaterListener::checkFailed(const std::optional<QString> &error)
{
    isCheckingForUpdate() = false;
    updateError() = error;
}

QUrl updateFeedUrl()
{
    const QString override = qEnvironmentVariable("DROPNEST_UPDATE_FEED_URL");
    return QUrl(override.isEmpty() ? QString::fromUtf8(updateFeed::url) : override);
}

void configureUpdater()
{
    static UpdaterListener listener;
    updater().setFeedUrl(updateFeedUrl());
    updater().addUpdateListener(&listener);
    updater().checkForUpdatesInBackground();
    updater().setUpdateCheckInterval(86400s);
}
