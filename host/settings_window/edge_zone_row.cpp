/*
 * Builds the drop-zone row: a combo box of four choices whose item data is the stored edge name,
 * laid out with the shared settings row layout. showStored selects the stored side without
 * signalling, while a user's choice is logged and sent to the settings bridge under the
 * edgeDropZone key.
 */
#include "host/settings_window/edge_zone_row.h"

#include "host/host_log.h"
#include "host/panel_triggers/trigger_settings.h"
#include "host/settings_bridge.h"
#include "host/settings_table.h"
#include "host/settings_window/settings_row_layout.h"
#include "host/settings_window/symbol_icon.h"

#include <QComboBox>
#include <QSignalBlocker>

using triggerSettings::EdgeSide;

EdgeZoneRow::EdgeZoneRow(QWidget *parent) : QWidget(parent)
{
    _choice = new QComboBox(this);
    _choice->setObjectName(QStringLiteral("edgeDropZoneChoice"));
    _choice->setFocusPolicy(Qt::StrongFocus);
    const QList<std::pair<QString, EdgeSide>> choices{{QStringLiteral("Off"), EdgeSide::off},
                                                      {QStringLiteral("Left Edge"), EdgeSide::left},
                                                      {QStringLiteral("Right Edge"), EdgeSide::right},
                                                      {QStringLiteral("Top Edge"), EdgeSide::top}};
    // The item data is the edgeSideName name, so what shown() returns and what is reported is that
    // name, not the title shown.
    for (const auto &[title, side] : choices)
        _choice->addItem(title, triggerSettings::edgeSideName(side));
    layOutSettingsRow(this,
                      {QStringLiteral("Drop Zone at Screen Edge"),
                       QStringLiteral("Open the panel when a drag reaches this edge of the screen, no shake needed"),
                       symbols::edgeDropZone, settingsPalette::Tint::orange},
                      _choice);
    showStored();
    // activated comes only from the user, so the selections made by showStored report nothing.
    connect(_choice, &QComboBox::activated, this, [this] {
        const QString side = _choice->currentData().toString();
        qCInfo(lcHost).noquote() << "[SETTINGS] edgeDropZone onChange triggered - new value:" << side;
        SettingsBridge::notifySettingChanged(QString::fromLatin1(settingsKeys::edgeDropZone), side);
    });
}

void EdgeZoneRow::showStored()
{
    // Blocks the box's signals while the stored side is selected, so listeners of index changes
    // see nothing.
    const QSignalBlocker quiet(_choice);
    // findData gives -1 for a stored name no item carries; qMax turns that into index 0, the "Off"
    // item.
    _choice->setCurrentIndex(qMax(0, _choice->findData(triggerSettings::edgeSideName(triggerSettings::storedEdgeSide()))));
}

engine::Value EdgeZoneRow::shown() const
{
    return _choice->currentData().toString();
}
