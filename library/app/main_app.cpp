#include "library/app/main_app.h"

#include "library/app/main_drop_app.h"
#include "library/elements/appearance.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

MainApp::MainApp(QWidget *parent) : QWidget(parent), _mainDropApp(new MainDropApp(this))
{
    setObjectName(QStringLiteral("MainApp"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_mainDropApp);
}

void MainApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Children are clipped to the rounded frame too, not only this widget's own painting.
    QPainterPath path;
    path.addRoundedRect(rect(), cornerRadius, cornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void MainApp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // The translucent backdrop that stands in for the system's menu material.
    QColor backdrop = isDarkAppearance() ? QColor(30, 30, 32) : QColor(246, 246, 246);
    backdrop.setAlphaF(0.92f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backdrop);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);

    const QColor border = isDarkAppearance() ? QColor(255, 255, 255, 51) : QColor(0, 0, 0, 13);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
}
