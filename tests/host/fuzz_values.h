/*
 * Produces random and mutated channel values for fuzzing the channel handlers, drawing every
 * choice from one 64-bit Mersenne Twister so the same seed and the same order of calls give the
 * same values. The constructor fills a pool of strings (hostile ones built around the canary
 * path), a pool of map keys and a small PNG; scalar makers mix pool picks with freshly random
 * data. randomValue builds nested lists and maps from these, and mutate takes a well-formed value
 * and applies one to three edits through mutateOnce. addString can grow the string pool between
 * calls, which changes later picks.
 */
#pragma once

// Random channel values, and mutations of well-formed ones, for the channel handler fuzz. Deterministic for a seed.

#include "engine/value.h"

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <limits>
#include <random>

namespace fuzz {

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

class ValueFuzzer
{
public:
    // `canary`: a path that text run as a command would create; it appears in the hostile strings.
    ValueFuzzer(std::uint64_t seed, const QString &canary, const QString &existingFile) : _random(seed)
    {
        // Each shell-style wrapper below runs this touch, so a test can tell that text reached a
        // shell by the canary file appearing.
        const QString touch = QStringLiteral("touch ") + canary;
        _strings = {QString(), QStringLiteral("processing"), QStringLiteral("probe"), QStringLiteral("OK"),
                    QStringLiteral("Cancel"), QStringLiteral("critical"), QStringLiteral("informational"),
                    QStringLiteral("showMenuBarIcon"), QStringLiteral("launchAtLogin"), QStringLiteral("theme"),
                    QStringLiteral("ffmpegPath"), QStringLiteral("ffmpeg"), QStringLiteral("/"),
                    QStringLiteral("/nonexistent/file.png"), existingFile, QStringLiteral("http://127.0.0.1:9/x"),
                    QStringLiteral("https://"), QString::fromUtf8("a\0b", 3), QStringLiteral("é📌 \t\n"),
                    QString(20000, u'x'), QStringLiteral("../../../../etc/passwd"), QStringLiteral("~"),
                    QStringLiteral("-rf"), QStringLiteral("%s%n%d"), QStringLiteral("$(") + touch + u')',
                    QChar(u'`') + touch + QChar(u'`'), QStringLiteral("'; ") + touch + QStringLiteral("; '"),
                    QStringLiteral("\"; ") + touch + QStringLiteral("; \""), QStringLiteral("| ") + touch,
                    QChar(u'\n') + touch + QChar(u'\n'), QStringLiteral("dark"), QStringLiteral("light"), QString(QChar(0xd800))};
        // The empty key is included so maps can carry a key of length zero.
        _keys = {QStringLiteral("command"), QStringLiteral("arguments"), QStringLiteral("kind"), QStringLiteral("stdin"),
                 QStringLiteral("title"), QStringLiteral("message"), QStringLiteral("style"), QStringLiteral("buttons"),
                 QStringLiteral("key"), QStringLiteral("value"), QStringLiteral("items"), QStringLiteral("x"),
                 QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height"),
                 QStringLiteral("selectedIndex"), QStringLiteral("dropdownId"), QStringLiteral("enabled"),
                 QStringLiteral("remove"), QStringLiteral("pullsDown"), QStringLiteral("tooltipId"),
                 QStringLiteral("text"), QStringLiteral("id"), QStringLiteral("index"), QString()};
        // A 3×2 red image encoded as PNG into _png; three of the four cases of bytes() start from
        // it.
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QBuffer buffer(&_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }

    // Uniform in 0..n-1; n must be at least 1, since below(0) would make an empty range.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_random); }
    bool chance(int oneIn) { return below(oneIn) == 0; }
    // The list must not be empty, and the returned reference points into it.
    template<typename T> const T &pick(const QList<T> &list) { return list[below(int(list.size()))]; }

    void addString(const QString &s)
    {
        // Duplicates are skipped so a repeated string does not weigh more when picked.
        if (!_strings.contains(s))
            _strings.append(s);
    }

    QString string()
    {
        // One call in four makes 0 to 11 random UTF-16 units instead of a pool pick: a third of
        // the units are ASCII 0..0x7f (NUL included), the rest any unit from 1 to 0xffff.
        if (chance(4)) {
            QString s;
            for (int i = below(12); i > 0; --i)
                s.append(QChar(char16_t(chance(3) ? below(0x80) : below(0xffff) + 1)));
            return s;
        }
        return pick(_strings);
    }

    // Four times in five a known key, otherwise any string() result, which may itself be random
    // text.
    QString key() { return chance(5) ? string() : pick(_keys); }

    qint64 integer()
    {
        // Edge values: zero, small counts, 2^20, one past the 32-bit maximum, and both 64-bit
        // limits.
        static const QList<qint64> pool{0, -1, 1, 2, 3, 16, 66, 234, 1 << 20, qint64(INT32_MAX) + 1,
                                        std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
        // A third of the time a uniform value in -5000..5000, otherwise a pool edge.
        return chance(3) ? std::uniform_int_distribution<qint64>(-5000, 5000)(_random) : pick(pool);
    }

    double real()
    {
        // Includes negative zero, the smallest subnormal, values near the double range limit, NaN
        // and both infinities.
        static const QList<double> pool{0.0, -0.0, 0.5, -1.5, 66.0, 234.0, 1e9, -1e9, 1e308, -1e308, 5e-324,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity()};
        return chance(3) ? std::uniform_real_distribution<double>(-3000, 3000)(_random) : pick(pool);
    }

    QByteArray bytes()
    {
        // Case 0 is the valid PNG, case 1 a strict prefix of it (0 to size-1 bytes), case 2 the
        // PNG with one byte overwritten (possibly by the same value), case 3 up to 63 random
        // bytes.
        switch (below(4)) {
        case 0:
            return _png;
        case 1:
            return _png.left(below(int(_png.size())));
        case 2: {
            QByteArray out = _png;
            out[below(int(out.size()))] = char(below(256));
            return out;
        }
        default: {
            QByteArray out(below(64), Qt::Uninitialized);
            for (char &c : out)
                c = char(below(256));
            return out;
        }
        }
    }

    const QByteArray &png() const { return _png; }

    Value randomValue(int depth = 0)
    {
        // From depth 3 only the six scalar cases are drawn, so containers are made only at depths
        // 0 to 2 and nesting stays bounded.
        switch (below(depth >= 3 ? 6 : 8)) {
        case 0:
            return Value();
        case 1:
            return chance(2);
        case 2:
            return integer();
        case 3:
            return real();
        case 4:
            return string();
        case 5:
            return bytes();
        case 6: {
            ValueList list;
            // A list gets 0 to 6 elements, each one level deeper.
            for (int i = below(7); i > 0; --i)
                list.append(randomValue(depth + 1));
            return list;
        }
        default: {
            ValueMap map;
            // Up to 5 insertions with keys from key().
            for (int i = below(6); i > 0; --i)
                map.insert(key(), randomValue(depth + 1));
            return map;
        }
        }
    }

    // One to three changes to a well-formed value: an entry replaced, removed or added, a kind swapped for a
    // neighbouring one, a number pushed to an extreme.
    Value mutate(Value value)
    {
        // Each edit starts again at depth 0 on the result of the previous one; with one to three
        // edits, the value may end up changed, restored or replaced.
        for (int edits = 1 + below(3); edits > 0; --edits)
            value = mutateOnce(value, 0);
        return value;
    }

private:
    // Lists and maps are edited in place three times in four; otherwise they fall through the
    // switch to default and are replaced by a fresh random value.
    Value mutateOnce(const Value &value, int depth)
    {
        const engine::Kind kind = engine::kindOf(value);
        if (kind == engine::Kind::List && !chance(4)) {
            ValueList list = value.toList();
            const int op = below(4);
            // An empty list always gets an insertion, since there is nothing to remove or descend
            // into; otherwise op 0 inserts, 1 removes, and 2 or 3 (half the time) mutate one
            // element.
            if (list.isEmpty() || op == 0)
                list.insert(list.isEmpty() ? 0 : below(int(list.size()) + 1), randomValue(depth + 1));
            else if (op == 1)
                list.removeAt(below(int(list.size())));
            else {
                const int at = below(int(list.size()));
                list[at] = mutateOnce(list[at], depth + 1);
            }
            return list;
        }
        // Maps follow the same split: insert when empty or op 0, remove a random existing key on
        // op 1, recurse into its value on op 2 or 3.
        if (kind == engine::Kind::Map && !chance(4)) {
            ValueMap map = value.toMap();
            const int op = below(4);
            if (map.isEmpty() || op == 0) {
                map.insert(key(), randomValue(depth + 1));
            } else {
                // The key is picked from the map's own keys, so remove and recurse always hit an
                // existing entry.
                const QString k = map.keys()[below(int(map.size()))];
                if (op == 1)
                    map.remove(k);
                else
                    map[k] = mutateOnce(map[k], depth + 1);
            }
            return map;
        }
        switch (kind) {
        case engine::Kind::Int:
            // Half the time the same number becomes a Double (e.g. 66 becomes 66.0), a kind swap
            // with the value kept; otherwise a new integer.
            return chance(2) ? Value(double(value.toLongLong())) : Value(integer());
        case engine::Kind::Double:
            // Half the time a Double becomes the Int 0.
            return chance(2) ? Value(qint64(0)) : Value(real());
        case engine::Kind::String:
            // A third of the time the string's UTF-8 bytes come back as Bytes, the same content as
            // the other kind.
            return chance(3) ? Value(value.toString().toUtf8()) : Value(string());
        case engine::Kind::Bytes:
            // A third of the time the bytes are read as Latin-1 text, which maps every byte to one
            // character.
            return chance(3) ? Value(QString::fromLatin1(value.toByteArray())) : Value(bytes());
        case engine::Kind::Bool:
            // Half the time the Bool becomes the Int 0 or 1, otherwise its negation.
            return chance(2) ? Value(qint64(value.toBool())) : Value(!value.toBool());
        default:
            // Null, and lists or maps that skipped the structural edit, are replaced by a fresh
            // value at the current depth.
            return randomValue(depth);
        }
    }

    // Seeded once in the constructor; every method draws from it, so reproducing a run needs the
    // same calls in the same order.
    std::mt19937_64 _random;
    QList<QString> _strings;
    QList<QString> _keys;
    QByteArray _png;
};

} // namespace fuzz
