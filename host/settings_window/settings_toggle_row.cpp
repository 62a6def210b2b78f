#include "host/settings_window/settings_toggle_row.h"

#include "host/settings_window/symbol_icon.h"
#include "host/settings_window/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

SettingsToggleRow::SettingsToggleRow(const Spec &spec, bool isOn, std::function<void(bool)> onChange, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new SymbolTile(spec.symbol, spec.tint, 16, 28, this));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(spec.title, this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    auto *description = new QLabel(spec.description, this);
    QFont descriptionFont = description->font();
    descriptionFont.setPixelSize(13);
    description->setFont(descriptionFont);
    description->setWordWrap(true);
    settingsPalette::markSecondary(description);
    texts->addWidget(title);
    texts->addWidget(description);
    row->addLayout(texts, 1);

    _switch = new ToggleSwitch(this);
    _switch->setObjectName(QStringLiteral("switch"));
    _switch->setAccessibleName(spec.title);
    _switch->setAccessibleDescription(spec.description);
    _switch->setToolTip(spec.description);
    _switch->setChecked(isOn);
    title->setBuddy(_switch);
    row->addWidget(_switch, 0, Qt::AlignVCenter);
    connect(_switch, &QCheckBox::toggled, this, [onChange = std::move(onChange)](bool on) { onChange(on); });
}

bool SettingsToggleRow::isOn() const
{
    return _switch->isChecked();
}

void SettingsToggleRow::setOn(bool on)
{
    const QSignalBlocker quiet(_switch);
    _switch->setChecked(on);
    _switch->update();
}
