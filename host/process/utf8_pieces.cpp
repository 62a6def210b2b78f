#include "host/process/utf8_pieces.h"

#include <QStringDecoder>

namespace {

// Where the unfinished character at the end of `bytes` starts, or its size when the last character is complete.
qsizetype completeLength(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype i = size - 1; i >= 0 && i >= size - 3; --i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead byte
        if (byte < 0xC0 || byte > 0xF4)
            return size; // ASCII, or a byte that starts no character: the decoder rejects it
        const qsizetype needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return size - i < needed ? i : size;
    }
    return size;
}

} // namespace

std::optional<QString> Utf8Pieces::feed(const QByteArray &bytes)
{
    QByteArray data = _carry + bytes;
    const qsizetype complete = completeLength(data);
    _carry = data.mid(complete);
    data.truncate(complete);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString Utf8Pieces::decodeWhole(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}
