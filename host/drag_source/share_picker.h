#pragma once

#include "host/drag_source/application_registry.h"
#include "host/request_router.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

// The share menu: the applications that open all the items, then copying them to the clipboard and sending
// them by e-mail. Its request ("shareXFiles") is answered with the chosen entry's title, or "" when the menu
// closes without a choice.
class SharePicker : public QObject
{
    Q_OBJECT
public:
    static constexpr auto copyTitle = "Copy";
    static constexpr auto emailTitle = "Email";

    SharePicker(ApplicationRegistry &registry, QWidget *contentView);

    void registerRequests(RequestRouter &router);

    // Shows the menu for the strings (file paths or web addresses) on a later turn of the event loop.
    void share(const QStringList &strings, const RequestRouter::Reply &reply);

    // Web addresses for "http://" and "https://" strings, file URLs for the rest; what does not parse is left out.
    static QList<QUrl> shareUrls(const QStringList &strings);
    static QStringList contentTypes(const QList<QUrl> &urls);

    // The open menu, for tests and for closing it.
    QMenu *openMenu() const { return _openMenu; }

Q_SIGNALS:
    void menuShown(QMenu *menu);
    // Sending by e-mail failed and the user was told; `error` is what the mail tool said.
    void emailFailedAlerted(const QString &error);

private:
    void showMenu(const QList<QUrl> &urls, const RequestRouter::Reply &reply);
    void perform(const QString &id, const QList<QUrl> &urls);
    // Hands the items to the desktop's mail program; a failure is logged and shown to the user.
    void sendByEmail(const QStringList &arguments);
    void emailFailed(const QString &error);

    ApplicationRegistry &_registry;
    QPointer<QWidget> _contentView;
    QPointer<QMenu> _openMenu;
};
