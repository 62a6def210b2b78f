/*
 * Shows a message box for the drop channel's "showNativeAlert" request and replies with the title
 * of the button pressed. registerNativeAlerts checks the arguments and fills in defaults, then
 * hands off to showNativeAlert, which builds the box on a later turn of the event loop. The box is
 * parented to the panel and window-modal when the panel is visible, otherwise parentless and
 * application-modal. Every button is added with the accept role, and the finished signal maps the
 * clicked button back to its title by position.
 */
#include "host/native_alerts.h"

#include "host/request_router.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using engine::MethodResult;
using engine::Value;

namespace {

// Any style other than "critical" or "informational", including "warning" and unknown strings,
// gets the warning icon.
QMessageBox::Icon iconFor(const QString &style)
{
    if (style == u"critical")
        return QMessageBox::Critical;
    if (style == u"informational")
        return QMessageBox::Information;
    return QMessageBox::Warning;
}

} // namespace

void showNativeAlert(QWidget *panel, const QString &title, const QString &message, const QString &style,
                     const QStringList &buttons, std::function<void(const QString &)> reply)
{
    // An empty list shows the one default button, as a missing one does.
    const QStringList titles = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    // A QPointer becomes null if the panel is destroyed before the deferred lambda runs, so the
    // box then opens parentless instead of on a dangling widget.
    QPointer<QWidget> parent(panel);
    // The request handler returns before the box exists; the reply is sent only later, from the
    // finished handler.
    QTimer::singleShot(0, [parent, title, message, style, titles, reply = std::move(reply)] {
        const bool sheet = parent && parent->isVisible();
        auto *box = new QMessageBox(sheet ? parent.data() : nullptr);
        box->setObjectName(QStringLiteral("NativeAlert"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(title);
        box->setText(title);
        box->setInformativeText(message);
        box->setIcon(iconFor(style));
        QList<QAbstractButton *> added;
        for (const QString &buttonTitle : titles)
            added.append(box->addButton(buttonTitle, QMessageBox::AcceptRole));
        // Titles always holds at least one entry, so added is never empty and the first title
        // becomes the default button.
        box->setDefaultButton(static_cast<QPushButton *>(added.first()));
        // Escape presses a "Cancel" button where there is one, as the desktop's own dialogs do.
        for (QAbstractButton *button : added) {
            if (button->text() == u"Cancel")
                box->setEscapeButton(button);
        }
        box->setWindowModality(sheet ? Qt::WindowModal : Qt::ApplicationModal);
        QObject::connect(box, &QMessageBox::finished, box, [box, added, titles, reply] {
            // Buttons were added in the order of titles, so a position in added is a position in
            // titles: with {"Save", "Cancel"}, clicking Cancel gives 1 and the reply "Cancel". A
            // box closed without one of these buttons gives -1 and falls back to the first title.
            const qsizetype position = added.indexOf(box->clickedButton());
            reply(position >= 0 ? titles[position] : titles.first());
        });
        box->show();
        box->raise();
        box->activateWindow();
    });
}

void registerNativeAlerts(RequestRouter &router, QWidget &panel)
{
    // The panel is captured by reference, so it must outlive this handler in the router.
    router.on(QStringLiteral("showNativeAlert"), [&panel](const Value &arguments, const RequestRouter::Reply &reply) {
        const engine::ValueMap map = arguments.toMap();
        const Value title = map.value(QStringLiteral("title"));
        const Value message = map.value(QStringLiteral("message"));
        // Title and message are required strings; below, a non-string style falls back to
        // "warning" and a buttons value that is not a string list to a single "OK".
        if (!engine::isMap(arguments) || !engine::isString(title) || !engine::isString(message)) {
            reply(MethodResult::error(QStringLiteral("INVALID_ARGUMENTS"), QStringLiteral("Invalid arguments")));
            return;
        }
        const Value style = map.value(QStringLiteral("style"));
        const Value buttons = map.value(QStringLiteral("buttons"));
        showNativeAlert(&panel, title.toString(), message.toString(),
                        engine::isString(style) ? style.toString() : QStringLiteral("warning"),
                        engine::isStringList(buttons) ? buttons.toStringList() : QStringList{QStringLiteral("OK")},
                        [reply](const QString &pressed) { reply(MethodResult::success(pressed)); });
    });
}
