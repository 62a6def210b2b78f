/*
 * Carries out the maintenance card's four actions, each as a native alert whose answer arrives in
 * a callback. clearCache and resetSettings ask first and act only on their confirming button.
 * exportDebugInfo opens a save dialog, collects the report asynchronously once a file is chosen
 * and writes it with writeReport. Follow-up alerts take the window through a QPointer, so they see
 * whether it still exists when the work ends.
 */
#include "host/settings_window/maintenance_actions.h"

#include "host/host_log.h"
#include "host/native_alerts.h"
#include "host/settings_window/debug_report.h"
#include "host/settings_window/maintenance_paths.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace maintenanceActions {

namespace {

// A one-button alert whose answer is ignored.
void inform(QWidget *window, const QString &title, const QString &message, const QString &style = QStringLiteral("informational"))
{
    showNativeAlert(window, title, message, style, {QStringLiteral("OK")}, [](const QString &) {});
}

} // namespace

void showLogLocations(QWidget *window)
{
    const QStringList locations = maintenancePaths::logLocations();
    // The same joined text is both shown and copied.
    const QString joined = locations.join(QLatin1Char('\n'));
    showNativeAlert(window, QStringLiteral("Log File Locations"),
                    QStringLiteral("Logs may be found in these locations:\n\n") + joined, QStringLiteral("informational"),
                    {QStringLiteral("Open Logs Folder"), QStringLiteral("Copy Paths"), QStringLiteral("Close")},
                    [joined](const QString &pressed) {
                        if (pressed == u"Open Logs Folder") {
                            const QString folder = maintenancePaths::logsFolder();
                            // Created first, so there is a folder to open before any log has been
                            // written.
                            QDir().mkpath(folder);
                            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
                                qCWarning(lcHost).noquote() << "[SETTINGS] Cannot open the logs folder" << folder;
                        } else if (pressed == u"Copy Paths") {
                            QGuiApplication::clipboard()->clear();
                            QGuiApplication::clipboard()->setText(joined);
                        }
                    });
}

QStringList removeAll(const QStringList &paths)
{
    QStringList failed;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // exists() follows links, so a link to nothing reports false; the isSymLink test keeps it
        // so the link itself is still removed.
        if (!info.exists() && !info.isSymLink())
            continue;
        // A link may point anywhere (the temporary folder is shared): only the link itself goes.
        const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (!removed)
            failed << path;
    }
    return failed;
}

void clearCache(QWidget *window)
{
    // Lets the callback see whether the window was destroyed while the alert was open.
    QPointer<QWidget> owner(window);
    showNativeAlert(window, QStringLiteral("Clear App Cache"),
                    QStringLiteral("This will clear temporary files and cached data. The app may need to restart."),
                    QStringLiteral("warning"), {QStringLiteral("Clear Cache"), QStringLiteral("Cancel")},
                    [owner](const QString &pressed) {
                        if (pressed != u"Clear Cache")
                            return;
                        const QStringList failed = removeAll(maintenancePaths::cacheLocations());
                        if (failed.isEmpty()) {
                            inform(owner, QStringLiteral("Cache Cleared"), QStringLiteral("App cache has been cleared successfully."));
                            return;
                        }
                        QStringList shown;
                        for (const QString &path : failed)
                            shown << maintenancePaths::withTilde(path);
                        inform(owner, QStringLiteral("Cache Not Fully Cleared"),
                               QStringLiteral("These could not be removed:\n\n") + shown.join(QLatin1Char('\n')),
                               QStringLiteral("warning"));
                    });
}

bool writeReport(const QString &path, const QString &text, QString *error)
{
    QSaveFile file(path);
    // QSaveFile writes aside and replaces `path` only on commit; the first step that fails stops
    // the rest and its reason goes to `error`.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void exportDebugInfo(QWidget *window)
{
    auto *dialog = new QFileDialog(window, QStringLiteral("Export Debug Information"));
    dialog->setObjectName(QStringLiteral("exportDialog"));
    // The dialog deletes itself when closed, so nothing else has to own it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Uses Qt's own widget dialog rather than the platform's.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Plain text (*.txt)"));
    // A name typed without a suffix gets ".txt" added.
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Starts in the Documents folder with the time-stamped name.
    dialog->selectFile(debugReport::proposedFileName(QDateTime::currentDateTimeUtc()));
    QPointer<QWidget> owner(window);
    // With `window` as context, a file chosen after the window is gone calls nothing.
    QObject::connect(dialog, &QFileDialog::fileSelected, window, [owner](const QString &path) {
        // Written even when the window closes meanwhile.
        debugReport::collect(QCoreApplication::instance(), [owner, path](const QString &report) {
            QString error;
            if (!writeReport(path, report, &error)) {
                inform(owner, QStringLiteral("Export Failed"),
                       QStringLiteral("Debug information could not be saved to ") + path + QStringLiteral(": ") + error,
                       QStringLiteral("critical"));
                return;
            }
            inform(owner, QStringLiteral("Debug Info Exported"), QStringLiteral("Debug information has been saved to ") + path);
        });
    });
    dialog->open();
}

void resetSettings(QWidget *window, std::function<void()> reset)
{
    QPointer<QWidget> owner(window);
    showNativeAlert(window, QStringLiteral("Reset All Settings"),
                    QStringLiteral("This will reset all settings to their default values. This action cannot be undone."),
                    QStringLiteral("critical"), {QStringLiteral("Reset"), QStringLiteral("Cancel")},
                    [owner, reset = std::move(reset)](const QString &pressed) {
                        // Runs `reset` only on "Reset" and only while the window still exists.
                        if (pressed != u"Reset" || !owner)
                            return;
                        reset();
                        inform(owner, QStringLiteral("Settings Reset"),
                               QStringLiteral("All settings have been reset to defaults. Please restart the app."));
                    });
}

} // namespace maintenanceActions
