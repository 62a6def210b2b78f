#include "library/platform/file_revealer.h"

#include "library/platform/linux/freedesktop_file_revealer.h"

namespace {
std::unique_ptr<FileRevealer> &current()
{
    static std::unique_ptr<FileRevealer> revealer = std::make_unique<FreedesktopFileRevealer>();
    return revealer;
}
} // namespace

FileRevealer &fileRevealer()
{
    return *current();
}

void setFileRevealer(std::unique_ptr<FileRevealer> revealer)
{
    current() = std::move(revealer);
}
