#include "host/panel_triggers/trigger_settings.h"

#include "host/settings_bridge.h"
#include "host/settings_table.h"

namespace triggerSettings {

namespace {

QString storedText(const char *key)
{
    const engine::Value value = SettingsBridge::getSetting(QString::fromLatin1(key));
    return engine::isString(value) ? value.toString() : findSetting(QString::fromLatin1(key))->defaultValue.toString();
}

} // namespace

QString edgeSideName(EdgeSide side)
{
    switch (side) {
    case EdgeSide::left:
        return QStringLiteral("left");
    case EdgeSide::right:
        return QStringLiteral("right");
    case EdgeSide::top:
        return QStringLiteral("top");
    case EdgeSide::off:
        break;
    }
    return QStringLiteral("off");
}

EdgeSide parseEdgeSide(const QString &text)
{
    for (EdgeSide side : {EdgeSide::left, EdgeSide::right, EdgeSide::top}) {
        if (text == edgeSideName(side))
            return side;
    }
    return EdgeSide::off;
}

EdgeSide storedEdgeSide()
{
    return parseEdgeSide(storedText(settingsKeys::edgeDropZone));
}

QKeySequence defaultShortcut()
{
    return QKeySequence(findSetting(QString::fromLatin1(settingsKeys::globalShortcut))->defaultValue.toString(),
                        QKeySequence::PortableText);
}

QKeySequence parseShortcut(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QKeySequence sequence(text, QKeySequence::PortableText);
    // A modifier alone, or text the parser did not fully understand, names no key.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || sequence[0].key() == 0 ||
        sequence.toString(QKeySequence::PortableText) != QKeySequence(sequence[0]).toString(QKeySequence::PortableText))
        return defaultShortcut();
    const Qt::Key key = sequence[0].key();
    if (key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Meta)
        return defaultShortcut();
    // Taken from every program, a key that types or moves the cursor would be lost to all of them: alone (or with
    // Shift) only the function keys, Pause and Print may serve.
    const bool held = sequence[0].keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool standsAlone = (key >= Qt::Key_F1 && key <= Qt::Key_F35) || key == Qt::Key_Pause || key == Qt::Key_Print;
    if (!held && !standsAlone)
        return defaultShortcut();
    return sequence;
}

QKeySequence storedShortcut()
{
    return parseShortcut(storedText(settingsKeys::globalShortcut));
}

} // namespace triggerSettings
