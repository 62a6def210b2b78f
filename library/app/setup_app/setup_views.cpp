/*
 * Builds the setup screen's centre views. buildSetupView picks one of five builders by
 * SetupApp::View. The builders read setupStep, setupError and cliSetup's last error message at
 * build time, so a built view is a snapshot and must be rebuilt to change. The helpers make
 * centred, wrapping labels and push buttons styled by stylesheets whose colours come from the
 * appearance current at build time. The buttons call SetupApp's static actions.
 */
#include "library/app/setup_app/setup_views.h"

#include "library/elements/appearance.h"
#include "library/state.h"
#include "library/utils/cli/package_manager.h"
#include "library/utils/cli/setup.h"
#include "library/utils/install_guides.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QColor orange()
{
    return isDarkAppearance() ? QColor(255, 159, 10) : QColor(230, 126, 0);
}

QString rgba(const QColor &color)
{
    // Stylesheet rgba() takes alpha as a fraction from 0 to 1, hence alphaF rather than the 0–255
    // alpha.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QLabel *text(const QString &content, int pixelSize, bool bold = false, std::optional<QColor> color = std::nullopt)
{
    // Labels are made without a parent; adding them to a widget's layout reparents them.
    auto *label = new QLabel(content);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    // The text colour goes through the palette. Without `color` it takes labelColor() as it is
    // when the label is built.
    palette.setColor(QPalette::WindowText, color.value_or(labelColor()));
    label->setPalette(palette);
    return label;
}

enum class ButtonStyle { prominent, neutral, link };

// The title doubles as object name and accessible name, and the description becomes both tooltip
// and accessible description.
QPushButton *button(const QString &title, ButtonStyle style, const QString &description, std::function<void()> action)
{
    auto *pushButton = new QPushButton(title);
    pushButton->setObjectName(title);
    pushButton->setCursor(Qt::PointingHandCursor);
    pushButton->setFocusPolicy(Qt::StrongFocus);
    pushButton->setToolTip(description);
    pushButton->setAccessibleName(title);
    pushButton->setAccessibleDescription(description);
    QFont font = pushButton->font();
    font.setPixelSize(style == ButtonStyle::link ? 11 : 13);
    pushButton->setFont(font);
    const QString focusRing = rgba(accentBlue(0.8));
    switch (style) {
    case ButtonStyle::prominent:
        // The prominent style ignores focusRing and outlines focus in labelColor(0.5), as its fill
        // is already accent blue. Every style reserves a transparent border, so colouring it on
        // focus changes no size.
        pushButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: 2px solid transparent; border-radius: 7px;"
                           " padding: 4px 14px; } QPushButton:pressed { background: %2; }"
                           " QPushButton:focus { border-color: %3; }")
                .arg(rgba(accentBlue()), rgba(accentBlue(0.75)), rgba(labelColor(0.5))));
        break;
    case ButtonStyle::neutral:
        pushButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid transparent; border-radius: 7px;"
                           " padding: 4px 14px; } QPushButton:pressed { background: %3; }"
                           " QPushButton:focus { border-color: %4; }")
                .arg(rgba(separatorColor(0.1)), rgba(labelColor()), rgba(separatorColor(0.2)), focusRing));
        break;
    case ButtonStyle::link:
        pushButton->setFlat(true);
        pushButton->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid transparent; padding: 0; }"
                           " QPushButton:hover { text-decoration: underline; } QPushButton:focus { border-color: %2; }")
                .arg(rgba(orange()), focusRing));
        break;
    }
    // The button is the connection's context object, so the connection ends when the button is
    // deleted. The moved action lives inside the lambda.
    QObject::connect(pushButton, &QPushButton::clicked, pushButton, [action = std::move(action)] { action(); });
    return pushButton;
}

// "You may need to …" with the link to the instructions, for a missing package manager (or pkexec).
void addManualInstallNote(QVBoxLayout *layout, bool failed)
{
    const PackageManagerChoice &choice = packageManagers::choice();
    const QString subject = packageManagers::manualInstallSubject(choice);
    // `failed` selects the firmer wording shown after the install step has failed.
    const QString note = failed ? QStringLiteral("You need to install %1 manually first.").arg(subject)
                                : QStringLiteral("You may need to install %1 manually.").arg(subject);
    QLabel *noteLabel = text(note, 11, false, orange());
    noteLabel->setObjectName(QStringLiteral("manualInstallNote"));
    layout->addWidget(noteLabel);
    const QString address = packageManagers::docsUrl(choice);
    // QUrl::host keeps only the host name for the link's title; the tooltip carries the full
    // address.
    const QString title = QStringLiteral("Visit %1 for installation instructions →").arg(QUrl(address).host());
    layout->addWidget(button(title, ButtonStyle::link, QStringLiteral("Opens ") + address + QStringLiteral(" in the browser"),
                             [address] { SetupApp::openAddress(address); }),
                      0, Qt::AlignHCenter);
}

// The view while a step runs: a progress bar, the step message in a bordered box, and Cancel
// Setup, held centred between two stretches.
QWidget *runningView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch(1);

    // With no step yet, both the bar's description and the message read "Checking
    // requirements...".
    const std::optional<SetupStep> step = setupStep().value();
    auto *progressArea = new QWidget;
    progressArea->setFixedSize(200, 40);
    auto *progress = new QProgressBar(progressArea);
    progress->setObjectName(QStringLiteral("setupProgress"));
    progress->setAccessibleName(QStringLiteral("Setup progress"));
    progress->setTextVisible(false);
    // The bar is placed by geometry inside the fixed 200×40 area, 14 pixels down, not by a layout.
    progress->setGeometry(0, 14, 200, 12);
    const double fraction = step ? setupStepFraction(*step) : 0.0;
    // No step, or a fraction of exactly 0, sets the range to 0–0, which QProgressBar shows as a
    // busy indicator. Otherwise the fraction is scaled to 0–1000, so 0.35 shows as 350.
    if (fraction == 0.0) {
        progress->setRange(0, 0); // busy
    } else {
        progress->setRange(0, 1000);
        progress->setValue(qRound(fraction * 1000));
    }
    progress->setAccessibleDescription(step ? setupStepMessage(*step) : QStringLiteral("Checking requirements..."));
    column->addWidget(progressArea, 0, Qt::AlignHCenter);

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("setupStepBox"));
    box->setFixedWidth(300);
    box->setStyleSheet(QStringLiteral("QFrame#setupStepBox { border: 1px solid %1; border-radius: 8px; }")
                           .arg(rgba(separatorColor(0.15))));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(10, 8, 10, 8);
    boxColumn->setSpacing(4);
    QLabel *message = text(step ? setupStepMessage(*step) : QStringLiteral("Checking requirements..."), 12);
    message->setObjectName(QStringLiteral("setupStepMessage"));
    boxColumn->addWidget(message);
    // The manual-install note shows both while Homebrew is installing and when that step is the
    // recorded error.
    if (step == SetupStep::installingHomebrew || setupError().value() == SetupStep::installingHomebrew)
        addManualInstallNote(boxColumn, false);
    column->addWidget(box, 0, Qt::AlignHCenter);

    // cancelSetup also clears step, success and error, which rebuilds the screen to the welcome
    // view.
    QPushButton *cancel = button(QStringLiteral("Cancel Setup"), ButtonStyle::neutral,
                                 QStringLiteral("Stop the setup and return to the shelf"), [] { SetupApp::cancelSetup(); });
    cancel->setFixedWidth(200);
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

QPushButton *tryAgainButton()
{
    return button(QStringLiteral("Try Again"), ButtonStyle::prominent, QStringLiteral("Run the setup again"),
                  [] { SetupApp::startSetup(); });
}

QWidget *failedAtStepView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addStretch(1);
    // Precondition: setupError holds a step. viewForState returns failedAtStep only in that case.
    const SetupStep failed = *setupError().value();

    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("failedLine"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    QLabel *lead = text(QStringLiteral("Failed when"), 12);
    lead->setWordWrap(false);
    row->addWidget(lead);
    // The spaces pad the grey pill. Word wrap is off on both labels, so "Failed when" and the step
    // stay together on one centred line.
    QLabel *stepLabel = text(QLatin1Char(' ') + setupStepMessage(failed) + QLatin1Char(' '), 12);
    stepLabel->setObjectName(QStringLiteral("failedStep"));
    stepLabel->setWordWrap(false);
    stepLabel->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 4px; padding: 1px 2px; }")
                                 .arg(rgba(systemGrey(0.25))));
    row->addWidget(stepLabel);
    row->addStretch(1);
    column->addWidget(line);

    // An empty last error message adds no reason line.
    const QString reason = cliSetup::lastErrorMessage();
    if (!reason.isEmpty()) {
        QLabel *reasonLabel = text(reason, 11, false, labelColor(0.6));
        reasonLabel->setObjectName(QStringLiteral("failureReason"));
        column->addWidget(reasonLabel);
    }
    if (failed == SetupStep::installingHomebrew)
        addManualInstallNote(column, true);
    column->addWidget(tryAgainButton(), 0, Qt::AlignHCenter);
    // Only an FFmpeg failure offers the manual guide, whose address comes from
    // installGuides::ffmpeg.
    if (failed == SetupStep::installingFfmpeg) {
        const QString guide = QString::fromLatin1(installGuides::ffmpeg);
        column->addWidget(button(QStringLiteral("Install FFmpeg Manually"), ButtonStyle::neutral,
                                 QStringLiteral("Opens a guide to installing FFmpeg in the browser"),
                                 [guide] { SetupApp::openAddress(guide); }),
                          0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return view;
}

// An empty title or subtitle is left out rather than added as an empty label. The failed view
// shows only a subtitle, and the done view only a title.
QWidget *titledView(const QString &title, const QString &subtitle, QPushButton *action)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addStretch(1);
    if (!title.isEmpty())
        column->addWidget(text(title, 24, true));
    if (!subtitle.isEmpty())
        column->addWidget(text(subtitle, 13));
    column->addSpacing(4);
    column->addWidget(action, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

} // namespace

// Each view gets the object name "setupView", whichever builder made it. It is returned without a
// parent, for SetupApp to add to its layout.
QWidget *buildSetupView(SetupApp::View view)
{
    QWidget *built = nullptr;
    switch (view) {
    case SetupApp::View::running:
        built = runningView();
        break;
    case SetupApp::View::failedAtStep:
        built = failedAtStepView();
        break;
    case SetupApp::View::failed:
        // The failed view, for setupSuccess false with no error step, shows a subtitle and Try
        // Again.
        built = titledView({}, QStringLiteral("An error occurred while setting up."), tryAgainButton());
        break;
    case SetupApp::View::done:
        built = titledView(QStringLiteral("Setup complete!"), {},
                           button(QStringLiteral("Start Using Dropnest"), ButtonStyle::prominent,
                                  QStringLiteral("Close setup and return to the shelf"), [] { SetupApp::close(); }));
        break;
    case SetupApp::View::welcome:
        // Start Setup and Try Again both call SetupApp::startSetup, which runs initCli detached.
        built = titledView(QStringLiteral("Welcome to Dropnest!"),
                           QStringLiteral("Let's set up your environment before we start."),
                           button(QStringLiteral("Start Setup"), ButtonStyle::prominent,
                                  QStringLiteral("Check for the tools and install the missing ones"),
                                  [] { SetupApp::startSetup(); }));
        break;
    }
    built->setObjectName(QStringLiteral("setupView"));
    return built;
}
