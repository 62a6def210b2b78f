/*
 * Builds the common layout of a settings row: a 28-pixel tile holding a 16-pixel symbol, a column
 * with the title over a wrapped secondary description that takes the spare width (stretch 1), and
 * the caller's control at the right, centred vertically.
 */
#include "host/settings_window/settings_row_layout.h"

#include "host/settings_window/symbol_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QVBoxLayout *layOutSettingsRow(QWidget *row, const SettingsRowContent &info, QWidget *control)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new SymbolTile(info.symbol, info.tint, 16, 28, row));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(info.title, row);
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    auto *description = new QLabel(info.description, row);
    QFont descriptionFont = description->font();
    descriptionFont.setPixelSize(13);
    description->setFont(descriptionFont);
    description->setWordWrap(true);
    settingsPalette::markSecondary(description);
    texts->addWidget(title);
    texts->addWidget(description);
    layout->addLayout(texts, 1);

    // The control takes the row's title and description for assistive technology and as its
    // tooltip. The title becomes its buddy, so a mnemonic in the title moves focus to the control.
    control->setAccessibleName(info.title);
    control->setAccessibleDescription(info.description);
    control->setToolTip(info.description);
    title->setBuddy(control);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return texts;
}
