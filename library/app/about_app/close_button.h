#pragma once

#include "library/app/about_app/plain_button.h"

// A round button with a cross, over a frosted backdrop so that it stays readable above scrolled content.
class CloseButton : public PlainButton
{
    Q_OBJECT
public:
    CloseButton(qreal size, const QString &accessibleName, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
