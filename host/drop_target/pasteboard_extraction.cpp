/*
 * Turns a drop's MIME data into strings for the shelf: file paths, web addresses, or paths of
 * temporary files written from the dropped data. A URI list with several entries is split into one
 * item per entry; otherwise the whole drop is a single item. Each item is tried against a fixed
 * order of formats, and the first match wins: TIFF, PNG, a URL, RTF, HTML, PDF, tab-separated
 * text, any audio type, plain text, then raw bytes. Refused file names and the latest save error
 * come back through optional out-parameters, and the texts of the matching alerts are built here.
 */
#include "host/drop_target/pasteboard_extraction.h"

#include "host/host_log.h"
#include "host/temp_file_cleanup.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace {

// One dragged item as the desktop's drag protocol offers it: the formats of the drop, except that a URI list
// with several entries stands for several items, one per entry.
struct DroppedItem {
    const QMimeData *data = nullptr; // all formats of the drop, or none
    QByteArray uri;                  // the item's own URI list entry, when it is one of several
};

QList<QByteArray> uriListEntries(const QByteArray &list)
{
    // Each line is trimmed, which also removes CRLF endings. Blank lines and lines starting with #
    // are skipped.
    QList<QByteArray> entries;
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            entries.append(line);
    }
    return entries;
}

QList<DroppedItem> droppedItems(const QMimeData &data)
{
    const QList<QByteArray> entries = uriListEntries(data.data(QStringLiteral("text/uri-list")));
    // With zero or one entry, the whole drop stays one item, so its other formats remain
    // available. With more entries, each one becomes an item that carries only its own URI.
    if (entries.size() <= 1)
        return {{&data, {}}};
    QList<DroppedItem> items;
    for (const QByteArray &entry : entries)
        items.append({nullptr, entry});
    return items;
}

std::optional<QUrl> parsedUrl(const QByteArray &text)
{
    const QUrl url = QUrl::fromEncoded(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

// The first URL the item offers, from its own entry, the URI list or the browser's "url\ntitle" form.
std::optional<QUrl> offeredUrl(const DroppedItem &item)
{
    // A split entry can only offer the URI it carries.
    if (!item.data)
        return parsedUrl(item.uri);
    // An item with data exists only when the list has at most one entry, so the first entry is the
    // only one there is.
    const QList<QByteArray> entries = uriListEntries(item.data->data(QStringLiteral("text/uri-list")));
    if (!entries.isEmpty())
        return parsedUrl(entries.first());
    if (item.data->hasFormat(QStringLiteral("text/x-moz-url"))) {
        const QByteArray raw = item.data->data(QStringLiteral("text/x-moz-url"));
        // The format is read as UTF-16 text with the URL on its first line. Halving the byte count
        // drops any odd trailing byte.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
        return parsedUrl(text.section(u'\n', 0, 0).toUtf8());
    }
    return std::nullopt;
}

bool offers(const DroppedItem &item, const QString &format)
{
    // A split entry carries no data, so it offers no format at all.
    return item.data && item.data->hasFormat(format);
}

std::optional<QString> firstFormatMatching(const DroppedItem &item, const QString &prefix)
{
    if (!item.data)
        return std::nullopt;
    // Formats are checked in the order the drop lists them, and the first one with the prefix is
    // returned.
    for (const QString &format : item.data->formats()) {
        if (format.startsWith(prefix))
            return format;
    }
    return std::nullopt;
}

// Data are written as they come, in place.
std::optional<QString> saveData(const QByteArray &bytes, const QString &tempDir, const QString &extension,
                                QString *saveError)
{
    const QString path = newTempFilePath(tempDir, extension);
    QFile file(path);
    // A failed open or a short write removes the partial file. The error is logged and, when
    // requested, overwrites any earlier save error, so only the latest one is reported.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qCWarning(lcHost).noquote() << "Error saving data: " + file.errorString();
        if (saveError)
            *saveError = file.errorString();
        file.remove();
        return std::nullopt;
    }
    return path;
}

// Text is written whole or not at all.
std::optional<QString> saveText(const QString &text, const QString &tempDir, QString *saveError)
{
    const QString path = newTempFilePath(tempDir, QStringLiteral("txt"));
    // QSaveFile writes to a temporary file and renames it only on commit, so a failure leaves
    // nothing at path.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcHost).noquote() << "Error saving string: " + file.errorString();
        if (saveError)
            *saveError = file.errorString();
        return std::nullopt;
    }
    return QDir::cleanPath(path);
}

std::optional<QString> logged(std::optional<QString> path, const QString &prefix)
{
    // Logs only on success; the path is passed through unchanged.
    if (path)
        qCInfo(lcHost).noquote() << prefix + *path;
    return path;
}

QString audioExtension(const QString &format)
{
    // Sound data is kept as it comes; the name says what it is, AIFF when the type does not say.
    const QString suffix = QMimeDatabase().mimeTypeForName(format).preferredSuffix();
    // A type the database does not know has no preferred suffix, which is why the fallback is
    // needed.
    return suffix.isEmpty() ? QStringLiteral("aiff") : suffix;
}

// The path's exact bytes, as the URL carries them percent-encoded.
QByteArray localPathBytes(const QUrl &url)
{
    // The percent escapes are decoded directly to bytes, not through a QString, so bytes that are
    // not UTF-8 stay as they were for the check below.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

bool isUtf8(const QByteArray &bytes)
{
    // The decoder is stateless, so an incomplete sequence at the end counts as an error instead of
    // waiting for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

std::optional<QString> extractOne(const DroppedItem &item, const QString &tempDir, QStringList *refused,
                                  QString *saveError)
{
    // Images are checked first, so a drop that offers both an image and a URL is saved as an image
    // file.
    if (offers(item, QStringLiteral("image/tiff")))
        return logged(saveData(item.data->data(QStringLiteral("image/tiff")), tempDir, QStringLiteral("tiff"),
                               saveError),
                      QStringLiteral("Saved TIFF image: "));
    if (offers(item, QStringLiteral("image/png")))
        return logged(saveData(item.data->data(QStringLiteral("image/png")), tempDir, QStringLiteral("png"), saveError),
                      QStringLiteral("Saved PNG image: "));
    if (const std::optional<QUrl> url = offeredUrl(item)) {
        if (url->isLocalFile()) {
            const QByteArray bytes = localPathBytes(*url);
            if (!isUtf8(bytes)) {
                // Decoding would put replacement characters where the bytes were: a path to another file, or none.
                const QString shown = QString::fromUtf8(bytes.mid(bytes.lastIndexOf('/') + 1));
                qCWarning(lcHost).noquote() << "Refused a file whose name is not valid UTF-8: " + shown;
                if (refused)
                    refused->append(shown);
                return std::nullopt;
            }
            const QString path = QDir::cleanPath(url->toLocalFile());
            qCInfo(lcHost).noquote() << "Added file URL path: " + path;
            return path;
        }
        // A URL with any other scheme is kept as its encoded text.
        const QString address = QString::fromUtf8(url->toEncoded());
        qCInfo(lcHost).noquote() << "Added URL path: " + address;
        return address;
    }
    // Formats that are saved byte for byte under a fixed file extension.
    struct DataRule {
        QStringList formats;
        QString extension;
        QString logPrefix;
    };
    static const DataRule richText{{QStringLiteral("text/rtf"), QStringLiteral("application/rtf")},
                                   QStringLiteral("rtf"), QStringLiteral("Saved RTF data: ")};
    static const DataRule html{{QStringLiteral("text/html")}, QStringLiteral("html"), QStringLiteral("Saved HTML data: ")};
    static const DataRule pdf{{QStringLiteral("application/pdf")}, QStringLiteral("pdf"), QStringLiteral("Saved PDF data: ")};
    // Rules are tried in this order, and each rule's formats in list order, so text/rtf is chosen
    // over application/rtf when both are offered.
    for (const DataRule *rule : {&richText, &html, &pdf}) {
        for (const QString &format : rule->formats) {
            if (offers(item, format))
                return logged(saveData(item.data->data(format), tempDir, rule->extension, saveError), rule->logPrefix);
        }
    }
    // Tab-separated text is read as UTF-8 and written with saveText, so it is written whole or not
    // at all.
    if (offers(item, QStringLiteral("text/tab-separated-values")))
        return logged(saveText(QString::fromUtf8(item.data->data(QStringLiteral("text/tab-separated-values"))),
                               tempDir, saveError),
                      QStringLiteral("Saved tabular text: "));
    // The first audio type the drop lists is used, and that type also chooses the file extension.
    if (const std::optional<QString> audio = firstFormatMatching(item, QStringLiteral("audio/")))
        return logged(saveData(item.data->data(*audio), tempDir, audioExtension(*audio), saveError),
                      QStringLiteral("Saved sound data: "));
    // Plain text comes after the richer formats, so a drop that offers both HTML and text is saved
    // as HTML.
    if (item.data && item.data->hasText())
        return logged(saveText(item.data->text(), tempDir, saveError), QStringLiteral("Saved string: "));
    // Raw bytes are the last resort and are saved with the .dat extension.
    if (offers(item, QStringLiteral("application/octet-stream")))
        return logged(saveData(item.data->data(QStringLiteral("application/octet-stream")), tempDir,
                               QStringLiteral("dat"), saveError),
                      QStringLiteral("Saved file contents: "));
    // Reached when nothing matched, including a split entry that did not parse as a URL.
    qCInfo(lcHost).noquote() << "Unhandled pasteboard item type";
    return std::nullopt;
}

} // namespace

QString newTempFilePath(const QString &tempDir, const QString &extension)
{
    // A random UUID in upper case, without braces, makes clashes between new file names unlikely.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QDir(tempDir).filePath(QLatin1String(tempFilePrefix) + uuid + u'.' + extension);
}

QStringList extractDroppedItems(const QMimeData &data, const QString &tempDir, QStringList *refused,
                                QString *saveError)
{
    QStringList strings;
    for (const DroppedItem &item : droppedItems(data)) {
        // Items that give nothing are left out, so the result can be shorter than the number of
        // items, or empty.
        if (const std::optional<QString> string = extractOne(item, tempDir, refused, saveError))
            strings.append(*string);
    }
    return strings;
}

QString unsavedDataMessage(const QString &tempDir, const QString &error)
{
    return QStringLiteral("What was dropped could not be kept, because it could not be saved in the temporary folder "
                          "%1 (%2). Make room there or make the folder writable, then drop it again.")
        .arg(QDir::toNativeSeparators(tempDir), error);
}

QString refusedNamesMessage(const QStringList &names)
{
    QStringList quoted;
    // Each name is wrapped in curly quotes, and the names are joined with commas. A single name
    // gets the singular wording.
    for (const QString &name : names)
        quoted << QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
    const QString list = quoted.join(QStringLiteral(", "));
    if (names.size() == 1)
        return QStringLiteral("The name of %1 is not valid UTF-8 text, so it cannot be handed to other programs "
                              "unchanged and was not pinned. Rename the file and drop it again.")
            .arg(list);
    // Two or more names get the plural wording.
    return QStringLiteral("The names of %1 are not valid UTF-8 text, so they cannot be handed to other programs "
                          "unchanged and were not pinned. Rename the files and drop them again.")
        .arg(list);
}
