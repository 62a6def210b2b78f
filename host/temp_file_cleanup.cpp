#include "host/temp_file_cleanup.h"

#include "host/host_log.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool cleanupTempFiles(const QString &directory)
{
    std::error_code error;
    fs::path failed(directory.toStdString());
    fs::directory_iterator entries(failed, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path path = entries->path();
        if (!path.filename().string().starts_with(tempFilePrefix))
            continue;
        // Removes a symbolic link itself, never what it points to.
        fs::remove_all(path, error);
        if (error) {
            failed = path;
            break;
        }
    }
    if (error) {
        qCWarning(lcHost).noquote() << QStringLiteral("Error removing temporary files: %1: %2")
                                           .arg(QString::fromStdString(failed.string()),
                                                QString::fromStdString(error.message()));
        return false;
    }
    return true;
}

bool cleanupTempFiles()
{
    return cleanupTempFiles(QDir::tempPath());
}
