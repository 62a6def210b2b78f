#include "library/services/updater/version_comparison.h"

#include <QList>

#include <variant>

namespace {

using Part = std::variant<qulonglong, QString>;

QList<Part> partsOf(QString version)
{
    version = version.trimmed();
    if (version.startsWith(u'v') || version.startsWith(u'V'))
        version.remove(0, 1);
    const qsizetype metadata = version.indexOf(u'+');
    if (metadata >= 0)
        version.truncate(metadata);

    QList<Part> parts;
    qsizetype i = 0;
    while (i < version.size()) {
        const QChar c = version[i];
        qsizetype end = i;
        if (c.isDigit()) {
            while (end < version.size() && version[end].isDigit())
                ++end;
            // Absurdly long numbers saturate instead of wrapping.
            bool ok = false;
            const qulonglong number = version.mid(i, end - i).toULongLong(&ok);
            parts.append(ok ? number : ~0ULL);
        } else if (c.isLetter()) {
            while (end < version.size() && version[end].isLetter())
                ++end;
            parts.append(version.mid(i, end - i).toLower());
        } else {
            end = i + 1; // separators only split
        }
        i = end;
    }
    return parts;
}

// Well-known pre-release words in their usual order; other words sort after them, alphabetically.
int labelRank(const QString &label)
{
    static const QList<QStringList> ranks{
        {QStringLiteral("dev"), QStringLiteral("snapshot"), QStringLiteral("nightly")},
        {QStringLiteral("a"), QStringLiteral("alpha")},
        {QStringLiteral("b"), QStringLiteral("beta")},
        {QStringLiteral("pre"), QStringLiteral("preview")},
        {QStringLiteral("c"), QStringLiteral("rc")},
    };
    for (qsizetype rank = 0; rank < ranks.size(); ++rank) {
        if (ranks[rank].contains(label))
            return int(rank);
    }
    return int(ranks.size());
}

int compareLabels(const QString &a, const QString &b)
{
    const int rankA = labelRank(a), rankB = labelRank(b);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    return a.compare(b);
}

// What the longer version's remaining parts say about it against the shorter one: zeros change nothing, a word
// marks a pre-release (older), any other number makes it newer.
int compareTail(const QList<Part> &parts, qsizetype from)
{
    for (qsizetype i = from; i < parts.size(); ++i) {
        if (std::holds_alternative<QString>(parts[i]))
            return -1;
        if (std::get<qulonglong>(parts[i]) != 0)
            return 1;
    }
    return 0;
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QList<Part> left = partsOf(a), right = partsOf(b);
    const qsizetype common = qMin(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const Part &l = left[i], &r = right[i];
        const bool lNumber = std::holds_alternative<qulonglong>(l), rNumber = std::holds_alternative<qulonglong>(r);
        if (lNumber && rNumber) {
            const qulonglong x = std::get<qulonglong>(l), y = std::get<qulonglong>(r);
            if (x != y)
                return x < y ? -1 : 1;
        } else if (lNumber != rNumber) {
            // 2.0.1 against 2.0b1: a number where the other has a pre-release word is the newer one.
            return lNumber ? 1 : -1;
        } else if (const int order = compareLabels(std::get<QString>(l), std::get<QString>(r)); order != 0) {
            return order < 0 ? -1 : 1;
        }
    }
    if (left.size() > common)
        return compareTail(left, common);
    if (right.size() > common)
        return -compareTail(right, common);
    return 0;
}
