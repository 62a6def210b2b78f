#pragma once

// Header only: it needs the app library, which only the library and host tests link.
#include "library/utils/drop_channel.h"

#include <QStringList>

namespace testSupport {

// A drop-channel listener that writes every call it gets into a shared journal as "label:call(args)", so tests
// see which listener was called, with what, and in which order across listeners.
class RecordingListener : public DragDropListener
{
public:
    RecordingListener(QString label, QStringList *journal) : _label(std::move(label)), _journal(journal) { }

    QString label() const override { return _label; }

    void shakeDetected(QPointF p) override { note(QStringLiteral("shakeDetected(%1,%2)").arg(p.x()).arg(p.y())); }
    void onDragSessionEnded(DropOperation op) override
    {
        note(QStringLiteral("onDragSessionEnded(%1)").arg(op == DropOperation::copy ? "copy" : "move"));
    }
    void onDragConclude() override { note(QStringLiteral("onDragConclude")); }
    void onDragStart() override { note(QStringLiteral("onDragStart")); }
    void onDragEnter(QPointF p) override { note(QStringLiteral("onDragEnter(%1,%2)").arg(p.x()).arg(p.y())); }
    void onDragExited() override { note(QStringLiteral("onDragExited")); }
    void onDragPerform(const QStringList &paths) override
    {
        note(QStringLiteral("onDragPerform(%1)").arg(paths.join(u'|')));
    }
    void onDraggingUpdated() override { note(QStringLiteral("onDraggingUpdated")); }

private:
    void note(const QString &call) { _journal->append(_label + u':' + call); }

    QString _label;
    QStringList *_journal;
};

} // namespace testSupport
