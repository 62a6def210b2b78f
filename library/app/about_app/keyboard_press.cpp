#include "library/app/about_app/keyboard_press.h"

#include "library/elements/glass_button.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Turns the keys into the press and release the button already answers.
class KeyboardPress : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        auto *button = static_cast<GlassButton *>(watched);
        if (!button->hasAction())
            return true;
        const QPointF centre = QRectF(button->rect()).center();
        const QPointF global = button->mapToGlobal(centre);
        QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &release);
        return true;
    }
};

} // namespace

void makeKeyboardPressable(GlassButton *button, const QString &description)
{
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(button->title());
    button->setAccessibleDescription(description);
    button->setToolTip(description);
    button->installEventFilter(new KeyboardPress(button));
}
