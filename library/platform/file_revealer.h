#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

// Shows a file selected in the desktop's file manager. Fails (raises) with a readable text when it cannot.
class FileRevealer
{
public:
    virtual ~FileRevealer() = default;
    virtual QCoro::Task<> reveal(QString path) = 0;
    // Opens a folder in the file manager. Fails (raises) with a readable text when nothing opens it.
    virtual QCoro::Task<> openFolder(QString path);
};

// The revealer in use: the desktop's file manager on Linux. Tests put one of their own in its place.
FileRevealer &fileRevealer();
void setFileRevealer(std::unique_ptr<FileRevealer> revealer);
