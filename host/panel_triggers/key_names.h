#pragma once

#include <QKeyCombination>
#include <QString>

// Names of keys in the X keyboard's own terms, for grabbing a shortcut on the server and for naming it to the
// desktop's shortcut service.
namespace keyNames {

// The X keysym of the key (not of its modifiers), or 0 when there is none.
unsigned long keysymFor(Qt::Key key);
// The combination as the desktop's shortcut service writes a trigger, e.g. "CTRL+ALT+p"; empty when it has no keysym.
QString portalTrigger(QKeyCombination combination);

} // namespace keyNames
