#pragma once

#include "library/platform/file_revealer.h"

#include <QStringList>

// Stands in for the desktop's file manager, which a test cannot look into: records what the app asked it to show.
class FakeFileManagerForTests : public FileRevealer
{
public:
    QCoro::Task<> reveal(QString path) override
    {
        revealed.append(path);
        co_return;
    }
    QCoro::Task<> openFolder(QString path) override
    {
        openedFolders.append(path);
        co_return;
    }

    QStringList revealed;
    QStringList openedFolders;
};
