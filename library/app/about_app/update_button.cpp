/*
 * `UpdateButton` builds all three looks once and shows exactly one of them. `rebuild` chooses it
 * from the shared observables `isCheckingForUpdate` and `updateAvailable`, and a change to
 * `updateError` also triggers a rebuild. The constructor adds the three listeners and the
 * destructor removes them, so no callback reaches the widget after it is destroyed. Both glass
 * buttons run the same `check` callback, and the widget's fixed size follows the size hint of
 * whichever look is shown.
 */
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
        // Margins of 8 on the left and 10 on the right, plus an 8-pixel spacing, frame the spinner
        // and label inside the pill.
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
        // The forbidden cursor marks the pill as something that cannot be pressed.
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
    _checking = new CheckingPill(this);
    // Both pressable looks run the same stored `check` callback; only their titles and
    // descriptions differ.
    _updateAvailable = new GlassButton(QString(), QStringLiteral("Update Available"), _check, buttonLook(), this);
    makeKeyboardPressable(_updateAvailable, QStringLiteral("Shows the new version and where to download it"));
    _checkForUpdates = new GlassButton(QString(), QStringLiteral("Check for Updates →"), _check, buttonLook(), this);
    makeKeyboardPressable(_checkForUpdates, QStringLiteral("Checks whether a newer version is available"));
    // All three looks start hidden and are added to one layout; `rebuild` then makes exactly one
    // of them visible.
    for (QWidget *look : {_checking, static_cast<QWidget *>(_updateAvailable), static_cast<QWidget *>(_checkForUpdates)}) {
        look->hide();
        layout->addWidget(look);
    }
    _checkingListener = isCheckingForUpdate().addListener([this] { rebuild(); });
    _availableListener = updateAvailable().addListener([this] { rebuild(); });
    _errorListener = updateError().addListener([this] { rebuild(); });
    // Sets the first look, since the listeners fire only on later changes.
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
    // `checkForUpdates` breaks out to the final return, so every enumerator is handled in one
    // place.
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
    // Checking takes precedence: while a check runs, the pill shows even if an update is already
    // known.
    _look = isCheckingForUpdate() ? Look::checking : updateAvailable() ? Look::updateAvailable : Look::checkForUpdates;
    QWidget *shown = _look == Look::checking          ? _checking
                     : _look == Look::updateAvailable ? static_cast<QWidget *>(_updateAvailable)
                                                      : static_cast<QWidget *>(_checkForUpdates);
    // The pill takes no focus: a press that started a check gets its focus back when the check ends.
    if (_button && _button->hasFocus())
        _focusWhenDone = true;
    _button = _look == Look::checking ? nullptr : static_cast<GlassButton *>(shown);
    for (QWidget *look : {_checking, static_cast<QWidget *>(_updateAvailable), static_cast<QWidget *>(_checkForUpdates)})
        look->setVisible(look == shown);
    // `std::exchange` reads the flag and clears it, so focus is restored only once. For example,
    // focus on "Check for Updates" plus a press starts a check; the rebuild sets the flag and
    // shows the pill. When the check ends, the next rebuild gives focus to the newly shown button.
    if (_button && std::exchange(_focusWhenDone, false))
        _button->setFocus();
    // The widget resizes to fit the look that is shown, since the titles differ in width.
    setFixedSize(shown->sizeHint());
}
