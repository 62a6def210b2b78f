#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One release offered by an update feed: an RSS item with an enclosure and its versions.
struct AppcastItem {
    QString title;
    QString version;      // the version the feed compares by
    QString shortVersion; // the version people read; may be empty
    QUrl downloadUrl;     // the enclosure's address
    QUrl infoUrl;         // the item's own page, when it names one

    // The version people read, or the plain one when the feed gives no other.
    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

// Reads an appcast: an RSS document whose items carry an enclosure with "version" and "shortVersionString" (as
// attributes of the enclosure or as elements of the item, in the feed's own namespace). Items without an
// enclosure that can be opened in a browser or without a version are left out. Throws std::runtime_error naming
// what is wrong when the bytes are not a well-formed RSS document.
QList<AppcastItem> parseAppcast(const QByteArray &bytes);

// The newest item that is newer than `currentVersion`, compared by its readable version when it has one, as the
// running program knows only that one.
std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items, const QString &currentVersion);
