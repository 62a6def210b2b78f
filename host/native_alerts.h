#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class RequestRouter;

// "showNativeAlert" on the drop channel: a message box, window-modal on the panel when it is visible and
// application-modal otherwise; the reply is the title of the button pressed.
void registerNativeAlerts(RequestRouter &router, QWidget &panel);

// Shows the alert on a later turn of the event loop and calls `reply` with the pressed button's title. A box
// closed without a button (or a button not in the list) counts as the first title.
void showNativeAlert(QWidget *panel, const QString &title, const QString &message, const QString &style,
                     const QStringList &buttons, std::function<void(const QString &)> reply);
