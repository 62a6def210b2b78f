#pragma once

#include "library/state.h"

#include <QString>
#include <QStringList>

#include <algorithm>

// What a pinned item is, judged by its text alone (never by the file's contents), and the text form of sizes.

// Each entry has its leading dot and is lower case, listed in the order they are tried.
const QStringList &imageExtensions();
const QStringList &videoExtensions();
const QStringList &audioExtensions();

// True when the lower-cased path ends with one of the list's extensions; a folder or an address counts too.
bool isImageFile(const QString &path);
bool isVideoFile(const QString &path);
bool isAudioFile(const QString &path);

// True when the text starts with "http://" or "https://", case-sensitive.
bool isUrl(const QString &text);

// Whether `mode` can work on `item`.
bool isFileCompatible(AppMode mode, const QString &item);

// Decimal units with two decimals: "999 B", "1.54 KB", "1000.00 MB", "1.00 GB".
QString formatFileSize(qint64 bytes);

// Filters over any sequence of strings (QStringList, ItemSet), keeping the input order.
template<typename Strings, typename Predicate>
QStringList filterItems(const Strings &items, Predicate keep)
{
    QStringList kept;
    for (const QString &item : items) {
        if (keep(item))
            kept.append(item);
    }
    return kept;
}

template<typename Strings>
QStringList urls(const Strings &items)
{
    return filterItems(items, isUrl);
}
template<typename Strings>
QStringList imagePaths(const Strings &items)
{
    return filterItems(items, isImageFile);
}
template<typename Strings>
QStringList videoPaths(const Strings &items)
{
    return filterItems(items, isVideoFile);
}
template<typename Strings>
QStringList audioPaths(const Strings &items)
{
    return filterItems(items, isAudioFile);
}
template<typename Strings>
bool containsImage(const Strings &items)
{
    return std::any_of(items.begin(), items.end(), isImageFile);
}
template<typename Strings>
bool containsVideo(const Strings &items)
{
    return std::any_of(items.begin(), items.end(), isVideoFile);
}
