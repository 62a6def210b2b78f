#pragma once

#include "host/settings_window/settings_palette.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;
class SymbolTile;

// A rounded panel with a header (a tinted symbol tile and a bold title) and its content below. Its shadow grows
// while the pointer is over it.
class SettingsCard : public QWidget
{
    Q_OBJECT
public:
    // Room left around the panel for its shadow.
    static constexpr int shadowRoom = 10;
    static constexpr qreal cornerRadius = 12;

    struct Shadow {
        qreal opacity;
        qreal radius;
        qreal offset;
    };
    static constexpr Shadow restingShadow{0.08, 4, 2};
    static constexpr Shadow hoveredShadow{0.15, 8, 4};

    SettingsCard(QString id, const QString &title, const QString &symbol, settingsPalette::Tint tint,
                 QWidget *parent = nullptr);

    QString id() const { return _id; }
    QString title() const;
    QVBoxLayout *content() const { return _content; }
    // The panel's rectangle inside the widget, without the shadow's room.
    QRect panelRect() const;

    bool isHovered() const { return _hovered; }
    void setHovered(bool hovered);
    Shadow shadow() const { return _hovered ? hoveredShadow : restingShadow; }

Q_SIGNALS:
    // The pointer entered (true) or left (false) the card.
    void hoverChanged(const QString &id, bool inside);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString _id;
    QLabel *_title;
    QVBoxLayout *_content;
    bool _hovered = false;
};
