/*
 * Builds option groups. OptionBox is a widget that holds a vertical layout of rows and paints its
 * own rounded, faintly filled frame behind them. addDropdownRow appends one row to that layout: a
 * title label, a stretch and a dropdown. optionLabel gives titles and dropdown faces the same
 * 12-pixel font.
 */
#include "library/app/sections/option_box.h"

#include "library/elements/appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int labelSize = 12;
} // namespace

OptionBox::OptionBox(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    setAccessibleName(name);
    _rows = new QVBoxLayout(this);
    _rows->setContentsMargins(12, 8, 8, 8);
    _rows->setSpacing(6);
}

void OptionBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(separatorColor(0.1), 1));
    painter.setBrush(separatorColor(0.04));
    // The half-pixel inset puts the 1-pixel pen on pixel centres, so the outline is not clipped at
    // the widget's edges. 12 is the corner radius in both directions.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QLabel *optionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(labelSize);
    label->setFont(font);
    return label;
}

DropdownRow addDropdownRow(OptionBox *box, const QString &title, const QString &description,
                           QList<NativeDropdownItem> items, const engine::Value &value,
                           std::function<void(const engine::Value &)> onChanged)
{
    auto *row = new QWidget(box);
    row->setObjectName(title);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    QLabel *name = optionLabel(title, row);
    line->addWidget(name);
    line->addStretch(1);
    // The face is made without a parent. It is handed to the dropdown and also returned in the
    // row, so callers can reach it.
    QLabel *face = optionLabel(QString());
    auto *button = new NativeDropdownButton(std::move(items), value, std::move(onChanged), face,
                                            NativeDropdownButton::Options(), row);
    button->setObjectName(title + QStringLiteral(" dropdown"));
    button->setAccessibleName(title);
    button->setAccessibleDescription(description);
    button->setToolTip(description);
    // With the buddy set, a mnemonic in the title moves keyboard focus to the dropdown.
    name->setBuddy(button);
    line->addWidget(button);
    box->rows()->addWidget(row);
    return {row, button, face};
}
