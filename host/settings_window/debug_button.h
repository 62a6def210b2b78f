#pragma once

#include "host/settings_window/settings_palette.h"

#include <QPushButton>

class QLabel;
class SymbolTile;

// A maintenance action as a flat tile: its symbol in a circle, the title and a short description, centred. A
// destructive one is drawn in red.
class DebugButton : public QPushButton
{
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString description;
        QString symbol;
        settingsPalette::Tint tint;
        bool isDestructive;
    };

    explicit DebugButton(const Content &info, QWidget *parent = nullptr);

    const Content &info() const { return _info; }
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTitleColor();

    Content _info;
    SymbolTile *_symbol;
    QLabel *_title;
};
