#pragma once

#include "library/services/updater/updater.h"

// The app library's listener: publishes what the updater reports in the application state, where the About
// screen's update button reads it.
class UpdaterListener : public Updater::Listener
{
public:
    void checkStarted() override;
    void updateFound(const std::optional<AppcastItem> &item) override;
    void noUpdateFound() override;
    void checkFailed(const std::optional<QString> &error) override;
};

// Start-up's updater step: the feed address, this listener, a background check now and one every day. Nothing
// here waits for the network.
void configureUpdater();

// The feed address: the build setting DROPNEST_UPDATE_FEED_URL, unless the environment names another
// (DROPNEST_UPDATE_FEED_URL too), which is how tests keep the program off the internet.
QUrl updateFeedUrl();
