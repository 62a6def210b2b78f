#include "library/app/setup_app/setup_app.h"

#include "library/app/setup_app/setup_close_button.h"
#include "library/app/setup_app/setup_views.h"
#include "library/state.h"
#include "library/utils/async.h"
#include "library/utils/cli.h"
#include "library/utils/drop_channel.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

SetupApp::SetupApp(QWidget *parent) : QWidget(parent), _close(new SetupCloseButton(this))
{
    setObjectName(QStringLiteral("SetupApp"));
    setAccessibleName(QStringLiteral("Setup"));
    // The window's size is the mode's; what the views need never widens it.
    setMinimumSize(1, 1);
    _close->move(closeInset, closeInset);
    connect(_close, &QAbstractButton::clicked, this, [] { close(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, dragStripHeight, 8, 12);

    _stepListener = setupStep().addListener([this] { rebuild(); });
    _successListener = setupSuccess().addListener([this] { rebuild(); });
    _errorListener = setupError().addListener([this] { rebuild(); });
    rebuild();
}

SetupApp::~SetupApp()
{
    setupStep().removeListener(_stepListener);
    setupSuccess().removeListener(_successListener);
    setupError().removeListener(_errorListener);
}

SetupApp::View SetupApp::viewForState()
{
    if (!setupSuccess().value() && setupStep().value())
        return View::running;
    if (setupError().value())
        return View::failedAtStep;
    if (setupSuccess().value() == std::optional<bool>(false))
        return View::failed;
    if (setupSuccess().value() == std::optional<bool>(true))
        return View::done;
    return View::welcome;
}

void SetupApp::rebuild()
{
    _rebuilding = true;
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    _view = viewForState();
    if (_centre) {
        layout()->removeWidget(_centre);
        _centre->deleteLater();
        _centre->hide();
    }
    _centre = buildSetupView(_view);
    layout()->addWidget(_centre);
    // Keyboard users stay on the screen's buttons as it changes under them.
    if (hadFocus) {
        if (QWidget *first = _centre->nextInFocusChain(); first && _centre->isAncestorOf(first))
            first->setFocus();
        else
            _close->setFocus();
    }
    _close->raise();
    _rebuilding = false;
}

void SetupApp::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The views' colours are chosen for the appearance when they are built.
    if (event->type() == QEvent::PaletteChange && !_rebuilding)
        rebuild();
}

void SetupApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _close->move(closeInset, closeInset);
}

void SetupApp::mousePressEvent(QMouseEvent *event)
{
    _dragging = event->button() == Qt::LeftButton && event->position().y() < dragStripHeight;
}

void SetupApp::mouseMoveEvent(QMouseEvent *event)
{
    // The strip along the top moves the window, as the drop screen's background does.
    if (_dragging && event->buttons() != Qt::NoButton)
        runDetached(dropChannel().startDragging(), QStringLiteral("startDragging"));
}

void SetupApp::mouseReleaseEvent(QMouseEvent *)
{
    _dragging = false;
}

void SetupApp::close()
{
    // The setup goes on in the background.
    isSetupApp() = false;
    runDetached(handleDefaultMode(), QStringLiteral("handleDefaultMode"));
}

void SetupApp::cancelSetup()
{
    isSetupApp() = false;
    runDetached(handleDefaultMode(), QStringLiteral("handleDefaultMode"));
    cli().cancel();
    // The flow stops after the command it is waiting for, and reports nothing more.
    cliSetup::stop();
    setupSuccess() = std::nullopt;
    setupError() = std::nullopt;
    setupStep() = std::nullopt;
}

void SetupApp::startSetup()
{
    runDetached(initCli(), QStringLiteral("initCli"));
}

void SetupApp::openAddress(const QString &address)
{
    if (!QDesktopServices::openUrl(QUrl(address)))
        qDebug().noquote() << QStringLiteral("Could not launch ") + address;
}
