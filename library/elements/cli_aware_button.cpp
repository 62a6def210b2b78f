/*
 * A button that runs its action or, while one of its required command-line tools is missing,
 * becomes an install prompt. Each setter, and each change signal from the tool availability
 * service, rebuilds the inner GlassButton from scratch. The first missing tool decides the
 * prompt's label and its action. That action asks for the settings window asynchronously; if the
 * window cannot be opened, it shows a message box whose Open Settings button tries again.
 */
#include "library/elements/cli_aware_button.h"

#include "library/elements/appearance.h"
#include "library/elements/glass_button.h"
#include "library/elements/icons.h"
#include "library/services/cli_tool_availability_service.h"
#include "library/services/settings_service.h"
#include "library/utils/async.h"
#include "library/utils/cli_tool_helper.h"

#include <QDebug>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

constexpr qreal cornerRadius = 10;
constexpr qreal promptIconSize = 16;
constexpr qreal promptGap = 6;
constexpr qreal promptTextSize = 13;

QColor systemOrange()
{
    // The orange has a different value in light and dark appearance.
    return isDarkAppearance() ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
}

} // namespace

CliAwareButton::CliAwareButton(QStringList requiredTools, std::function<void()> onPressed, QString child,
                               bool disabled, QMargins insets, QWidget *parent)
    : QWidget(parent), _requiredTools(std::move(requiredTools)), _onPressed(std::move(onPressed)),
      _child(std::move(child)), _disabled(disabled), _insets(insets)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Rebuilding on every availability change turns the prompt back into the action as soon as the
    // tool appears.
    connect(&cliToolAvailability(), &CliToolAvailabilityService::changed, this, &CliAwareButton::rebuild);
    // Builds the first button, so the widget is never empty.
    rebuild();
}

void CliAwareButton::setRequiredTools(const QStringList &tools)
{
    _requiredTools = tools;
    rebuild();
}

void CliAwareButton::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    rebuild();
}

void CliAwareButton::setChild(const QString &child)
{
    _child = child;
    rebuild();
}

void CliAwareButton::setActionDisabled(bool disabled)
{
    _disabled = disabled;
    rebuild();
}

QString CliAwareButton::shownText() const
{
    // The prompt's text is built from the missing tool; otherwise the caller's text is shown.
    return showsInstallPrompt() ? CliToolHelper::getInstallButtonText(_missingTool) : _child;
}

bool CliAwareButton::isActive() const
{
    // A disabled action builds a button without an action, so this reports it as inactive.
    return _button && _button->hasAction();
}

void CliAwareButton::rebuild()
{
    const QStringList missing = cliToolAvailability().getMissingTools(_requiredTools);
    // Only the first missing tool is offered; with two missing, the prompt names the first, and
    // after it is installed the next rebuild names the second.
    _missingTool = missing.isEmpty() ? QString() : missing.first();

    GlassButton::Look look;
    look.cornerRadius = cornerRadius;
    std::function<void()> action;
    QString icon;
    if (showsInstallPrompt()) {
        // Neutral glass with the prompt in orange; active even while the action is disabled.
        icon = QString::fromLatin1(icons::install);
        look.iconSize = promptIconSize;
        look.spacing = promptGap;
        look.titleSize = promptTextSize;
        look.contentColor = systemOrange();
        action = [this, tool = _missingTool] { openNativeSettings(window(), tool); };
    } else {
        look.prominent = true;
        // Without an action, or while disabled, the button gets no action and dims its content.
        if (!_disabled && _onPressed)
            action = _onPressed;
        else
            look.contentColor = QColor(255, 255, 255, 110); // the accent style's inactive look
    }

    // The old button may be the one whose press led here: it goes once its event is over.
    if (_button) {
        // Taking it out of the widget at once keeps it from showing next to the new button until
        // its deferred deletion.
        _button->setParent(nullptr);
        _button->deleteLater();
    }
    _button = new GlassButton(icon, shownText(), action, look, this);
    _button->setAccessibleName(shownText());
    // The glass button sizes itself to its content; here it fills the panel's width, with the insets around
    // its label.
    const QSize content = _button->sizeHint();
    // Width is the content plus the side insets. Height is the larger of the icon size and the
    // title size plus 4, rounded, plus the top and bottom insets; in the prompt, max(16, 17) = 17,
    // so insets of 8 and 8 give 33.
    _button->setMinimumSize(content.width() + _insets.left() + _insets.right(),
                            qRound(qMax(look.iconSize, look.titleSize + 4)) + _insets.top() + _insets.bottom());
    // The height stays at that minimum while the width may grow to fill the panel.
    _button->setMaximumSize(QWIDGETSIZE_MAX, _button->minimumHeight());
    _button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout()->addWidget(_button);
    _button->show();
}

void CliAwareButton::openNativeSettings(QWidget *parent, const QString &tool)
{
    // The host answers once the window is up; a host that cannot open it (no settings window there, or no
    // answer to the request at all) leaves the user the dialog instead of nothing.
    runDetached([](QPointer<QWidget> owner, QString tool) -> QCoro::Task<> {
        bool opened = false;
        try {
            // Any std::exception from the request counts as not opened.
            co_await SettingsService::openSettings();
            opened = true;
        } catch (const std::exception &error) {
            qDebug().noquote() << "[SETTINGS] The settings window cannot be opened:" << error.what();
        }
        if (!opened)
            showInstallDialog(owner, tool);
    }(QPointer<QWidget>(parent), tool),
                QStringLiteral("showSettings"));
}

void CliAwareButton::showInstallDialog(QWidget *parent, const QString &tool)
{
    const QString name = CliToolHelper::getDisplayName(tool);
    auto *dialog = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Install ") + name,
                                   QStringLiteral("This feature requires ") + name +
                                       QStringLiteral(" to be installed. You can install it through the Settings "
                                                      "window or visit the official website."),
                                   QMessageBox::NoButton, parent);
    // The dialog deletes itself when closed, so each call leaves no object behind.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *openSettings = dialog->addButton(QStringLiteral("Open Settings"), QMessageBox::AcceptRole);
    dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Guards against the parent being destroyed while the dialog is open.
    QPointer<QWidget> owner(parent);
    // With the dialog as context, the connection ends with it; only Open Settings acts, and Cancel
    // just closes.
    connect(dialog, &QMessageBox::buttonClicked, dialog, [owner, tool, openSettings](QAbstractButton *button) {
        if (button == openSettings)
            openNativeSettings(owner, tool);
    });
    // open() shows the dialog window-modal and returns at once.
    dialog->open();
}
