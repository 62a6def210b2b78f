/*
 * Builds the settings window: a fixed-size window, deleted on close, whose only child is a scroll
 * area holding a header and the general, tools and maintenance cards in one column. The window
 * passes each stored-setting event to the general and tools cards. It keeps at most one card
 * marked as hovered from the cards' hoverChanged signals, applies the palette again on appearance
 * changes, and resets all settings on behalf of the maintenance card.
 */
#include "host/settings_window/settings_window.h"

#include "host/host_log.h"
#include "host/settings_bridge.h"
#include "host/settings_table.h"
#include "host/settings_window/autostart_entry.h"
#include "host/settings_window/general_card.h"
#include "host/settings_window/maintenance_card.h"
#include "host/settings_window/settings_palette.h"
#include "host/settings_window/symbol_icon.h"
#include "host/settings_window/tools_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int margin = 20;
constexpr int blockSpacing = 20;
} // namespace

SettingsWindow::SettingsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    setAccessibleName(QStringLiteral("Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Fixed at contentSize, the same size the controller centres on the screen.
    setFixedSize(contentSize);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scrollArea = new QScrollArea(this);
    _scrollArea->setObjectName(QStringLiteral("settingsScroll"));
    _scrollArea->setFrameShape(QFrame::NoFrame);
    // A resizable content widget takes the viewport's width, so only vertical scrolling is needed.
    // An always-shown vertical bar keeps that width the same whether or not the content overflows.
    _scrollArea->setWidgetResizable(true);
    _scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scrollArea->viewport()->setBackgroundRole(QPalette::Window);
    _scrollArea->setAccessibleName(QStringLiteral("Settings"));
    _scrollArea->verticalScrollBar()->setAccessibleName(QStringLiteral("Scroll Settings"));
    outer->addWidget(_scrollArea);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    auto *column = new QVBoxLayout(content);
    // Cards leave room for their shadows around their panels; the margins and spacing count from the panels.
    const int room = SettingsCard::shadowRoom;
    // With margin 20 and room 10, the sides are 10 and the bottom 10, which the cards' own room
    // brings to 20. The top is a full 20 because the header leaves no shadow room above itself.
    column->setContentsMargins(margin - room, margin, margin - room, margin - room);
    // 20 − 2 × 10 = 0: neighbouring cards already leave 10 pixels each around their panels, which
    // makes the 20 between panels.
    column->setSpacing(blockSpacing - 2 * room);
    column->addWidget(header());
    _general = new GeneralCard(content);
    _tools = new ToolsCard(content);
    // The maintenance card gets a callback into resetSettings rather than the window itself.
    _maintenance = new MaintenanceCard([this] { resetSettings(); }, content);
    for (SettingsCard *card : cards()) {
        column->addWidget(card);
        connect(card, &SettingsCard::hoverChanged, this, &SettingsWindow::setHoveredCard);
    }
    column->addStretch(1);
    _scrollArea->setWidget(content);

    // Each stored-setting event, whoever wrote the store, updates what the controls show.
    connect(&SettingsBridge::events(), &SettingsStoreEvents::stored, this, &SettingsWindow::showStoredValue);
}

QList<SettingsCard *> SettingsWindow::cards() const
{
    return {_general, _tools, _maintenance};
}

QWidget *SettingsWindow::header()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("settingsHeader"));
    auto *row = new QHBoxLayout(box);
    const int room = SettingsCard::shadowRoom;
    // The cards' own room for their shadows makes up the rest of the space below.
    row->setContentsMargins(room, 0, room, blockSpacing - room);
    row->setSpacing(14);
    // Tile size 0 draws a bare 28-point symbol with no tile behind it.
    row->addWidget(new SymbolTile(symbols::settings, settingsPalette::Tint::blue, 28, 0, box), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Settings"), box);
    QFont titleFont = title->font();
    titleFont.setPixelSize(32);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *subtitle = new QLabel(QStringLiteral("Customize your Dropnest experience"), box);
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPixelSize(16);
    subtitle->setFont(subtitleFont);
    settingsPalette::markSecondary(subtitle);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    return box;
}

void SettingsWindow::showStoredValue(const QString &key)
{
    // Only the general and tools cards show stored values; the key is passed on unchanged.
    _general->showStoredValue(key);
    _tools->showStoredValue(key);
}

void SettingsWindow::setHoveredCard(const QString &id, bool inside)
{
    // Entering sets the id outright. Leaving clears it only while it is still this card's id, so a
    // late leave from one card after entering the next keeps the next one hovered. Every card is
    // then set from that single id.
    if (inside)
        _hoveredCard = id;
    else if (_hoveredCard == id)
        _hoveredCard.clear();
    for (SettingsCard *card : cards())
        card->setHovered(card->id() == _hoveredCard);
}

void SettingsWindow::resetSettings()
{
    // Built in the same order each time, so the pairs before and after line up by index for the
    // loop below.
    const auto shown = [this] { return _general->shownValues() + _tools->shownValues(); };
    const QList<std::pair<QString, engine::Value>> before = shown();

    QString error;
    // A failed autostart removal is logged and the reset goes on.
    if (!autostartEntry::remove(&error))
        qCWarning(lcHost).noquote() << "[SETTINGS] The autostart entry could not be removed:" << error;
    for (const SettingDefinition &setting : settingsTable())
        SettingsBridge::setSetting(setting.key, engine::Value());
    showStoredValue({});

    // The host and the app library learn of what changed as the user would have changed it, but the keys stay
    // absent, so that every reader falls back to its default.
    const QList<std::pair<QString, engine::Value>> after = shown();
    // Only values that differ are announced. A toggle shown on before and off by default after is
    // announced; one already at its default is not.
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (!engine::sameValue(before[i].second, after[i].second))
            SettingsBridge::announceSettingChanged(after[i].first, after[i].second);
    }
}

void SettingsWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Either an application-wide or a local palette change colours the marked labels again and
    // repaints every child, so tiles and switches pick up the new tints.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        settingsPalette::refresh(this);
}
