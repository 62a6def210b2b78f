// Pipe pieces to text: characters split between reads, invalid bytes, the whole collected text.

#include "host/process/utf8_pieces.h"

#include <QTest>

class TestUtf8Pieces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pieces_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QStringList>("events"); // "<none>" where a piece sends nothing
        QTest::addColumn<QString>("whole");

        const QString none = QStringLiteral("<none>");
        QTest::newRow("ascii") << QList<QByteArray>{"ab", "c\r"} << QStringList{"ab", "c\r"} << QStringLiteral("abc\r");
        QTest::newRow("two-byte split") << QList<QByteArray>{"a\xC3", "\xA9z"} << QStringList{"a", "éz"}
                                        << QStringLiteral("aéz");
        QTest::newRow("three-byte split twice") << QList<QByteArray>{"\xE2", "\x82", "\xAC"}
                                                << QStringList{"", "", "€"} << QStringLiteral("€");
        QTest::newRow("four-byte split") << QList<QByteArray>{"x\xF0\x9F", "\x98\x80"} << QStringList{"x", "😀"}
                                         << QStringLiteral("x😀");
        // A bad byte yields no piece, yet the next read decodes normally. The whole text of the
        // same bytes comes out empty.
        QTest::newRow("invalid byte") << QList<QByteArray>{"ok", "\xFF", "go"} << QStringList{"ok", none, "go"}
                                      << QString();
        QTest::newRow("stray continuation") << QList<QByteArray>{"\x80" "a"} << QStringList{none} << QString();
        // The text before the unfinished sequence is emitted. The held tail makes the whole text
        // empty.
        QTest::newRow("unfinished at the end") << QList<QByteArray>{"a\xE2\x82"} << QStringList{"a"} << QString();
        const QString bom = QString(QChar(0xFEFF)) + QStringLiteral("hi");
        // The byte order mark is decoded as U+FEFF and kept, both in the piece and in the whole
        // text.
        QTest::newRow("byte order mark kept") << QList<QByteArray>{"\xEF\xBB\xBFhi"} << QStringList{bom} << bom;
    }
    void pieces()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QStringList, events);
        QFETCH(QString, whole);

        Utf8Pieces decoder;
        QByteArray collected;
        for (qsizetype i = 0; i < reads.size(); ++i) {
            collected += reads[i];
            const std::optional<QString> piece = decoder.feed(reads[i]);
            QCOMPARE(piece.value_or(QStringLiteral("<none>")), events[i]);
        }
        // After the last read at most three bytes are held, one fewer than the longest UTF-8
        // sequence.
        QVERIFY(decoder.carried() <= 3);
        QCOMPARE(Utf8Pieces::decodeWhole(collected), whole);
    }
};

QTEST_MAIN(TestUtf8Pieces)
#include "test_utf8_pieces.moc"
