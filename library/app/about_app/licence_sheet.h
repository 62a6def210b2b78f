#pragma once

#include "library/app/about_app/oss_licenses.h"

#include <QWidget>

class CloseButton;
class QTextBrowser;

// The licence of one package, in a sheet that slides up over the About screen behind a translucent barrier.
// The cross, Escape or a click on the barrier closes it.
class LicenceSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int inset = 12;
    static constexpr int topInset = 36;

    LicenceSheet(const Package &package, QWidget *parent);

    const Package &package() const { return _package; }
    QWidget *panel() const { return _panel; }
    QTextBrowser *text() const { return _text; }
    CloseButton *closeButton() const { return _close; }
    // The barrier's colour: black in dark appearance, white in light, at alpha 100.
    static QColor barrierColor();
    // The panel's place once it has slid in.
    QRect panelRect() const;

    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Package _package;
    QWidget *_panel = nullptr;
    QTextBrowser *_text = nullptr;
    CloseButton *_close = nullptr;
};
