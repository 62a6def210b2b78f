#pragma once

#include <QWidget>

class MainDropApp;

// The root screen: clips its content to a rounded rectangle of radius 32 and frames it with a hairline border.
// The user never resizes it; only window requests change its size.
class MainApp : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 32;

    explicit MainApp(QWidget *parent = nullptr);

    MainDropApp *mainDropApp() const { return _mainDropApp; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    MainDropApp *_mainDropApp;
};
