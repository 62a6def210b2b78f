#pragma once

#include <QString>

#include <optional>

namespace cliPaths {

// An output path next to `path` that names no existing file: `path` itself when nothing is there; otherwise its
// stem, the suffix, " (n)" from the second choice on, and the extension (the path's own when none is given,
// lower-cased, without a leading "."). File names stay within what Linux file systems take: the stem is cut to
// 200 bytes of UTF-8 and a whole name to 250, never inside a character.
// Raises std::filesystem::filesystem_error "Cannot check existence of file" when a candidate cannot be checked.
QString uniqueFilePath(const QString &path, const std::optional<QString> &extension = std::nullopt,
                       const std::optional<QString> &suffix = std::nullopt);

} // namespace cliPaths
