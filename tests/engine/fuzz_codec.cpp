// Feeds the decoder what the other side of a channel could send by mistake: random bytes, mutated valid messages
// and every truncation. It must refuse them with CodecError and nothing else; anything it accepts must encode
// again to something that decodes to the same value. Deterministic: fixed seed, fixed number of rounds, unless
// told otherwise:  engine_fuzz_codec [--rounds N] [--seed S]  (N mutated messages, half as many random ones).
// Built with AddressSanitizer and UBSan, so a read past the end or undefined arithmetic stops it too.
#include "engine/codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace engine;

namespace {

constexpr std::uint64_t defaultSeed = 0x0d50'4e57'dead'beefULL;
constexpr int defaultMutationRounds = 60000;
constexpr qsizetype longestTruncated = 2048;

enum Decoder { DecodeValue, DecodeMethodCall, DecodeResult };
constexpr const char *decoderNames[] = {"decodeValue", "decodeMethodCall", "decodeResult"};

int failures = 0;
int accepted = 0;
int refused = 0;

void fail(int decoder, const QByteArray &bytes, const std::string &what)
{
    if (++failures <= 10) {
        std::fprintf(
            stderr, "FAIL %s(%s): %s\n", decoderNames[decoder], bytes.left(64).toHex(' ').constData(), what.c_str());
    }
}

// Whatever a decoder accepts is a value it can also send back.
void checkReencodes(int decoder, const QByteArray &bytes, const Value &decoded)
{
    const Value again = codec::decodeValue(codec::encodeValue(decoded));
    if (!sameValue(decoded, again))
        fail(decoder, bytes, "decoded value does not survive encoding again: " + describe(decoded).toStdString());
}

void feed(int decoder, const QByteArray &bytes)
{
    try {
        switch (Decoder(decoder)) {
        case DecodeValue:
            checkReencodes(decoder, bytes, codec::decodeValue(bytes));
            break;
        case DecodeMethodCall: {
            const MethodCall call = codec::decodeMethodCall(bytes);
            checkReencodes(decoder, bytes, call.arguments);
            break;
        }
        case DecodeResult: {
            const MethodResult result = codec::decodeResult(bytes);
            if (!(bytes.isEmpty() == result.isNotImplemented()))
                fail(decoder, bytes, "not-implemented must be the empty reply and only that");
            checkReencodes(decoder, bytes, result.isSuccess() ? result.value() : result.errorDetails());
            break;
        }
        }
        ++accepted;
    } catch (const CodecError &) {
        // Refused: what the decoder must do with bytes that are not a message.
        ++refused;
    } catch (const std::exception &error) {
        fail(decoder, bytes, std::string("threw something other than CodecError: ") + error.what());
    } catch (...) {
        fail(decoder, bytes, "threw a non-standard exception");
    }
}

void feedAll(const QByteArray &bytes)
{
    for (int decoder = 0; decoder < 3; ++decoder)
        feed(decoder, bytes);
}

QList<QByteArray> validMessages()
{
    const ValueMap process {{QStringLiteral("command"), QStringLiteral("ffmpeg")},
        {QStringLiteral("arguments"), ValueList {QStringLiteral("-i"), QStringLiteral("a 📌.mov")}},
        {QStringLiteral("exitCode"), qint64(-1)}, {QStringLiteral("ratio"), 0.25}};
    const ValueList nested {ValueList {ValueList {1.5, Value()}},
        ValueMap {{QStringLiteral("k"), QByteArray(300, 'b')}}, std::numeric_limits<qint64>::min(),
        std::numeric_limits<double>::quiet_NaN()};
    const QList<Value> values {Value(), true, qint64(7), qint64(1) << 40, -0.0, QStringLiteral("drop"),
        QString(260, u'é'), QByteArray(70000, 'x'), process, nested};
    QList<QByteArray> out;
    for (const Value &v : values) {
        out << codec::encodeValue(v);
        out << codec::encodeMethodCall({QStringLiteral("dragPerform"), v});
        out << codec::encodeResult(MethodResult::success(v));
        out << codec::encodeResult(MethodResult::error(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("bad"), v));
    }
    return out;
}

class Fuzzer
{
public:
    explicit Fuzzer(std::uint64_t s) : _random(s) { }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_random); }

    QByteArray randomBytes(int maxLength)
    {
        QByteArray out(below(maxLength + 1), Qt::Uninitialized);
        // Type bytes and size markers are over-represented so the decoder gets past its first byte often.
        static const quint8 interesting[] = {0, 1, 2, 3, 4, 6, 7, 8, 12, 13, 253, 254, 255};
        for (char &c : out)
            c = char(below(3) == 0 ? interesting[below(sizeof interesting)] : below(256));
        return out;
    }

    QByteArray mutate(QByteArray bytes)
    {
        const int edits = 1 + below(4);
        for (int i = 0; i < edits; ++i) {
            const int pos = bytes.isEmpty() ? 0 : below(int(bytes.size()));
            switch (below(7)) {
            case 0: // flip a bit
                if (!bytes.isEmpty())
                    bytes[pos] = char(bytes[pos] ^ (1 << below(8)));
                break;
            case 1: // overwrite with a boundary byte
                if (!bytes.isEmpty())
                    bytes[pos] = char(QList<int> {0, 0x7f, 0x80, 0xfd, 0xfe, 0xff}[below(6)]);
                break;
            case 2: // insert a random byte
                bytes.insert(pos, char(below(256)));
                break;
            case 3: // delete a run
                bytes.remove(pos, 1 + below(8));
                break;
            case 4: // duplicate a run
                bytes.insert(pos, bytes.mid(pos, 1 + below(16)));
                break;
            case 5: // cut the end off
                bytes.truncate(pos);
                break;
            case 6: // a huge size where a size could be
                bytes.insert(pos, QByteArray("\xff\xff\xff\xff\x7f", 5));
                break;
            }
        }
        return bytes;
    }

private:
    std::mt19937_64 _random;
};

} // namespace

int main(int argc, char *argv[])
{
    std::uint64_t seed = defaultSeed;
    int mutationRounds = defaultMutationRounds;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            mutationRounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = std::strtoull(argv[i + 1], nullptr, 0);
    }
    const int randomRounds = mutationRounds / 2;
    const QList<QByteArray> corpus = validMessages();

    for (const QByteArray &message : corpus) {
        for (qsizetype length = 0; length <= message.size() && length <= longestTruncated; ++length)
            feedAll(message.left(length));
    }

    Fuzzer fuzzer(seed);
    for (int round = 0; round < randomRounds; ++round)
        feedAll(fuzzer.randomBytes(48));
    for (int round = 0; round < mutationRounds; ++round) {
        const QByteArray &base = corpus[fuzzer.below(int(corpus.size()))];
        // Long messages are mutated near their start, where the structure is; the rest is payload.
        feedAll(fuzzer.mutate(base.size() > 2048 ? base.left(2048) : base));
    }
    // Nesting right around and far beyond the decoder's limit, broken at the bottom or not.
    for (int depth : {200, 255, 256, 257, 258, 5000}) {
        const QByteArray lists = QByteArray("\x0c\x01", 2).repeated(depth);
        const QByteArray maps = QByteArray("\x0d\x01\x07\x01k", 5).repeated(depth);
        for (const QByteArray &bottom : {QByteArray(1, '\0'), QByteArray(), QByteArray(1, '\x63')}) {
            feedAll(lists + bottom);
            feedAll(maps + bottom);
        }
    }

    if (failures > 0) {
        std::fprintf(stderr, "%d failures (seed 0x%llx)\n", failures, static_cast<unsigned long long>(seed));
        return 1;
    }
    // Both outcomes must be common, or the loop is not reaching past the first bytes.
    std::printf("codec fuzz: %d accepted, %d refused, no failures\n", accepted, refused);
    return 0;
}
