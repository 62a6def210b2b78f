#pragma once

#include <QPointer>
#include <QWidget>

class GeneralCard;
class MaintenanceCard;
class QScrollArea;
class SettingsCard;
class ToolsCard;

// The settings window: a header and three cards in a scrolling view, 640 × 480. Its controls show what the
// settings store holds, also when something else writes it, and report the user's changes through the bridge.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize contentSize{640, 480};

    explicit SettingsWindow(QWidget *parent = nullptr);

    GeneralCard *generalCard() const { return _general; }
    ToolsCard *toolsCard() const { return _tools; }
    MaintenanceCard *maintenanceCard() const { return _maintenance; }
    QList<SettingsCard *> cards() const;
    QScrollArea *scrollArea() const { return _scrollArea; }

    // The id of the card under the pointer ("general", "cli", "debug"), or empty.
    QString hoveredCard() const { return _hoveredCard; }

    // Removes every setting of the table and the autostart entry, shows the defaults, and announces each value
    // the window showed differently before.
    void resetSettings();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *header();
    void showStoredValue(const QString &key);
    void setHoveredCard(const QString &id, bool inside);

    QScrollArea *_scrollArea;
    GeneralCard *_general;
    ToolsCard *_tools;
    MaintenanceCard *_maintenance;
    QString _hoveredCard;
};
