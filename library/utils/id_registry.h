#pragma once

#include <QHash>
#include <QString>

// Live objects by id: a prefix and a counter that never repeats within a run, so a late message about a removed
// object can never reach its successor.
template<typename T>
class IdRegistry
{
public:
    explicit IdRegistry(QString prefix)
        : _prefix(std::move(prefix))
    {
    }

    QString add(T *object)
    {
        const QString id = _prefix + QString::number(_counter++);
        _objects.insert(id, object);
        return id;
    }
    void remove(const QString &id) { _objects.remove(id); }
    T *find(const QString &id) const { return _objects.value(id); }

private:
    QString _prefix;
    QHash<QString, T *> _objects;
    quint64 _counter = 0;
};
