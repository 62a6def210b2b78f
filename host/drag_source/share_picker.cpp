/*
 * Shows a share menu for file paths or web addresses and answers the request exactly once. share
 * turns the strings into URLs and defers showMenu by one turn of the event loop. showMenu lists
 * the registry's applications that open every item's content type, then the copy and e-mail
 * entries, and pops the menu up below the content view. A chosen entry runs perform, which fills
 * the clipboard, starts xdg-email, or launches the application through the registry. A shared
 * PendingReply connects the entries to the menu's hiding, so the reply carries either the chosen
 * title or an empty string.
 */
#include "host/drag_source/share_picker.h"

#include "host/host_log.h"
#include "host/native_alerts.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

// Replies once: with the chosen title, or "" when the menu closed without a choice.
struct PendingReply {
    RequestRouter::Reply reply;
    bool answered = false;

    void answer(const QString &title)
    {
        // Both a triggered entry and the deferred dismissal call answer; whichever comes second
        // finds answered set and does nothing.
        if (answered)
            return;
        answered = true;
        reply(engine::MethodResult::success(title));
    }
};

// Ids of the built-in entries. perform compares the chosen id against these before handing any
// other id to the registry.
const QString copyId = QStringLiteral("\x01copy");
const QString emailId = QStringLiteral("\x01email");

} // namespace

SharePicker::SharePicker(ApplicationRegistry &registry, QWidget *contentView)
    : _registry(registry), _contentView(contentView)
{
}

void SharePicker::registerRequests(RequestRouter &router)
{
    router.on(QStringLiteral("shareXFiles"), [this](const engine::Value &arguments, const RequestRouter::Reply &reply) {
        // Arguments that are not a string list get an error reply at once; otherwise the reply is
        // kept until the menu closes.
        if (!engine::isStringList(arguments)) {
            reply(RequestRouter::invalidArgument(QStringLiteral("Invalid arguments for shareXFiles")));
            return;
        }
        share(arguments.toStringList(), reply);
    });
}

QList<QUrl> SharePicker::shareUrls(const QStringList &strings)
{
    QList<QUrl> urls;
    for (const QString &string : strings) {
        // Only http and https strings are treated as web addresses. StrictMode rejects malformed
        // ones, and a URL without a host is dropped. Every other non-empty string becomes a file
        // URL, so "notes.txt" is treated as a local path. Empty strings are skipped.
        if (string.startsWith(u"http://") || string.startsWith(u"https://")) {
            const QUrl url(string, QUrl::StrictMode);
            if (url.isValid() && !url.host().isEmpty())
                urls.append(url);
        } else if (!string.isEmpty()) {
            urls.append(QUrl::fromLocalFile(string));
        }
    }
    return urls;
}

QStringList SharePicker::contentTypes(const QList<QUrl> &urls)
{
    QStringList types;
    const QMimeDatabase database;
    for (const QUrl &url : urls) {
        // A local file gets its MIME type from the database. A web address becomes
        // "x-scheme-handler/" plus its scheme, so an https address gives x-scheme-handler/https.
        // Duplicates are dropped, so each type is queried only once.
        const QString type = url.isLocalFile() ? database.mimeTypeForFile(url.toLocalFile()).name()
                                               : QStringLiteral("x-scheme-handler/") + url.scheme();
        if (!types.contains(type))
            types.append(type);
    }
    return types;
}

void SharePicker::share(const QStringList &strings, const RequestRouter::Reply &reply)
{
    const QList<QUrl> urls = shareUrls(strings);
    // urls and reply are captured by value because the menu is shown after share has returned.
    QTimer::singleShot(0, this, [this, urls, reply] { showMenu(urls, reply); });
}

void SharePicker::showMenu(const QList<QUrl> &urls, const RequestRouter::Reply &reply)
{
    // _contentView is a QPointer. If the view is gone, the request is answered with an error
    // immediately.
    if (!_contentView) {
        reply(engine::MethodResult::error(QStringLiteral("SHARE_ERROR"), QStringLiteral("Unable to show share picker")));
        return;
    }
    // Shared by every entry's action and by the hide handler, so it lives until the last of them
    // has been destroyed.
    auto pending = std::make_shared<PendingReply>(PendingReply{reply});
    auto *menu = new QMenu(_contentView);
    menu->setObjectName(QStringLiteral("shareMenu"));

    // Each entry captures its id, title and urls by value. It performs the action first and then
    // answers with the title.
    auto addEntry = [&](const QString &id, const QString &title, const QIcon &icon) {
        QAction *action = menu->addAction(icon, title);
        connect(action, &QAction::triggered, this, [this, pending, id, title, urls] {
            perform(id, urls);
            pending->answer(title);
        });
    };
    // With no usable URLs the registry is not queried, and only the copy and e-mail entries are
    // offered, without a separator.
    if (!urls.isEmpty()) {
        for (const ApplicationRegistry::Application &application : _registry.applicationsForAll(contentTypes(urls)))
            addEntry(application.id, application.title, QIcon::fromTheme(application.iconName));
        menu->addSeparator();
    }
    addEntry(copyId, QString::fromLatin1(copyTitle), QIcon::fromTheme(QStringLiteral("edit-copy")));
    addEntry(emailId, QString::fromLatin1(emailTitle), QIcon::fromTheme(QStringLiteral("mail-send")));

    // A chosen entry is triggered right after the menu hides; wait a turn before calling it a dismissal.
    connect(menu, &QMenu::aboutToHide, this, [this, pending, menu] {
        QTimer::singleShot(0, this, [pending] { pending->answer(QString()); });
        // Deleting later keeps the menu and its actions alive for the triggered signal that
        // follows the hide.
        menu->deleteLater();
    });

    // _openMenu is a QPointer, so it becomes null once the menu has been deleted.
    _openMenu = menu;
    // The menu pops up at the content view's lower-left corner, in screen coordinates.
    menu->popup(_contentView->mapToGlobal(QPoint(0, _contentView->height())));
    Q_EMIT menuShown(menu);
}

void SharePicker::sendByEmail(const QStringList &arguments)
{
    // The process is parented to the picker, and the handler that sees it end deletes it later.
    auto *mailer = new QProcess(this);
    // It may wait for the mail program it started; it is only asked how it ended.
    connect(mailer, &QProcess::errorOccurred, this, [this, mailer](QProcess::ProcessError error) {
        // A failed start emits no finished signal, so it is handled here. A crash is reported
        // through finished with CrashExit instead.
        if (error != QProcess::FailedToStart)
            return;
        emailFailed(QStringLiteral("xdg-email could not be started: ") + mailer->errorString());
        mailer->deleteLater();
    });
    connect(mailer, &QProcess::finished, this, [this, mailer](int exitCode, QProcess::ExitStatus status) {
        mailer->deleteLater();
        // Only exit code 0 after a normal exit counts as success. Otherwise stderr is the message
        // when there is one; exit code 2 with empty stderr, for example, gives "xdg-email ended
        // with exit code 2".
        if (status == QProcess::NormalExit && exitCode == 0)
            return;
        const QString error = QString::fromLocal8Bit(mailer->readAllStandardError()).trimmed();
        emailFailed(error.isEmpty() ? QStringLiteral("xdg-email ended with exit code %1").arg(exitCode) : error);
    });
    mailer->start(QStringLiteral("xdg-email"), arguments);
}

void SharePicker::emailFailed(const QString &error)
{
    qCWarning(lcHost).noquote() << "Sharing by e-mail failed: " + error;
    // The tools say much; the last line says what went wrong.
    const QString reason = error.split(u'\n', Qt::SkipEmptyParts).constLast().trimmed();
    // The alert is parented to the content view's window, or to nothing if the view is gone.
    QWidget *panel = _contentView ? _contentView->window() : nullptr;
    showNativeAlert(panel, QStringLiteral("Cannot Share by Email"),
                    QStringLiteral("No e-mail program could take the items.\n\n") + reason,
                    QStringLiteral("critical"), {QStringLiteral("OK")}, [](const QString &) {});
    Q_EMIT emailFailedAlerted(error);
}

void SharePicker::perform(const QString &id, const QList<QUrl> &urls)
{
    // Copying puts the URLs, plus their text as one item per line, on the clipboard: local files
    // as paths and other URLs as strings. The clipboard takes ownership of the QMimeData.
    if (id == copyId) {
        auto *data = new QMimeData;
        data->setUrls(urls);
        QStringList texts;
        for (const QUrl &url : urls)
            texts.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
        data->setText(texts.join(u'\n'));
        QApplication::clipboard()->setMimeData(data);
        return;
    }
    if (id == emailId) {
        QStringList arguments;
        QStringList addresses;
        // Files become --attach arguments, and web addresses are gathered into the body, one per
        // line.
        for (const QUrl &url : urls) {
            if (url.isLocalFile())
                arguments << QStringLiteral("--attach") << url.toLocalFile();
            else
                addresses.append(url.toString());
        }
        if (!addresses.isEmpty())
            arguments << QStringLiteral("--body") << addresses.join(u'\n');
        sendByEmail(arguments);
        return;
    }
    // Any other id names a registry application. A failed launch is only logged, and the request
    // is still answered with the entry's title.
    QString error;
    if (!_registry.launch(id, urls, &error))
        qCWarning(lcHost).noquote() << "Sharing with " + id + " failed: " + error;
}
