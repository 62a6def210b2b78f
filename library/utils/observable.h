#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <type_traits>

// Shared state of the app library is made of observable values: assigning a different value stores it and calls
// every listener synchronously, in the order they were added.

using ListenerId = quint64;

template<typename T>
class Observable
{
public:
    using Listener = std::function<void()>;

    explicit Observable(T initial = T()) : _value(std::move(initial)) {}
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;

    const T &value() const { return _value; }
    operator const T &() const { return _value; }

    void setValue(T value)
    {
        if (!assignmentNotifies(value))
            return;
        _value = std::move(value);
        notify();
    }
    Observable &operator=(T value)
    {
        setValue(std::move(value));
        return *this;
    }

    ListenerId addListener(Listener listener)
    {
        const ListenerId id = ++_nextId;
        _listeners.append({id, std::move(listener)});
        return id;
    }
    void removeListener(ListenerId id)
    {
        _listeners.removeIf([id](const Entry &entry) { return entry.id == id; });
    }

protected:
    virtual bool assignmentNotifies(const T &value) const { return !(value == _value); }

private:
    struct Entry {
        ListenerId id;
        Listener listener;
    };

    void notify()
    {
        // A listener may add or remove listeners; walk a snapshot and skip those removed meanwhile.
        const QList<Entry> snapshot = _listeners;
        for (const Entry &entry : snapshot) {
            const bool stillListening = std::any_of(_listeners.cbegin(), _listeners.cend(),
                                                    [&](const Entry &e) { return e.id == entry.id; });
            if (stillListening)
                entry.listener();
        }
    }

    T _value;
    QList<Entry> _listeners;
    ListenerId _nextId = 0;
};

// Unique strings in insertion order: the pinned items (file paths or web addresses) and the selection.
class ItemSet
{
public:
    ItemSet() = default;
    ItemSet(std::initializer_list<QString> items) { insertAll(QStringList(items)); }
    static ItemSet fromList(const QStringList &items)
    {
        ItemSet set;
        set.insertAll(items);
        return set;
    }

    bool contains(const QString &item) const { return _index.contains(item); }
    qsizetype size() const { return _order.size(); }
    bool isEmpty() const { return _order.isEmpty(); }
    const QStringList &toList() const { return _order; }
    QStringList::const_iterator begin() const { return _order.cbegin(); }
    QStringList::const_iterator end() const { return _order.cend(); }

    // Returns whether the item was new.
    bool insert(const QString &item)
    {
        if (_index.contains(item))
            return false;
        _index.insert(item);
        _order.append(item);
        return true;
    }
    void insertAll(const QStringList &items)
    {
        for (const QString &item : items)
            insert(item);
    }
    void remove(const QString &item)
    {
        if (_index.remove(item))
            _order.removeOne(item);
    }

    bool operator==(const ItemSet &other) const { return _order == other._order; }

private:
    QStringList _order;
    QSet<QString> _index;
};

// Sets compare by identity: every assignment is a new set, so every assignment notifies, even of equal contents.
// Code never changes the current set in place; it builds a new one and assigns it.
class ObservableSet : public Observable<ItemSet>
{
public:
    using Observable<ItemSet>::Observable;
    using Observable<ItemSet>::operator=;

    // Assigns the current set without `item`; returns the new set.
    ItemSet remove(const QString &item)
    {
        ItemSet next = value();
        next.remove(item);
        setValue(next);
        return next;
    }
    // Assigns a new empty set; returns it.
    ItemSet clear()
    {
        setValue(ItemSet());
        return ItemSet();
    }

protected:
    bool assignmentNotifies(const ItemSet &) const override { return true; }
};
