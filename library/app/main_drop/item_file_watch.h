#pragma once

#include "library/utils/observable.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>

// Keeps the shelf honest about files that other programs delete, move or rename: the folders of the pinned files
// are watched, and an item whose file is no longer at its path leaves `items` and `selectedItems`. A renamed file
// leaves too (the shelf pins paths, and the new name is the other program's choice). Only items that named an
// existing file when they were first seen are watched; web addresses and anything else stay as they are.
class ItemFileWatch : public QObject
{
    Q_OBJECT
public:
    explicit ItemFileWatch(QObject *parent = nullptr);
    ~ItemFileWatch() override;

    // The folders being watched, for tests.
    QStringList watchedFolders() const { return _watcher.directories(); }

private:
    void follow();
    void folderChanged(const QString &folder);

    QFileSystemWatcher _watcher;
    QHash<QString, QString> _folderOfItem; // watched item → its folder
    QSet<QString> _unwatched;              // items seen that named no file then
    ListenerId _itemsListener;
};
