#include "library/elements/cli_aware_button.h"

#include "library/elements/appearance.h"
#include "library/services/cli_tool_availability_service.h"
#include "library/services/settings_service.h"
#include "library/utils/async.h"
#include "library/utils/cli_tool_helper.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

constexpr qreal cornerRadius = 10;
constexpr int iconSize = 16;
constexpr int iconGap = 6;
constexpr int promptPointSize = 13;

QColor systemOrange()
{
    return isDarkAppearance() ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
}

QColor accent()
{
    return QGuiApplication::palette().color(QPalette::Highlight);
}

// A circle with an arrow pointing down into a tray: the download sign.
void drawDownloadCircle(QPainter &painter, const QRectF &box, const QColor &color)
{
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    const QPointF c = box.center();
    const qreal s = box.width() / 16.0;
    painter.drawLine(QPointF(c.x(), c.y() - 4 * s), QPointF(c.x(), c.y() + 3 * s));
    painter.drawPolyline(QPolygonF{QPointF(c.x() - 3 * s, c.y()), QPointF(c.x(), c.y() + 3 * s),
                                   QPointF(c.x() + 3 * s, c.y())});
}

} // namespace

CliAwareButton::CliAwareButton(QStringList requiredTools, std::function<void()> onPressed, QString child,
                               bool disabled, QMargins insets, QWidget *parent)
    : QWidget(parent), _requiredTools(std::move(requiredTools)), _onPressed(std::move(onPressed)),
      _child(std::move(child)), _disabled(disabled), _insets(insets)
{
    connect(&cliToolAvailability(), &CliToolAvailabilityService::changed, this, &CliAwareButton::rebuild);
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
    return showsInstallPrompt() ? CliToolHelper::getInstallButtonText(_missingTool) : _child;
}

void CliAwareButton::rebuild()
{
    const QStringList missing = cliToolAvailability().getMissingTools(_requiredTools);
    _missingTool = missing.isEmpty() ? QString() : missing.first();
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    setAccessibleName(shownText());
    updateGeometry();
    update();
}

QSize CliAwareButton::sizeHint() const
{
    QFont font = this->font();
    if (showsInstallPrompt())
        font.setPointSize(promptPointSize);
    const QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(shownText()) + 24;
    if (showsInstallPrompt())
        width += iconSize + iconGap;
    const int height = qMax(metrics.height(), iconSize);
    return QSize(width + _insets.left() + _insets.right(), height + _insets.top() + _insets.bottom());
}

void CliAwareButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (_pressed)
        frame = QRectF(frame.center() - QPointF(frame.width(), frame.height()) * 0.97 / 2, frame.size() * 0.97);
    QPainterPath path;
    path.addRoundedRect(frame, cornerRadius, cornerRadius);

    if (showsInstallPrompt()) {
        // Neutral glass: a faint fill and hairline, the prompt in orange.
        painter.fillPath(path, labelColor(0.08));
        painter.setPen(QPen(labelColor(0.15), 1));
        painter.drawPath(path);
        QFont font = this->font();
        font.setPointSize(promptPointSize);
        painter.setFont(font);
        const QString text = shownText();
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        const qreal left = frame.center().x() - (iconSize + iconGap + textWidth) / 2.0;
        drawDownloadCircle(painter, QRectF(left, frame.center().y() - iconSize / 2.0, iconSize, iconSize),
                           systemOrange());
        painter.setPen(systemOrange());
        painter.drawText(QRectF(left + iconSize + iconGap, frame.top(), textWidth + 1, frame.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
        return;
    }

    // Accent glass; without an action it is drawn faded.
    QColor fill = accent();
    fill.setAlphaF(isActive() ? 0.85f : 0.35f);
    painter.fillPath(path, fill);
    painter.setPen(isActive() ? QColor(Qt::white) : labelColor(0.5));
    painter.drawText(frame, Qt::AlignCenter, _child);
}

void CliAwareButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isActive())
        return;
    _pressed = true;
    update();
}

void CliAwareButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed)
        return;
    _pressed = false;
    update();
    if (rect().contains(event->position().toPoint()))
        press();
}

void CliAwareButton::press()
{
    if (showsInstallPrompt())
        openNativeSettings(window(), _missingTool);
    else if (!_disabled && _onPressed)
        _onPressed();
}

void CliAwareButton::openNativeSettings(QWidget *parent, const QString &tool)
{
    // Not waited for: a failure the host reports later is ignored. Only a request that fails before it is
    // even sent falls back to the dialog.
    auto returned = std::make_shared<bool>(false);
    auto failedAtOnce = std::make_shared<bool>(false);
    runDetached([](std::shared_ptr<bool> returned, std::shared_ptr<bool> failedAtOnce) -> QCoro::Task<> {
        try {
            co_await SettingsService::openSettings();
        } catch (const std::exception &) {
            if (!*returned)
                *failedAtOnce = true;
        }
    }(returned, failedAtOnce),
                QStringLiteral("showSettings"));
    *returned = true;
    if (*failedAtOnce)
        showInstallDialog(parent, tool);
}

void CliAwareButton::showInstallDialog(QWidget *parent, const QString &tool)
{
    const QString name = CliToolHelper::getDisplayName(tool);
    auto *dialog = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Install ") + name,
                                   QStringLiteral("This feature requires ") + name +
                                       QStringLiteral(" to be installed. You can install it through the Settings "
                                                      "window or visit the official website."),
                                   QMessageBox::NoButton, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *openSettings = dialog->addButton(QStringLiteral("Open Settings"), QMessageBox::AcceptRole);
    dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPointer<QWidget> owner(parent);
    connect(dialog, &QMessageBox::buttonClicked, dialog, [owner, tool, openSettings](QAbstractButton *button) {
        if (button == openSettings)
            openNativeSettings(owner, tool);
    });
    dialog->open();
}
