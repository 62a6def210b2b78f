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
    struct Spec {
        QString title;
        QString description;
        QString symbol;
        settingsPalette::Tint tint;
        bool isDestructive;
    };

    explicit DebugButton(const Spec &spec, QWidget *parent = nullptr);

    const Spec &spec() const { return _spec; }
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTitleColor();

    Spec _spec;
    SymbolTile *_symbol;
    QLabel *_title;
};
