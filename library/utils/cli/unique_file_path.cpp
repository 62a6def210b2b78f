#include "library/utils/cli/unique_file_path.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr qsizetype maxStemBytes = 200;
constexpr qsizetype maxNameBytes = 250;

bool exists(const QString &candidate)
{
    std::error_code error;
    const std::filesystem::path path(candidate.toStdString());
    // A dangling link counts: writing through it would create a file elsewhere.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return false;
    if (error)
        throw std::filesystem::filesystem_error("Cannot check existence of file", path, error);
    return true;
}

// The longest start of `name` that fits in `maxBytes` bytes of UTF-8, cut between characters.
QString fitBytes(const QString &name, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        const bool pair = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = name.mid(i, units).toUtf8().size();
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += units;
    }
    return name.left(i);
}

} // namespace

namespace cliPaths {

QString uniqueFilePath(const QString &path, const std::optional<QString> &extension, const std::optional<QString> &suffix)
{
    if (!exists(path))
        return path;

    // The folder is left alone: only the file name's dots count, and only the name is shortened.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));

    QString ext = extension ? *extension : (dot >= 0 ? name.mid(dot) : QString());
    ext = ext.toLower();
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);

    QString stem = name;
    if (!ext.isEmpty() && name.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
        stem.chop(ext.size() + 1);
    else if (dot >= 0)
        stem.truncate(dot);
    stem = fitBytes(stem, maxStemBytes);

    // A name without an extension gets no trailing dot.
    const QString ending = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    for (qint64 n = 0;; ++n) {
        const QString tail = suffix.value_or(QString()) + (n > 0 ? QStringLiteral(" (%1)").arg(n) : QString()) + ending;
        const QString candidateName = fitBytes(stem, maxNameBytes - tail.toUtf8().size()) + tail;
        const QString candidate = folder + candidateName;
        if (!exists(candidate))
            return candidate;
    }
}

} // namespace cliPaths
