#include "library/app/main_drop/item_file_watch.h"

#include "library/state.h"
#include "library/utils/logger.h"
#include "library/utils/utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// A dangling link is still the item the user pinned.
bool isThere(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// From this many new items in one folder on, one read of the folder is cheaper than a look at each item (a drop
// of thousands of files from one folder would otherwise cost a system call per file).
constexpr qsizetype listingThreshold = 32;

// The names in `folder`, hidden ones and links included; empty when it cannot be read.
QSet<QString> namesIn(const QString &folder)
{
    QSet<QString> names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir))
        names.insert(QFile::decodeName(entry->d_name));
    ::closedir(dir);
    return names;
}

} // namespace

ItemFileWatch::ItemFileWatch(QObject *parent) : QObject(parent)
{
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, &ItemFileWatch::folderChanged);
    _itemsListener = items().addListener([this] { follow(); });
    follow();
}

ItemFileWatch::~ItemFileWatch()
{
    items().removeListener(_itemsListener);
}

void ItemFileWatch::follow()
{
    const ItemSet &pinned = items();
    for (auto entry = _folderOfItem.begin(); entry != _folderOfItem.end();) {
        if (pinned.contains(entry.key()))
            ++entry;
        else
            entry = _folderOfItem.erase(entry);
    }
    for (auto entry = _unwatched.begin(); entry != _unwatched.end();) {
        if (pinned.contains(*entry))
            ++entry;
        else
            entry = _unwatched.erase(entry);
    }
    // Each item is looked at once, when it is first seen.
    QHash<QString, QStringList> newByFolder;
    for (const QString &item : pinned.toList()) {
        if (_folderOfItem.contains(item) || _unwatched.contains(item))
            continue;
        if (isUrl(item) || !QDir::isAbsolutePath(item))
            _unwatched.insert(item);
        else
            newByFolder[QFileInfo(item).absolutePath()].append(item);
    }
    for (auto group = newByFolder.cbegin(); group != newByFolder.cend(); ++group) {
        const QSet<QString> listed = group.value().size() >= listingThreshold ? namesIn(group.key()) : QSet<QString>();
        for (const QString &item : group.value()) {
            // A name the folder lists is there; any other is looked at on its own.
            if (listed.contains(QFileInfo(item).fileName()) || isThere(item))
                _folderOfItem.insert(item, group.key());
            else
                _unwatched.insert(item);
        }
    }

    const QSet<QString> wanted(_folderOfItem.cbegin(), _folderOfItem.cend());
    const QStringList watchedList = _watcher.directories();
    const QSet<QString> watched(watchedList.cbegin(), watchedList.cend());
    if (const QStringList gone = (watched - wanted).values(); !gone.isEmpty())
        _watcher.removePaths(gone);
    if (const QStringList added = (wanted - watched).values(); !added.isEmpty())
        _watcher.addPaths(added);
}

void ItemFileWatch::folderChanged(const QString &folder)
{
    QStringList missing;
    for (const QString &item : items().value().toList()) {
        if (_folderOfItem.value(item) == folder && !isThere(item))
            missing << item;
    }
    if (missing.isEmpty())
        return;
    ItemSet remaining = items();
    ItemSet selection = selectedItems();
    for (const QString &item : std::as_const(missing)) {
        logger().log(QStringLiteral("Removing missing item: ") + item);
        remaining.remove(item);
        selection.remove(item);
    }
    items() = remaining;
    selectedItems() = selection;
}
