/*
 * Tests the engine's value codec from the outside, through encodeValue and decodeValue, the
 * method-call pair and the result pair. A round trip must give back an equal value with the same
 * double bits, and re-encoding must give the same bytes. Layout rows fix the exact bytes of each
 * kind, each size prefix, the double padding and each envelope. Other rows check that Qt's
 * alternative types come back as their kind's canonical type, that values with no wire form are
 * refused at encoding, and that malformed, too-deep, trailing or truncated input always throws
 * CodecError. Table rows name a decoder as an int, which decodeWith maps to one of the three
 * decoders.
 */
#include "engine/codec.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace engine;

namespace {

// Lets wire rows be written as numbers. Each value is cut to its low 8 bits through quint8, so
// 0xff and -1 both give the byte ff.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(quint8(v)));
    return out;
}

// `count` lists, each holding the next, around a null.
QByteArray nestedLists(int count)
{
    // The explicit length 2 and the separate one-byte array keep NUL bytes that a plain C-string
    // literal would stop at. For example, count 2 gives the five bytes 0c 01 0c 01 00.
    return QByteArray("\x0c\x01", 2).repeated(count) + QByteArray(1, '\0');
}

// Wraps the string in depth single-entry lists: depth 0 is the bare string and depth 2 is
// [["core"]]. The tests use it both under the encoder's nesting limit (200) and over it (1000).
Value nestedValue(int depth)
{
    Value v = QStringLiteral("core");
    for (int i = 0; i < depth; ++i)
        v = ValueList {v};
    return v;
}

// Every double is compared by its bits too: equality would let -0.0 pass for 0.0 and lose a NaN's payload.
void compareDoublesBitwise(const Value &expected, const Value &actual)
{
    // Only the expected value's kind steers the walk, and the actual value is read through the
    // same accessor. A failed QVERIFY2 records the failure and returns from this helper only, so
    // the caller goes on.
    switch (kindOf(expected)) {
    case Kind::Double: {
        const double a = expected.toDouble(), b = actual.toDouble();
        QVERIFY2(std::memcmp(&a, &b, sizeof a) == 0, qPrintable(describe(actual)));
        return;
    }
    case Kind::List: {
        const ValueList a = expected.toList(), b = actual.toList();
        // Lists are walked only as far as the shorter one; a length mismatch is left to sameValue,
        // which the callers check first.
        for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
            compareDoublesBitwise(a[i], b[i]);
        return;
    }
    case Kind::Map: {
        const ValueMap a = expected.toMap(), b = actual.toMap();
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            compareDoublesBitwise(it.value(), b.value(it.key()));
        return;
    }
    // Other kinds hold no doubles to compare.
    default:
        return;
    }
}

// A message that uses every kind, nested, with doubles at unaligned offsets.
Value richValue()
{
    // Besides nesting, it carries the int64 minimum, a quiet NaN, a non-ASCII string, bytes with
    // NUL and ff, and a null map value. It is also the base of several truncation rows.
    return ValueList {QStringLiteral("setFrame"), ValueList {1.5, -2.25, qint64(316), qint64(468), true},
        ValueMap {{QStringLiteral("command"), QStringLiteral("ffmpeg")},
            {QStringLiteral("arguments"), ValueList {QStringLiteral("-i"), QStringLiteral("in é.mov")}},
            {QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3)}, {QStringLiteral("none"), Value()},
            {QStringLiteral("big"), std::numeric_limits<qint64>::min()}},
        false, std::numeric_limits<double>::quiet_NaN()};
}

// Table rows store this as int, and decodeWith casts it back.
enum Decoder { DecodeValue, DecodeMethodCall, DecodeResult };

// The decoded result is discarded, because callers only care whether the call throws CodecError.
void decodeWith(int decoder, const QByteArray &bytes)
{
    switch (Decoder(decoder)) {
    case DecodeValue:
        codec::decodeValue(bytes);
        return;
    case DecodeMethodCall:
        codec::decodeMethodCall(bytes);
        return;
    case DecodeResult:
        codec::decodeResult(bytes);
        return;
    }
}

} // namespace

class TestCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows sit on the edges where the encoding changes form. The double rows cover NaN, both
    // infinities, both zeros and denormals, which the bitwise check tells apart.
    void roundTrip_data()
    {
        QTest::addColumn<Value>("value");
        constexpr auto i64 = std::numeric_limits<qint64>();
        constexpr auto i32 = std::numeric_limits<qint32>();
        constexpr auto dbl = std::numeric_limits<double>();

        QTest::newRow("null") << Value();
        QTest::newRow("true") << Value(true);
        QTest::newRow("false") << Value(false);
        QTest::newRow("zero") << Value(qint64(0));
        QTest::newRow("minus one") << Value(qint64(-1));
        QTest::newRow("int32 max") << Value(qint64(i32.max()));
        QTest::newRow("int32 min") << Value(qint64(i32.min()));
        // One past each int32 limit no longer fits the four-byte integer form, so these rows cross
        // into the eight-byte form, as wireLayout's 0x80000000 row shows.
        QTest::newRow("int32 max + 1") << Value(qint64(i32.max()) + 1);
        QTest::newRow("int32 min - 1") << Value(qint64(i32.min()) - 1);
        QTest::newRow("int64 max") << Value(i64.max());
        QTest::newRow("int64 min") << Value(i64.min());
        QTest::newRow("0.0") << Value(0.0);
        QTest::newRow("-0.0") << Value(-0.0);
        QTest::newRow("1.5") << Value(1.5);
        QTest::newRow("NaN") << Value(dbl.quiet_NaN());
        QTest::newRow("+inf") << Value(dbl.infinity());
        QTest::newRow("-inf") << Value(-dbl.infinity());
        QTest::newRow("smallest denormal") << Value(dbl.denorm_min());
        QTest::newRow("negative denormal") << Value(-dbl.denorm_min() * 12345);
        QTest::newRow("smallest normal") << Value(dbl.min());
        QTest::newRow("largest") << Value(dbl.max());
        QTest::newRow("lowest") << Value(dbl.lowest());
        QTest::newRow("empty string") << Value(QString(""));
        QTest::newRow("ascii") << Value(QStringLiteral("/home/user/Pictures/shot.png"));
        QTest::newRow("accents") << Value(QStringLiteral("Résumé – naïve façade"));
        QTest::newRow("emoji") << Value(QStringLiteral("📌 pinned 🗂️👩‍💻"));
        QTest::newRow("NUL inside") << Value(QString::fromUtf8("a\0b\0", 4));
        // 253 and 254 straddle the one-byte size prefix; 65535 and 65536 straddle the two-byte
        // one.
        QTest::newRow("string 253") << Value(QString(253, u'x'));
        QTest::newRow("string 254") << Value(QString(254, u'x'));
        QTest::newRow("string 65535") << Value(QString(65535, u'x'));
        QTest::newRow("string 65536") << Value(QString(65536, u'x'));
        // 127 two-byte characters make 254 UTF-8 bytes, so this row reaches the longer prefix only
        // if sizes count encoded bytes rather than the 127 characters.
        QTest::newRow("2-byte chars, 254 bytes") << Value(QString(127, u'é'));
        QTest::newRow("empty bytes") << Value(QByteArray(""));
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QTest::newRow("every byte") << Value(all);
        QTest::newRow("bytes 253") << Value(QByteArray(253, '\xab'));
        QTest::newRow("bytes 254") << Value(QByteArray(254, '\xab'));
        QTest::newRow("bytes 65535") << Value(QByteArray(65535, '\0'));
        QTest::newRow("bytes 65536") << Value(QByteArray(65536, '\xff'));
        // 256 bytes repeated 12288 times is 3,145,728 bytes. That is past 65535, so the size takes
        // the four-byte form.
        QTest::newRow("bytes 3 MB") << Value(all.repeated(3 * 4096));
        QTest::newRow("empty list") << Value(ValueList());
        QTest::newRow("empty map") << Value(ValueMap());
        // 300 entries exceed 253, so the list's entry count also needs the longer prefix.
        QTest::newRow("list of 300") << Value(ValueList(300, Value(2.5)));
        QTest::newRow("rich nested") << richValue();
        QTest::newRow("map of maps") << Value(
            ValueMap {{QString(""), ValueMap {{QStringLiteral("ü"), ValueList {Value(), -0.0}}}},
                {QStringLiteral("🔑"), QByteArray("k")}});
        // 200 levels is within the depth the encoder accepts; 1000, in
        // unencodableValuesAreRefused, is not.
        QTest::newRow("nested 200 deep") << nestedValue(200);
    }
    void roundTrip()
    {
        QFETCH(Value, value);
        const QByteArray bytes = codec::encodeValue(value);
        const Value decoded = codec::decodeValue(bytes);
        // The description is cut to 200 characters so that a failing multi-megabyte row still
        // prints a readable line.
        QVERIFY2(sameValue(value, decoded), qPrintable(describe(decoded).left(200)));
        // sameValue alone would accept -0.0 for 0.0, so the bits are checked as well.
        compareDoublesBitwise(value, decoded);
        // Decoding gives the canonical form, so encoding it again gives the same bytes.
        QCOMPARE(codec::encodeValue(decoded), bytes);
    }

    // The exact layout, so that both sides and any other implementation of the encoding agree.
    void wireLayout_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("null") << Value() << bytesOf({0});
        QTest::newRow("true") << Value(true) << bytesOf({1});
        QTest::newRow("false") << Value(false) << bytesOf({2});
        // Integers follow the type byte in little-endian two's complement: -2 is fe ff ff ff.
        QTest::newRow("int32") << Value(qint64(-2)) << bytesOf({3, 0xfe, 0xff, 0xff, 0xff});
        QTest::newRow("int32 max") << Value(qint64(0x7fffffff)) << bytesOf({3, 0xff, 0xff, 0xff, 0x7f});
        // 0x80000000 is one past the int32 maximum, so it takes the eight-byte form even though it
        // fits in 32 unsigned bits.
        QTest::newRow("int64 past int32") << Value(qint64(0x80000000)) << bytesOf({4, 0, 0, 0, 0x80, 0, 0, 0, 0});
        // The double's eight bytes start at offset 8, the next multiple of 8 after its type byte
        // at offset 0, so seven zero bytes pad offsets 1 to 7. The closing f0 3f ends the
        // little-endian IEEE 754 form of 1.0.
        QTest::newRow("double aligned after its type byte")
            << Value(1.0) << bytesOf({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f});
        // The list's type and count take offsets 0 and 1 and the double's type byte offset 2, so
        // five zero bytes pad to offset 8. Alignment counts from the start of the buffer, not from
        // the start of the value.
        QTest::newRow("double in a list")
            << Value(ValueList {1.0}) << bytesOf({12, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f});
        // A string's size counts UTF-8 bytes: é is the two bytes c3 a9.
        QTest::newRow("string") << Value(QStringLiteral("é")) << bytesOf({7, 2, 0xc3, 0xa9});
        QTest::newRow("bytes") << Value(QByteArray("ab")) << bytesOf({8, 2, 'a', 'b'});
        // A map carries its entry count, then each key as a full string value, type byte included,
        // followed by that key's value.
        QTest::newRow("map") << Value(ValueMap {{QStringLiteral("k"), Value()}}) << bytesOf({13, 1, 7, 1, 'k', 0});
        QTest::newRow("size 253") << Value(QByteArray(253, 'z')) << bytesOf({8, 253}) + QByteArray(253, 'z');
        // 254 can no longer be a one-byte size, so the byte 254 announces a two-byte little-endian
        // size, here fe 00.
        QTest::newRow("size 254") << Value(QByteArray(254, 'z')) << bytesOf({8, 254, 254, 0}) + QByteArray(254, 'z');
        QTest::newRow("size 65535") << Value(QByteArray(65535, 'z'))
                                    << bytesOf({8, 254, 0xff, 0xff}) + QByteArray(65535, 'z');
        // 65536 overflows two bytes, so the byte 255 announces a four-byte size, 00 00 01 00.
        QTest::newRow("size 65536") << Value(QByteArray(65536, 'z'))
                                    << bytesOf({8, 255, 0, 0, 1, 0}) + QByteArray(65536, 'z');
    }
    void wireLayout()
    {
        QFETCH(Value, value);
        QFETCH(QByteArray, expected);
        // Comparing spaced hex strings makes a failure print both byte dumps in readable form.
        QCOMPARE(codec::encodeValue(value).toHex(' '), expected.toHex(' '));
        // The expected bytes must also decode back to the value, so each layout is checked in both
        // directions.
        QVERIFY(sameValue(codec::decodeValue(expected), value));
    }

    // Qt hands out several integer, float and list types; each is carried as its kind's canonical type.
    void otherQtTypesDecodeToCanonicalKinds_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<int>("decodedType");
        // The column holds the metatype the decoder must produce. sameValue must still count the
        // decoded value equal to the original across the type change.
        QTest::newRow("int") << Value(int(-7)) << int(QMetaType::LongLong);
        // 4000000000 does not fit an int but does fit qint64, so the value is widened, not
        // wrapped.
        QTest::newRow("uint") << Value(uint(4000000000u)) << int(QMetaType::LongLong);
        // 2^62 is below the int64 maximum, so this quint64 can be carried. The one above the
        // maximum is refused in unencodableValuesAreRefused.
        QTest::newRow("quint64 in range") << Value(quint64(1) << 62) << int(QMetaType::LongLong);
        QTest::newRow("float") << Value(0.5f) << int(QMetaType::Double);
        QTest::newRow("string list") << Value(QStringList {QStringLiteral("a")}) << int(QMetaType::QVariantList);
        // A nullptr variant comes back as an invalid Value, the null kind.
        QTest::newRow("nullptr") << Value::fromValue(nullptr) << int(QMetaType::UnknownType);
    }
    void otherQtTypesDecodeToCanonicalKinds()
    {
        QFETCH(Value, value);
        QFETCH(int, decodedType);
        const Value decoded = codec::decodeValue(codec::encodeValue(value));
        QCOMPARE(decoded.typeId(), decodedType);
        QVERIFY(sameValue(decoded, value));
    }

    void unencodableValuesAreRefused_data()
    {
        QTest::addColumn<Value>("value");
        QTest::newRow("point") << Value(QPoint(1, 2));
        // The refusal reaches into containers: one point inside a map makes the whole encoding
        // fail.
        QTest::newRow("point inside a map") << Value(ValueMap {{QStringLiteral("p"), QPointF(1, 2)}});
        // Would come out as -1: the wire carries signed integers only.
        QTest::newRow("quint64 above int64 max") << Value(std::numeric_limits<quint64>::max());
        // 1000 levels is past the nesting limit that nestedValue(200) stays under.
        QTest::newRow("nested too deep") << nestedValue(1000);
    }
    void unencodableValuesAreRefused()
    {
        QFETCH(Value, value);
        QVERIFY_THROWS_EXCEPTION(CodecError, codec::encodeValue(value));
        // The same value must also be refused when it arrives as a method call's argument.
        QVERIFY_THROWS_EXCEPTION(CodecError, codec::encodeMethodCall({QStringLiteral("m"), value}));
    }

    void methodCallRoundTrip_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Value>("arguments");
        // A null argument is still written as a value; methodCallLayout shows its byte.
        QTest::newRow("no argument") << QStringLiteral("center") << Value();
        QTest::newRow("frame") << QStringLiteral("setFrame") << Value(ValueList {10.5, 20.0, 316.0, 240.0, true});
        QTest::newRow("map") << QStringLiteral("startProcess")
                             << Value(ValueMap {{QStringLiteral("command"), QStringLiteral("magick")},
                                    {QStringLiteral("arguments"), ValueList {QStringLiteral("a b")}}});
        QTest::newRow("bytes") << QStringLiteral("setTrayIcon") << Value(QByteArray("\x89PNG\r\n", 6));
        // A non-ASCII name and a -0.0 argument must come back unchanged, and the bitwise check
        // tells -0.0 from 0.0.
        QTest::newRow("odd name") << QStringLiteral("ünï 📌") << Value(-0.0);
        // An empty method name is accepted and round-trips.
        QTest::newRow("empty name") << QString("") << Value(qint64(16));
    }
    void methodCallRoundTrip()
    {
        QFETCH(QString, method);
        QFETCH(Value, arguments);
        const QByteArray bytes = codec::encodeMethodCall({method, arguments});
        const MethodCall call = codec::decodeMethodCall(bytes);
        QCOMPARE(call.method, method);
        QVERIFY(sameValue(call.arguments, arguments));
        compareDoublesBitwise(arguments, call.arguments);
    }
    void methodCallLayout()
    {
        // A call is the name as a string value followed directly by the argument value, with no
        // wrapper. For "m" with 1.0, the name fills offsets 0 to 2 and the double's type byte
        // offset 3, so four zeros pad to offset 8.
        QCOMPARE(codec::encodeMethodCall({QStringLiteral("center"), Value()}),
            bytesOf({7, 6, 'c', 'e', 'n', 't', 'e', 'r', 0}));
        // Doubles align to the start of the whole message, not of the argument.
        QCOMPARE(codec::encodeMethodCall({QStringLiteral("m"), 1.0}).toHex(' '),
            bytesOf({7, 1, 'm', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}).toHex(' '));
    }

    void envelopes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Value>("value");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Value>("details");
        // Kinds go into the table as int, like decoders, and are compared as int after decoding.
        const int success = int(MethodResult::Kind::Success), error = int(MethodResult::Kind::Error);
        // Fields a kind does not use are left null, and the round trip must give them back null: a
        // success has no error code and an error has no value.
        QTest::newRow("success null") << success << Value() << QString() << QString() << Value();
        QTest::newRow("success list") << success << Value(ValueList {123.5, 456.0}) << QString() << QString()
                                      << Value();
        QTest::newRow("success string") << success << Value(QStringLiteral("1.2.3")) << QString() << QString()
                                        << Value();
        QTest::newRow("error") << error << Value() << QStringLiteral("INVALID_ARGUMENT")
                               << QStringLiteral("Frame must be an array of 5 numbers") << Value();
        QTest::newRow("error with details")
            << error << Value() << QStringLiteral("SHARE_ERROR") << QStringLiteral("Unable to show share picker")
            << Value(ValueMap {{QStringLiteral("n"), 1.5}});
        // An error whose message is null must round-trip too.
        QTest::newRow("error without message") << error << Value() << QStringLiteral("X") << QString() << Value();
    }
    void envelopes()
    {
        QFETCH(int, kind);
        QFETCH(Value, value);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(Value, details);
        const MethodResult sent = kind == int(MethodResult::Kind::Success)
            ? MethodResult::success(value)
            : MethodResult::error(code, message, details);
        // The result crosses the wire and back, and every field is then compared, whether or not
        // the kind uses it.
        const MethodResult got = codec::decodeResult(codec::encodeResult(sent));
        QCOMPARE(int(got.kind()), kind);
        QVERIFY(sameValue(got.value(), value));
        QCOMPARE(got.errorCode(), code);
        QCOMPARE(got.errorMessage(), message);
        QVERIFY(sameValue(got.errorDetails(), details));
    }
    void envelopeLayout()
    {
        // A success is envelope byte 0 followed by its value, here null, giving 00 00.
        QCOMPARE(codec::encodeResult(MethodResult::success()), bytesOf({0, 0}));
        // An error is envelope byte 1, then code and message as string values, then the details
        // value. With no details passed, that is a null, the final 0.
        QCOMPARE(codec::encodeResult(MethodResult::error(QStringLiteral("E"), QStringLiteral("m"))),
            bytesOf({1, 7, 1, 'E', 7, 1, 'm', 0}));
        // Not implemented is the empty reply, and only that.
        QCOMPARE(codec::encodeResult(MethodResult::notImplemented()), QByteArray());
        // Zero bytes decode as not implemented, while a lone 0 byte is refused; the malformed rows
        // check that.
        QVERIFY(codec::decodeResult(QByteArray()).isNotImplemented());
    }

    void malformedInput_data()
    {
        QTest::addColumn<int>("decoder");
        QTest::addColumn<QByteArray>("bytes");
        // Every row must make its decoder throw CodecError rather than return a partial value.
        QTest::newRow("value: empty") << int(DecodeValue) << QByteArray();
        // These are type bytes that no kind in wireLayout uses, including gaps between the known
        // ones and the top of the byte range.
        for (int type : {5, 9, 10, 11, 14, 15, 100, 255})
            QTest::addRow("value: unknown type %d", type) << int(DecodeValue) << bytesOf({type});
        // The bad type comes only after the list's first entry has decoded, so an error deep
        // inside a container must still surface.
        QTest::newRow("value: unknown type inside a list") << int(DecodeValue) << bytesOf({12, 2, 0, 42});
        QTest::newRow("value: int32 short") << int(DecodeValue) << bytesOf({3, 1, 2, 3});
        QTest::newRow("value: int64 short") << int(DecodeValue) << bytesOf({4, 1, 2, 3, 4, 5, 6, 7});
        // Padding alone, with none of the eight payload bytes present.
        QTest::newRow("value: double padding only") << int(DecodeValue) << bytesOf({6, 0, 0, 0, 0, 0, 0, 0});
        QTest::newRow("value: string shorter than its size") << int(DecodeValue) << bytesOf({7, 5, 'a', 'b'});
        // A 254 prefix needs two more size bytes, but only one follows.
        QTest::newRow("value: size prefix 254 cut") << int(DecodeValue) << bytesOf({7, 254, 1});
        QTest::newRow("value: size prefix 255 cut") << int(DecodeValue) << bytesOf({8, 255, 1, 0, 0});
        // The size claims far more bytes than the buffer holds.
        QTest::newRow("value: bytes claim 4 GB") << int(DecodeValue) << bytesOf({8, 255, 0xff, 0xff, 0xff, 0xff, 1});
        QTest::newRow("value: list claims 4 G entries")
            << int(DecodeValue) << bytesOf({12, 255, 0xff, 0xff, 0xff, 0xff, 0, 0, 0});
        // A two-byte count of 65535 entries is followed by only one entry's byte.
        QTest::newRow("value: list claims 65535 entries") << int(DecodeValue) << bytesOf({12, 254, 0xff, 0xff, 0});
        QTest::newRow("value: map claims 4 G entries")
            << int(DecodeValue) << bytesOf({13, 255, 0xff, 0xff, 0xff, 0xff, 7, 0, 0});
        // Map keys must be strings: an integer, a null or bytes as a key all fail, even when a
        // valid value follows.
        QTest::newRow("value: map key is an int") << int(DecodeValue) << bytesOf({13, 1, 3, 1, 0, 0, 0, 0});
        QTest::newRow("value: map key is null") << int(DecodeValue) << bytesOf({13, 1, 0, 0});
        QTest::newRow("value: map key is bytes") << int(DecodeValue) << bytesOf({13, 1, 8, 1, 'k', 0});
        QTest::newRow("value: map value missing") << int(DecodeValue) << bytesOf({13, 1, 7, 1, 'k'});
        // A value must use the whole buffer; any byte after it is refused, after a scalar or a
        // container alike.
        QTest::newRow("value: trailing byte") << int(DecodeValue) << bytesOf({0, 0});
        QTest::newRow("value: trailing after list") << int(DecodeValue) << bytesOf({12, 1, 1, 2});
        // Both depths exceed the limit, and 100000 levels must be refused by the same depth check.
        QTest::newRow("value: nested 1000 deep") << int(DecodeValue) << nestedLists(1000);
        QTest::newRow("value: nested 100000 deep") << int(DecodeValue) << nestedLists(100000);
        QTest::newRow("call: empty") << int(DecodeMethodCall) << QByteArray();
        // The name must be a string value; an int or a null in its place is refused.
        QTest::newRow("call: name is an int") << int(DecodeMethodCall) << bytesOf({3, 1, 0, 0, 0, 0});
        QTest::newRow("call: name is null") << int(DecodeMethodCall) << bytesOf({0, 0});
        QTest::newRow("call: argument missing") << int(DecodeMethodCall) << bytesOf({7, 1, 'm'});
        QTest::newRow("call: trailing byte") << int(DecodeMethodCall) << bytesOf({7, 1, 'm', 0, 0});
        // The depth limit applies to a call's argument as well.
        QTest::newRow("call: argument nested too deep")
            << int(DecodeMethodCall) << bytesOf({7, 1, 'm'}) + nestedLists(1000);
        // Only envelope bytes 0 and 1 are defined; 2 is refused.
        QTest::newRow("result: unknown envelope") << int(DecodeResult) << bytesOf({2, 0});
        // A success must carry a value, even a null one, so a lone 0 is refused, unlike the empty
        // reply.
        QTest::newRow("result: success without value") << int(DecodeResult) << bytesOf({0});
        QTest::newRow("result: success trailing") << int(DecodeResult) << bytesOf({0, 0, 0});
        // Here the error code is a null, not a string.
        QTest::newRow("result: error code not a string") << int(DecodeResult) << bytesOf({1, 0, 0, 0});
        QTest::newRow("result: error message an int") << int(DecodeResult) << bytesOf({1, 7, 1, 'E', 3, 1, 0, 0, 0, 0});
        // An error needs all three parts; here the details value is missing.
        QTest::newRow("result: error details missing") << int(DecodeResult) << bytesOf({1, 7, 1, 'E', 0});
        QTest::newRow("result: error trailing") << int(DecodeResult) << bytesOf({1, 7, 1, 'E', 0, 0, 0});
    }
    void malformedInput()
    {
        QFETCH(int, decoder);
        QFETCH(QByteArray, bytes);
        // The macro also fails the row when an exception of another type escapes.
        QVERIFY_THROWS_EXCEPTION(CodecError, decodeWith(decoder, bytes));
    }

    // Every proper prefix of a valid message is refused, whatever the cut falls on.
    void everyTruncationIsRefused_data()
    {
        QTest::addColumn<int>("decoder");
        QTest::addColumn<QByteArray>("bytes");
        // Each row is a complete valid message that the test cuts at every shorter length.
        QTest::newRow("value") << int(DecodeValue) << codec::encodeValue(richValue());
        // 300 é characters are 600 UTF-8 bytes, so the size uses the 254 flag and two more bytes,
        // and some cuts fall inside that prefix.
        QTest::newRow("long string value") << int(DecodeValue) << codec::encodeValue(QString(300, u'é'));
        QTest::newRow("method call") << int(DecodeMethodCall)
                                     << codec::encodeMethodCall({QStringLiteral("startProcess"), richValue()});
        QTest::newRow("success") << int(DecodeResult) << codec::encodeResult(MethodResult::success(richValue()));
        QTest::newRow("error") << int(DecodeResult)
                               << codec::encodeResult(MethodResult::error(QStringLiteral("INVALID_ARGUMENT"),
                                      QStringLiteral("Path must be a string"), richValue()));
    }
    void everyTruncationIsRefused()
    {
        QFETCH(int, decoder);
        QFETCH(QByteArray, bytes);
        // The full message must decode first; if it threw, the uncaught exception would fail the
        // row before any cut is tried.
        decodeWith(decoder, bytes);
        // The empty reply is a valid result (not implemented), so results are cut from length 1.
        const qsizetype shortest = decoder == DecodeResult ? 1 : 0;
        // Lengths run up to one less than the full size, so every proper prefix is tried.
        for (qsizetype length = shortest; length < bytes.size(); ++length) {
            bool refused = false;
            try {
                decodeWith(decoder, bytes.left(length));
            } catch (const CodecError &) {
                refused = true;
            }
            // The message names the cut and the full length, pointing at where a decoder stopped
            // too early.
            QVERIFY2(refused, qPrintable(QStringLiteral("accepted a cut at %1 of %2").arg(length).arg(bytes.size())));
        }
    }

    // Invalid UTF-8 is not refused; it decodes with replacement characters, as the platform's decoder does.
    void invalidUtf8DecodesWithReplacement()
    {
        // The byte 0xff cannot occur in UTF-8, so the middle byte becomes U+FFFD while a and b
        // survive, and nothing is thrown.
        const Value v = codec::decodeValue(bytesOf({7, 3, 'a', 0xff, 'b'}));
        QCOMPARE(v.toString(), QStringLiteral("a\uFFFDb"));
    }
};

// Runs the class under a non-GUI application object, since the codec needs no widgets.
QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"
