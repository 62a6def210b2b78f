#pragma once

#include "library/platform/file_revealer.h"

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to show the file selected; where no
// file manager answers, opens the containing folder with xdg-open.
class FreedesktopFileRevealer : public FileRevealer
{
public:
    QCoro::Task<> reveal(QString path) override;
};
