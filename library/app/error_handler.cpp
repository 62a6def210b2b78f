#include "library/app/error_handler.h"

#include "library/utils/async.h"
#include "library/utils/cli_tool_helper.h"
#include "library/utils/native_alert.h"

#include <QTimer>

namespace {

// Free of the widget: the panel may go away while the user looks at the alert.
QCoro::Task<> presentErrors(ObservableCollection<QStringList> &errors, QString retryTag)
{
    isShowingAlert() = true;
    const std::optional<QString> choice = co_await NativeAlert::showErrors(errors.value());
    const std::optional<QString> tool = NativeAlert::missingToolIn(errors.value());
    errors = QStringList();
    isShowingAlert() = false;

    if (choice == QStringLiteral("Retry") || choice == QStringLiteral("Retry All"))
        retryTrigger() = retryTag;
    else if (choice && choice->startsWith(QStringLiteral("Install ")) && tool)
        co_await CliToolHelper::openInstallationGuide(*tool);
}

} // namespace

ErrorHandler::ErrorHandler(ObservableCollection<QStringList> &errors, QString retryTag, QWidget *parent)
    : QWidget(parent), _errors(errors), _retryTag(std::move(retryTag))
{
    setObjectName(QStringLiteral("errorHandler"));
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _errorsListener = _errors.addListener([this] { scheduleCheck(); });
    scheduleCheck();
}

ErrorHandler::~ErrorHandler()
{
    _errors.removeListener(_errorsListener);
}

void ErrorHandler::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleCheck();
}

void ErrorHandler::scheduleCheck()
{
    // After the change has been drawn, and once however many changes arrive in the same turn.
    if (_checkPending)
        return;
    _checkPending = true;
    QTimer::singleShot(0, this, [this] {
        _checkPending = false;
        check();
    });
}

void ErrorHandler::check()
{
    // A panel of another mode stays quiet; the hidden window of a running panel does not.
    if (!isVisibleTo(window()) || _errors.value().isEmpty() || isShowingAlert())
        return;
    runDetached(presentErrors(_errors, _retryTag), QStringLiteral("Showing the error alert"));
}
