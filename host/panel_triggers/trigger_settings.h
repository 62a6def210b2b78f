#pragma once

#include <QKeySequence>
#include <QString>

// The stored choices for the other ways of opening the panel, read with their defaults: a value that is missing or
// that this version cannot read counts as the default.
namespace triggerSettings {

enum class EdgeSide { off, left, right, top };

// "off", "left", "right" or "top".
QString edgeSideName(EdgeSide side);
EdgeSide parseEdgeSide(const QString &text);
EdgeSide storedEdgeSide();

QKeySequence defaultShortcut();
// One key with its modifiers, in the portable text form ("Ctrl+Alt+P"). Empty text means no shortcut; text that
// names no key, more than one key in a row, or a key that types without Ctrl, Alt or Super, is the default.
QKeySequence parseShortcut(const QString &text);
QKeySequence storedShortcut();

} // namespace triggerSettings
