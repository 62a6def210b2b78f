#pragma once

#include "library/utils/cli.h"

namespace iconSizes {

// The sizes written by the ImageMagick behind `command`: ImageMagick 6 ("convert") refuses a 512-pixel entry.
QString forCommand(const QString &command);

} // namespace iconSizes

// Turns one image into a Windows icon beside it, holding the image at each icon size.
class Cli::ConvertToIco
{
public:
    explicit ConvertToIco(Cli &cli) : _cli(cli) {}

    QCoro::Task<QString> convertToIco(QString path);

private:
    Cli &_cli;
};
