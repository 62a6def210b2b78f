/*
 * Builds the archive mode's panel and drives one archive run through the command-line layer. The
 * constructor puts three dropdown rows, a password field, a progress row and the Archive button
 * into the layout, and every change ends in refresh(). refresh() rebuilds each face, item list and
 * visibility from four fields: _format, _level, _outputFolder and _progress. _progress is also the
 * busy flag: -1.0 means idle and shows the Archive button, and any other value shows the bar and
 * Cancel. A run starts from the button or from a retry carrying the archive tag, reports back
 * through setProgress, and returns the panel to idle if the panel still exists.
 */
#include "library/app/sections/archive_section.h"

#include "library/app/error_handler.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/sections/processing_state.h"
#include "library/elements/cli_aware_button.h"
#include "library/elements/glass_button.h"
#include "library/state.h"
#include "library/utils/async.h"
#include "library/utils/cli.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// These are the two fixed values the output dropdown's callback tells apart from a picked folder,
// whose path is its own value.
const QString sourceValue = QStringLiteral("source");
const QString selectValue = QStringLiteral("select");
const QString sameAsSource = QStringLiteral("Same as source");
// The same width caps the output face and sets the middle elision in refresh(), so a long path is
// shortened to fit the face exactly.
constexpr int outputFaceWidth = 100;

} // namespace

ArchiveSection::ArchiveSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ArchiveSection"));
    setAccessibleName(QStringLiteral("Archive"));
    setAccessibleDescription(QStringLiteral("Pack the selected items into one archive"));

    auto *options = new OptionBox(QStringLiteral("Archive options"), this);
    QList<NativeDropdownItem> formats;
    for (ArchiveFormat format : allArchiveFormats())
        formats.append({archiveFormatInfo(format).label, qint64(format)});
    // Picking a format goes through setFormat, which also swaps the level list and the tools the
    // Archive button requires.
    _formatRow = addDropdownRow(options, QStringLiteral("Archive format"),
                                QStringLiteral("The kind of archive to make"), formats, qint64(_format),
                                [this](const engine::Value &value) {
                                    // Choosing nothing is ZIP.
                                    setFormat(engine::isInt(value) ? ArchiveFormat(value.toLongLong())
                                                                   : ArchiveFormat::zip);
                                });
    // The level items depend on the format, so setFormat replaces them later. An empty choice
    // falls back to 6, which is also the field's starting value.
    _levelRow = addDropdownRow(options, QStringLiteral("Compression level"),
                               QStringLiteral("Higher levels make smaller archives more slowly"), levelItems(_format),
                               qint64(_level), [this](const engine::Value &value) {
                                   setCompressionLevel(engine::isInt(value) ? int(value.toLongLong()) : 6);
                               });

    // The password row is built by hand rather than as a dropdown row. It is a borderless,
    // transparent, right-aligned field in the title's font, so it lines up with the dropdown faces
    // above it.
    auto *passwordRow = new QWidget(options);
    passwordRow->setObjectName(QStringLiteral("Password"));
    auto *passwordLine = new QHBoxLayout(passwordRow);
    passwordLine->setContentsMargins(0, 0, 0, 0);
    QLabel *passwordTitle = optionLabel(QStringLiteral("Password"), passwordRow);
    passwordLine->addWidget(passwordTitle);
    _password = new QLineEdit(passwordRow);
    _password->setObjectName(QStringLiteral("passwordField"));
    _password->setEchoMode(QLineEdit::Password);
    _password->setPlaceholderText(QStringLiteral("Optional"));
    _password->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _password->setFrame(false);
    _password->setFont(passwordTitle->font());
    _password->setAttribute(Qt::WA_MacShowFocusRect, false);
    _password->setAutoFillBackground(false);
    _password->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    _password->setAccessibleName(QStringLiteral("Password"));
    _password->setAccessibleDescription(QStringLiteral("Leave empty for an archive anyone can open"));
    _password->setToolTip(_password->accessibleDescription());
    passwordTitle->setBuddy(_password);
    passwordLine->addWidget(_password, 1);
    options->rows()->addWidget(passwordRow);
    // The hint is shown only while the field holds text; refresh() toggles it.
    _passwordHint = optionLabel(QStringLiteral("AES-256 if 7-Zip installed, otherwise PKZip"), options);
    _passwordHint->setObjectName(QStringLiteral("passwordHint"));
    _passwordHint->setAlignment(Qt::AlignRight);
    _passwordHint->setWordWrap(true);
    QFont hintFont = _passwordHint->font();
    hintFont.setPixelSize(10);
    _passwordHint->setFont(hintFont);
    _passwordHint->setAccessibleName(_passwordHint->text());
    _passwordHint->setForegroundRole(QPalette::PlaceholderText);
    options->rows()->addWidget(_passwordHint);
    // Every keystroke refreshes, so the hint appears with the first character typed and hides when
    // the last is deleted.
    connect(_password, &QLineEdit::textChanged, this, [this] { refresh(); });

    // The item list starts empty. refresh() fills it with "Same as source", the picked folder if
    // there is one, and "Select output path".
    _outputRow = addDropdownRow(options, QStringLiteral("Output path"),
                                QStringLiteral("Where the archive goes: beside the first item, or a folder you choose"),
                                {}, sourceValue, [this](const engine::Value &value) {
                                    // "source" drops the folder and "select" opens the picker. Any
                                    // other value is the folder already picked, which is kept. The
                                    // refresh afterwards rebuilds the list so the dropdown shows
                                    // the current folder rather than the "select" entry.
                                    const QString choice = value.toString();
                                    if (choice == sourceValue)
                                        _outputFolder.reset();
                                    else if (choice == selectValue)
                                        selectOutputFolder();
                                    refresh();
                                });
    _outputRow.face->setMaximumWidth(outputFaceWidth);

    _progressRow = new QWidget(this);
    _progressRow->setObjectName(QStringLiteral("archiveProgressRow"));
    auto *progressLine = new QHBoxLayout(_progressRow);
    progressLine->setContentsMargins(0, 4, 0, 4);
    _progressBar = new QProgressBar(_progressRow);
    // The bar counts in tenths of a percent: refresh() maps 0–100 onto 0–1000, so 42.37% becomes
    // 424.
    _progressBar->setRange(0, 1000);
    _progressBar->setTextVisible(false);
    _progressBar->setFixedHeight(6);
    _progressBar->setAccessibleName(QStringLiteral("Archive progress"));
    _progressBar->setAccessibleDescription(QStringLiteral("How much of the archive is made"));
    _cancel = new GlassButton(QString(), QStringLiteral("Cancel"), [this] { cancel(); }, GlassButton::Look(),
                              _progressRow);
    _cancel->setObjectName(QStringLiteral("cancelArchiveButton"));
    _cancel->setAccessibleName(QStringLiteral("Cancel"));
    _cancel->setAccessibleDescription(QStringLiteral("Stop archiving now"));
    _cancel->setToolTip(_cancel->accessibleDescription());
    _cancel->setFocusPolicy(Qt::StrongFocus);
    progressLine->addWidget(_progressBar, 1);
    progressLine->addWidget(_cancel);

    // The button is given the tools the current format needs ("7z" only for the seven-zip format).
    // Its click starts a detached run, so the click returns at once and failures surface through
    // errorMessages.
    _archive = new CliAwareButton(requiredTools(_format),
                                  [this] { runDetached(_performArchiveOperation(), QStringLiteral("Archive Files")); },
                                  QStringLiteral("Archive Files"), true);
    _archive->setObjectName(QStringLiteral("archiveButton"));
    _archive->setAccessibleName(QStringLiteral("Archive Files"));
    _archive->setAccessibleDescription(QStringLiteral("Pack the selected items into one archive"));
    _archive->setFocusPolicy(Qt::StrongFocus);

    // The handler is given the archive retry tag. onRetry reacts only when retryTrigger carries
    // that same tag.
    _errorHandler = new ErrorHandler(errorMessages(), QString::fromLatin1(retryTags::archive), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // addWidget reparents the shared drop section, so it leaves whatever layout held it before and
    // now sits at the top of this panel with all the stretch.
    layout->addWidget(&DropSection::shared(), 1);
    layout->addWidget(options);
    layout->addWidget(_progressRow);
    layout->addWidget(_archive);
    layout->addWidget(_errorHandler);

    // This chains keyboard focus through the options in the order they are shown.
    setTabOrder(_formatRow.button, _levelRow.button);
    setTabOrder(_levelRow.button, _password);
    setTabOrder(_password, _outputRow.button);

    // Both listeners are removed in the destructor. The selection listener keeps the Archive
    // button disabled while nothing is selected.
    _selectionListener = selectedItems().addListener([this] { refresh(); });
    _retryListener = retryTrigger().addListener([this] { onRetry(); });
    // This first refresh fills the faces, the output list and the visibilities before the panel is
    // shown.
    refresh();
}

ArchiveSection::~ArchiveSection()
{
    // The listener ids are released first, so the shared observables cannot call refresh() or
    // onRetry() on a panel being destroyed.
    selectedItems().removeListener(_selectionListener);
    retryTrigger().removeListener(_retryListener);
    // What was typed goes with the panel.
    _password->disconnect(this);
    _password->clear();
}

// Lists every level from 0 to the format's highest and marks the two ends. With a highest of 9 the
// titles run "0 (None)", "1 ", … "9 (Max)". A highest of 0 gives only "0 (None)", because the None
// check comes first.
QList<NativeDropdownItem> ArchiveSection::levelItems(ArchiveFormat format)
{
    const int highest = archiveFormatInfo(format).highestLevel;
    QList<NativeDropdownItem> items;
    for (int level = 0; level <= highest; ++level) {
        QString title = QString::number(level) + QLatin1Char(' ');
        if (level == 0)
            title += QStringLiteral("(None)");
        else if (level == highest)
            title += QStringLiteral("(Max)");
        items.append({title, qint64(level)});
    }
    return items;
}

QStringList ArchiveSection::requiredTools(ArchiveFormat format)
{
    return format == ArchiveFormat::sevenZip ? QStringList{QStringLiteral("7z")} : QStringList();
}

// _level is kept as it is. If the new list has no item for it, refresh() shows the bare number
// instead of a title.
void ArchiveSection::setFormat(ArchiveFormat format)
{
    _format = format;
    _levelRow.button->setItems(levelItems(format));
    _archive->setRequiredTools(requiredTools(format));
    refresh();
}

void ArchiveSection::setCompressionLevel(int level)
{
    _level = level;
    refresh();
}

// Derives the whole view from the state fields, so each setter only has to store its value and
// call this.
void ArchiveSection::refresh()
{
    const ArchiveFormatInfo &info = archiveFormatInfo(_format);
    _formatRow.button->setValue(qint64(_format));
    _formatRow.face->setText(info.label);
    // A format that takes no level hides the whole row, but _level is kept for when such a format
    // is chosen again.
    _levelRow.row->setVisible(info.takesLevel());
    _levelRow.button->setValue(qint64(_level));
    const QList<NativeDropdownItem> levels = _levelRow.button->items();
    const int shown = _levelRow.button->selectedIndex();
    // The face shows the selected item's title without the trailing space that levelItems adds,
    // e.g. "9 (Max)".
    _levelRow.face->setText(shown >= 0 ? levels[shown].title.trimmed() : QString::number(_level));
    _passwordHint->setVisible(!_password->text().isEmpty());

    // The list is rebuilt each time, so a newly picked folder sits between the two fixed entries
    // and the selected value matches it.
    QList<NativeDropdownItem> outputs{{sameAsSource, sourceValue}};
    if (_outputFolder)
        outputs.append({*_outputFolder, *_outputFolder});
    outputs.append({QStringLiteral("Select output path"), selectValue});
    _outputRow.button->setItems(outputs);
    _outputRow.button->setValue(_outputFolder ? engine::Value(*_outputFolder) : engine::Value(sourceValue));
    const QString where = _outputFolder.value_or(sameAsSource);
    _outputRow.face->setText(_outputRow.face->fontMetrics().elidedText(where, Qt::ElideMiddle, outputFaceWidth));
    _outputRow.face->setToolTip(where);
    _outputRow.button->setAccessibleDescription(QStringLiteral("Where the archive goes: ") + where);

    // Any value other than -1.0 counts as working, including the 0.0 set at the start of a run.
    const bool working = _progress != -1.0;
    _progressRow->setVisible(working);
    // Values are clamped before scaling, so out-of-range progress cannot overshoot the bar: 150
    // gives 1000 and the idle -1.0 gives 0.
    _progressBar->setValue(qRound(qBound(0.0, _progress, 100.0) * 10));
    _archive->setVisible(!working);
    _archive->setActionDisabled(selectedItems().value().isEmpty());
}

void ArchiveSection::setProgress(double progress)
{
    _progress = progress;
    refresh();
}

// A cancelled dialog returns an empty string and leaves the previous folder in place. The dialog
// opens on the current folder when one is set.
void ArchiveSection::selectOutputFolder()
{
    const QString start = _outputFolder.value_or(QString());
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select output path"), start);
    if (!folder.isEmpty())
        _outputFolder = folder;
    refresh();
}

// The selection, destination and password are captured before the first suspension, so edits made
// while the tool runs do not change this run. The destination defaults to the folder of the first
// selected item: selecting /a/b/x.txt and /c/y.txt writes into /a/b. With nothing selected the run
// ends before the progress row appears.
QCoro::Task<> ArchiveSection::_performArchiveOperation()
{
    const QStringList paths = selectedItems().value().toList();
    if (paths.isEmpty())
        co_return;
    setProgress(0.0);
    const QString destination = _outputFolder.value_or(QFileInfo(paths.first()).absolutePath());
    const std::optional<QString> password =
        _password->text().isEmpty() ? std::nullopt : std::optional<QString>(_password->text());
    // The panel may be destroyed while the tool runs. The QPointer lets the progress callback and
    // the final reset check for that first.
    QPointer<ArchiveSection> self(this);
    // Built before the co_await: GCC 12 destroys a lambda made inside a co_await expression twice.
    const Cli::ProgressListener onProgress = [self](double value) {
        // After a cancel the bar stays down while the tool winds up.
        if (self && self->_progress != -1.0)
            self->setProgress(value);
    };
    // The selected level is passed as stored, even when the format hides the level row.
    try {
        co_await cli().archiveFiles(paths, destination, _level, _format, onProgress, password);
    } catch (const RunError &error) {
        // A run the user stopped is no failure to report.
        if (!error.cancelled)
            errorMessages() = QStringList{QStringLiteral("Archive operation failed: ") + errorText(error)};
    } catch (const std::exception &error) {
        // Any other exception also replaces the whole error list with one message.
        errorMessages() = QStringList{QStringLiteral("Archive operation failed: ") + errorText(error)};
    }
    // The row goes back to the Archive button whatever the outcome. After a cancel the value is
    // already -1.0, so this only refreshes again.
    if (self)
        self->setProgress(-1.0);
}

void ArchiveSection::cancel()
{
    // Going idle before asking the tool to stop means late progress callbacks, which skip updates
    // while idle, cannot bring the bar back.
    setProgress(-1.0);
    cli().cancel();
}

void ArchiveSection::onRetry()
{
    // Only a retry carrying the archive tag is handled. The trigger is cleared before the restart,
    // so one request starts one run. The new run reads the current selection, not the one that
    // failed.
    if (retryTrigger().value() != QString::fromLatin1(retryTags::archive))
        return;
    retryTrigger() = std::nullopt;
    runDetached(_performArchiveOperation(), QStringLiteral("Archive Files"));
}
