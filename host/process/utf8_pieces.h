#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Turns the pieces one pipe yields into text. A piece that ends inside a multi-byte character keeps those bytes
// for the next piece, so a character split across two reads is sent whole with the second.
class Utf8Pieces
{
public:
    // The text of `bytes` and any bytes carried over, up to the last complete character; none when that text is
    // not valid UTF-8 (those bytes are dropped, the carried tail is kept).
    std::optional<QString> feed(const QByteArray &bytes);

    // Bytes of an unfinished character waiting for the next piece.
    qsizetype carried() const { return _carry.size(); }

    // All of `bytes` as text, or the empty string when they are not valid UTF-8 (an unfinished character at the
    // end counts as invalid). A byte order mark is kept as a character.
    static QString decodeWhole(const QByteArray &bytes);

private:
    QByteArray _carry;
};
