#include "library/platform/file_revealer.h"

#include "library/platform/linux/freedesktop_file_revealer.h"

#include <QDesktopServices>
#include <QUrl>

#include <stdexcept>

namespace {
std::unique_ptr<FileRevealer> &current()
{
    static std::unique_ptr<FileRevealer> revealer = std::make_unique<FreedesktopFileRevealer>();
    return revealer;
}
} // namespace

QCoro::Task<> FileRevealer::openFolder(QString path)
{
    // The desktop's handler for folders (xdg-open on Linux), started without a shell.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw std::runtime_error(QStringLiteral("Nothing opens the folder %1").arg(path).toStdString());
    co_return;
}

FileRevealer &fileRevealer()
{
    return *current();
}

void setFileRevealer(std::unique_ptr<FileRevealer> revealer)
{
    current() = std::move(revealer);
}
