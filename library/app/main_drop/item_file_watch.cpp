#include "library/app/main_drop/item_file_watch.h"

#include "library/state.h"
#include "library/utils/logger.h"
#include "library/utils/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// A dangling link is still the item the user pinned.
bool isThere(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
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
    for (const QString &item : pinned.toList()) {
        if (_folderOfItem.contains(item) || isUrl(item) || !QDir::isAbsolutePath(item) || !isThere(item))
            continue;
        _folderOfItem.insert(item, QFileInfo(item).absolutePath());
    }

    const QStringList wanted = QSet<QString>(_folderOfItem.cbegin(), _folderOfItem.cend()).values();
    const QStringList watched = _watcher.directories();
    QStringList gone;
    for (const QString &folder : watched) {
        if (!wanted.contains(folder))
            gone << folder;
    }
    if (!gone.isEmpty())
        _watcher.removePaths(gone);
    QStringList added;
    for (const QString &folder : wanted) {
        if (!watched.contains(folder))
            added << folder;
    }
    if (!added.isEmpty())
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
