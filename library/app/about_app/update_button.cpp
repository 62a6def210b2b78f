#include "library/app/about_app/update_button.h"

#include "library/app/about_app/keyboard_press.h"
#include "library/elements/activity_indicator.h"
#include "library/elements/appearance.h"
#include "library/elements/glass_button.h"
#include "library/state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

GlassButton::Look buttonLook()
{
    GlassButton::Look look;
    look.plain = true;
    look.cornerRadius = 8;
    look.spacing = 6;
    look.titleSize = 13;
    return look;
}

// The inactive look: a frosted pill holding a 16-point spinner, an 8-point gap and "Checking...".
class CheckingPill : public QWidget
{
public:
    explicit CheckingPill(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("checkingPill"));
        setAccessibleName(QStringLiteral("Checking..."));
        setAccessibleDescription(QStringLiteral("Checking for updates"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 5, 10, 5);
        layout->setSpacing(8);
        layout->addWidget(new ActivityIndicator(16, this));
        auto *label = new QLabel(QStringLiteral("Checking..."), this);
        QFont font = label->font();
        font.setPixelSize(13);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, labelColor(0.45));
        label->setPalette(palette);
        layout->addWidget(label);
        setCursor(Qt::ForbiddenCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(separatorColor(0.08), 0.5));
        painter.setBrush(separatorColor(0.05));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

UpdateButton::UpdateButton(std::function<void()> check, QWidget *parent) : QWidget(parent), _check(std::move(check))
{
    setObjectName(QStringLiteral("UpdateButton"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _checkingListener = isCheckingForUpdate().addListener([this] { rebuild(); });
    _availableListener = updateAvailable().addListener([this] { rebuild(); });
    _errorListener = updateError().addListener([this] { rebuild(); });
    rebuild();
}

UpdateButton::~UpdateButton()
{
    isCheckingForUpdate().removeListener(_checkingListener);
    updateAvailable().removeListener(_availableListener);
    updateError().removeListener(_errorListener);
}

QString UpdateButton::title() const
{
    switch (_look) {
    case Look::checking:
        return QStringLiteral("Checking...");
    case Look::updateAvailable:
        return QStringLiteral("Update Available");
    case Look::checkForUpdates:
        break;
    }
    return QStringLiteral("Check for Updates →");
}

void UpdateButton::rebuild()
{
    _look = isCheckingForUpdate()  ? Look::checking
            : updateAvailable()    ? Look::updateAvailable
                                   : Look::checkForUpdates;
    const bool hadFocus = _content && _content->hasFocus();
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _button = nullptr;
    if (_look == Look::checking) {
        _content = new CheckingPill(this);
    } else {
        _button = new GlassButton(QString(), title(), _check, buttonLook(), this);
        makeKeyboardPressable(_button, _look == Look::updateAvailable
                                           ? QStringLiteral("Shows the new version and where to download it")
                                           : QStringLiteral("Checks whether a newer version is available"));
        _content = _button;
    }
    layout()->addWidget(_content);
    _content->show();
    if (hadFocus)
        _content->setFocus();
    setFixedSize(_content->sizeHint());
}
