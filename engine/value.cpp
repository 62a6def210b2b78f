#include "engine/value.h"

#include <algorithm>
#include <cmath>

namespace engine {

Kind kindOf(const Value &value)
{
    if (!value.isValid())
        return Kind::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Kind::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Double;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return Kind::List;
    case QMetaType::QVariantMap:
        return Kind::Map;
    case QMetaType::Nullptr:
        return Kind::Null;
    default:
        return Kind::Unsupported;
    }
}

bool isNumberList(const Value &v, qsizetype count)
{
    if (!isList(v))
        return false;
    const ValueList list = v.toList();
    if (list.size() != count)
        return false;
    return std::all_of(list.begin(), list.end(), [](const Value &entry) { return isNumber(entry); });
}

bool isCoordinate(const Value &v)
{
    // Written so that NaN fails too.
    return isNumber(v) && std::abs(v.toDouble()) <= coordinateLimit;
}

bool isCoordinateList(const Value &v, qsizetype count)
{
    if (!isList(v))
        return false;
    const ValueList list = v.toList();
    return list.size() == count && std::all_of(list.begin(), list.end(), isCoordinate);
}

bool isStringList(const Value &v)
{
    if (!isList(v))
        return false;
    const ValueList list = v.toList();
    return std::all_of(list.begin(), list.end(), [](const Value &entry) { return isString(entry); });
}

bool sameValue(const Value &a, const Value &b)
{
    const Kind kind = kindOf(a);
    if (kind != kindOf(b))
        return false;
    switch (kind) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return a.toBool() == b.toBool();
    case Kind::Int:
        return a.toLongLong() == b.toLongLong();
    case Kind::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    case Kind::String:
        return a.toString() == b.toString();
    case Kind::Bytes:
        return a.toByteArray() == b.toByteArray();
    case Kind::List: {
        const ValueList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameValue(x[i], y[i]))
                return false;
        }
        return true;
    }
    case Kind::Map: {
        const ValueMap x = a.toMap(), y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            if (!sameValue(it.value(), y.value(it.key())))
                return false;
        }
        return true;
    }
    case Kind::Unsupported:
        return false;
    }
    return false;
}

QString describe(const Value &value)
{
    switch (kindOf(value)) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int:
        return QString::number(value.toLongLong());
    case Kind::Double:
        return QString::number(value.toDouble());
    case Kind::String:
        return u'"' + value.toString() + u'"';
    case Kind::Bytes:
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    case Kind::List: {
        QStringList parts;
        for (const Value &entry : value.toList())
            parts << describe(entry);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Kind::Map: {
        QStringList parts;
        const ValueMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts << it.key() + QStringLiteral(": ") + describe(it.value());
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    case Kind::Unsupported:
        return QStringLiteral("<unsupported %1>").arg(QString::fromLatin1(value.typeName()));
    }
    return {};
}

} // namespace engine
