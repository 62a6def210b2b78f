#pragma once

#include "library/app/sections/option_box.h"
#include "library/utils/cli/archive_format.h"
#include "library/utils/observable.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class CliAwareButton;
class ErrorHandler;
class GlassButton;
class QLineEdit;
class QProgressBar;

// The archive mode's panel: the shelf, then the format, level, password and output folder, and "Archive Files"
// or, while it works, its progress and "Cancel". The choices live as long as the panel; nothing is stored.
class ArchiveSection : public QWidget
{
    Q_OBJECT
public:
    explicit ArchiveSection(QWidget *parent = nullptr);
    ~ArchiveSection() override;

    ArchiveFormat format() const { return _format; }
    void setFormat(ArchiveFormat format);
    int compressionLevel() const { return _level; }
    void setCompressionLevel(int level);
    const std::optional<QString> &outputFolder() const { return _outputFolder; }
    // -1.0 while idle, else the percentage done.
    double progress() const { return _progress; }

    // "Archive Files": the selected items into one archive.
    QCoro::Task<> _performArchiveOperation();
    // Opens the desktop's folder picker; a folder picked becomes the output folder.
    void selectOutputFolder();

    // The pieces, for tests and the accessibility tree.
    NativeDropdownButton *formatDropdown() const { return _formatRow.button; }
    NativeDropdownButton *levelDropdown() const { return _levelRow.button; }
    NativeDropdownButton *outputDropdown() const { return _outputRow.button; }
    QWidget *levelRow() const { return _levelRow.row; }
    QLabel *outputFace() const { return _outputRow.face; }
    QLineEdit *passwordField() const { return _password; }
    QLabel *passwordHint() const { return _passwordHint; }
    QWidget *progressRow() const { return _progressRow; }
    QProgressBar *progressBar() const { return _progressBar; }
    GlassButton *cancelButton() const { return _cancel; }
    CliAwareButton *archiveButton() const { return _archive; }

    static QList<NativeDropdownItem> levelItems(ArchiveFormat format);
    static QStringList requiredTools(ArchiveFormat format);

private:
    void refresh();
    void setProgress(double progress);
    void cancel();
    void onRetry();

    ArchiveFormat _format = ArchiveFormat::zip;
    int _level = 6;
    std::optional<QString> _outputFolder;
    double _progress = -1.0;

    DropdownRow _formatRow;
    DropdownRow _levelRow;
    DropdownRow _outputRow;
    QLineEdit *_password;
    QLabel *_passwordHint;
    QWidget *_progressRow;
    QProgressBar *_progressBar;
    GlassButton *_cancel;
    CliAwareButton *_archive;
    ErrorHandler *_errorHandler;
    ListenerId _selectionListener;
    ListenerId _retryListener;
};
