#pragma once

#include "engine/value.h"

#include <QWidget>

class QComboBox;

// The screen-edge drop zone: off, or the edge of the screen where a drag opens the panel.
class EdgeZoneRow : public QWidget
{
    Q_OBJECT
public:
    explicit EdgeZoneRow(QWidget *parent = nullptr);

    // Shows what is stored now; reports nothing.
    void showStored();
    // The stored name of the edge shown ("off", "left", "right", "top").
    engine::Value shown() const;
    QComboBox *choice() const { return _choice; }

private:
    QComboBox *_choice;
};
