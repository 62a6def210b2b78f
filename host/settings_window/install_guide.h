#pragma once

#include <QString>

// The identifier the app library knows a tool by, from any of the names a tool goes by, compared without regard
// to case: "ImageMagick", "magick", "convert" → "imagemagick"; "7zz" → "7z"; "gallery_dl" → "gallery-dl";
// "ytdlp" → "yt-dlp". Any other name is lower-cased with "_" turned into "-".
QString normalizedToolIdentifier(const QString &name);

// Asks the app library to open the tool's installation guide ("openInstall" on the settings channel); not waited
// for.
void openInstallationGuide(const QString &tool);
