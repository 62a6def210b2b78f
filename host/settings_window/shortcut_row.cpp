/*
 * Shows and edits the global shortcut setting. The row displays the stored combination and takes a
 * new one when a recording finishes or Clear is pressed. It checks the new value and sends an
 * accepted one through the settings bridge; unchanged or refused input puts the stored value back.
 * A note tells of a refusal, of a problem the current GlobalShortcut reports, or of how the
 * shortcut is handled, and the field's accessible description repeats it.
 */
#include "host/settings_window/shortcut_row.h"

#include "host/host_log.h"
#include "host/panel_triggers/global_shortcut.h"
#include "host/panel_triggers/trigger_settings.h"
#include "host/settings_bridge.h"
#include "host/settings_table.h"
#include "host/settings_window/settings_row_layout.h"
#include "host/settings_window/symbol_icon.h"

#include <QKeySequenceEdit>
#include <QLabel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

ShortcutRow::ShortcutRow(QWidget *parent) : QWidget(parent)
{
    auto *control = new QWidget(this);
    auto *controls = new QHBoxLayout(control);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(6);
    _field = new QKeySequenceEdit(control);
    _field->setObjectName(QStringLiteral("globalShortcutField"));
    _field->setFixedWidth(150);
    _clear = new QPushButton(QStringLiteral("Clear"), control);
    _clear->setObjectName(QStringLiteral("globalShortcutClear"));
    _clear->setAccessibleName(QStringLiteral("Clear Shortcut"));
    _clear->setAccessibleDescription(QStringLiteral("Turn the global shortcut off"));
    _clear->setToolTip(_clear->accessibleDescription());
    controls->addWidget(_field);
    controls->addWidget(_clear);
    const SettingsRowContent info{QStringLiteral("Global Shortcut"),
                                  QStringLiteral("Show or hide the panel from any program"), symbols::globalShortcut,
                                  settingsPalette::Tint::purple};
    QVBoxLayout *texts = layOutSettingsRow(this, info, control);
    // The field's own line edit is what takes the focus and what assistive technology meets.
    for (QWidget *named : {static_cast<QWidget *>(_field), static_cast<QWidget *>(_field->findChild<QLineEdit *>())}) {
        if (named)
            named->setAccessibleName(info.title);
    }
    // The note goes into the text column that layOutSettingsRow returned, under the description.
    _note = new QLabel(this);
    _note->setObjectName(QStringLiteral("globalShortcutNote"));
    _note->setWordWrap(true);
    QFont noteFont = _note->font();
    noteFont.setPixelSize(12);
    _note->setFont(noteFont);
    texts->addWidget(_note);

    // Filled before the connections below exist, so the first display sends nothing.
    showStored();
    // The field starts over (empties itself) at the first key of a recording and reports the keys once it is done.
    connect(_field, &QKeySequenceEdit::editingFinished, this, [this] { take(_field->keySequence()); });
    connect(_clear, &QPushButton::clicked, this, [this] { take({}); });
    // Connected only if a GlobalShortcut exists at construction; without one, state changes never
    // update the note.
    if (GlobalShortcut *shortcut = GlobalShortcut::current())
        connect(shortcut, &GlobalShortcut::stateChanged, this, [this] { showNote(); });
}

void ShortcutRow::showStored()
{
    // Blocked, so that displaying the stored value never looks like a user edit.
    const QSignalBlocker quiet(_field);
    _field->setKeySequence(triggerSettings::storedShortcut());
    showNote();
}

engine::Value ShortcutRow::shown() const
{
    // PortableText gives the stored form, not the platform's key names.
    return _field->keySequence().toString(QKeySequence::PortableText);
}

QString ShortcutRow::note() const
{
    return _note->text();
}

void ShortcutRow::take(const QKeySequence &typed)
{
    // One combination, not a series of them: the first one typed is the shortcut.
    const QKeySequence combination = typed.isEmpty() ? QKeySequence() : QKeySequence(typed[0]);
    const QString text = combination.toString(QKeySequence::PortableText);
    // Taking the stored value again sends nothing; it only refreshes the display.
    if (combination == triggerSettings::storedShortcut()) {
        showStored();
        return;
    }
    // Refused when the portable text does not parse back to the same combination. showStored runs
    // first because it writes the state note, which the refusal message then replaces.
    if (triggerSettings::parseShortcut(text) != combination) {
        showStored();
        showNote(QStringLiteral("%1 cannot be a shortcut: hold Ctrl, Alt or Super with the key.")
                     .arg(combination.toString(QKeySequence::NativeText)));
        return;
    }
    {
        // Puts the single combination being sent in the field instead of the whole recording,
        // without the field signalling the change.
        const QSignalBlocker quiet(_field);
        _field->setKeySequence(combination);
    }
    qCInfo(lcHost).noquote() << "[SETTINGS] globalShortcut onChange triggered - new value:" << text;
    // Sent as portable text, the same form shown() returns.
    SettingsBridge::notifySettingChanged(QString::fromLatin1(settingsKeys::globalShortcut), text);
}

void ShortcutRow::showNote(const QString &refusal)
{
    QString text = refusal;
    // A refusal wins: when one is passed, the shortcut's state is not consulted.
    bool problem = !refusal.isEmpty();
    const GlobalShortcut *shortcut = GlobalShortcut::current();
    if (text.isEmpty() && shortcut) {
        const GlobalShortcut::State &state = shortcut->state();
        // Checked in order: a reported problem, then an empty field, then the way the shortcut is
        // handled. A desktop trigger "Meta+P" gives "Handled by the desktop's shortcut settings as
        // Meta+P." If no case matches, the text stays empty.
        problem = !state.problem.isEmpty();
        if (problem)
            text = state.problem;
        else if (_field->keySequence().isEmpty())
            text = QStringLiteral("No shortcut is set.");
        else if (state.way == GlobalShortcut::Way::desktop)
            text = QStringLiteral("Handled by the desktop's shortcut settings%1.")
                       .arg(state.desktopTrigger.isEmpty() ? QString() : QStringLiteral(" as ") + state.desktopTrigger);
        else if (state.way == GlobalShortcut::Way::keyGrab)
            text = QStringLiteral("Works in every program.");
    }
    // Remembered so paintNote can choose the colour again after a palette change.
    _noteIsProblem = problem;
    _note->setText(text);
    _note->setAccessibleName(text);
    // An empty note is hidden, so it leaves no blank line under the description.
    _note->setVisible(!text.isEmpty());
    paintNote();
    // Read out with the field, as the note is about what the field holds.
    const QString description = QStringLiteral("Press the keys of the shortcut");
    for (QWidget *named : {static_cast<QWidget *>(_field), static_cast<QWidget *>(_field->findChild<QLineEdit *>())}) {
        if (named)
            named->setAccessibleDescription(text.isEmpty() ? description : description + QStringLiteral(". ") + text);
    }
}

void ShortcutRow::paintNote()
{
    QPalette palette = _note->palette();
    // Orange for a problem or refusal, otherwise the secondary text colour, both written into the
    // label's own palette.
    palette.setColor(QPalette::WindowText, _noteIsProblem ? settingsPalette::tint(settingsPalette::Tint::orange)
                                                          : settingsPalette::secondaryText());
    _note->setPalette(palette);
}

void ShortcutRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The note is not marked with markSecondary, so the window's refresh skips it; the row sets
    // its colour again here.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        paintNote();
}
