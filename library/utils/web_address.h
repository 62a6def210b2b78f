#pragma once

#include <QUrl>

// Whether the desktop should be asked to open `url` in the browser: only well-formed http and https addresses, so
// that an address from outside (a feed, a build setting) can never name a local file or program.
bool isOpenableWebAddress(const QUrl &url);

// Opens `url` in the default browser when it is openable; false when it is not or the desktop refuses.
bool openWebAddress(const QUrl &url);
