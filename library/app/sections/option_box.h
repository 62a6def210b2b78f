#pragma once

#include "library/elements/native_dropdown_button.h"

#include <QLabel>
#include <QWidget>

class QVBoxLayout;

// A group of option rows on a faint rounded fill, as the processing panels show their choices.
class OptionBox : public QWidget
{
    Q_OBJECT
public:
    explicit OptionBox(const QString &name, QWidget *parent = nullptr);
    QVBoxLayout *rows() const { return _rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_rows;
};

// The small text of option titles and faces.
QLabel *optionLabel(const QString &text, QWidget *parent = nullptr);

// One row of an option box: the title on the left, a native dropdown on the right whose face is `face`. The row is
// named after the title; the dropdown carries the title as its accessible name and `description` as its tooltip.
struct DropdownRow {
    QWidget *row;
    NativeDropdownButton *button;
    QLabel *face;
};
DropdownRow addDropdownRow(OptionBox *box, const QString &title, const QString &description,
                           QList<NativeDropdownItem> items, const engine::Value &value,
                           std::function<void(const engine::Value &)> onChanged);
