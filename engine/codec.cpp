#include "engine/codec.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace engine::codec {
namespace {

enum Type : quint8 {
    TypeNull = 0,
    TypeTrue = 1,
    TypeFalse = 2,
    TypeInt32 = 3,
    TypeInt64 = 4,
    TypeFloat64 = 6,
    TypeString = 7,
    TypeBytes = 8,
    TypeList = 12,
    TypeMap = 13,
};

// Deeper nesting than this is refused, so hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 256;

class Writer
{
public:
    QByteArray bytes;

    void byte(quint8 b) { bytes.append(char(b)); }

    template<typename T>
    void scalar(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        bytes.append(raw, sizeof(T));
    }

    void size(qsizetype n)
    {
        if (n < 254) {
            byte(quint8(n));
        } else if (n <= 0xffff) {
            byte(254);
            scalar<quint16>(quint16(n));
        } else {
            byte(255);
            scalar<quint32>(quint32(n));
        }
    }

    void align(int to)
    {
        while (bytes.size() % to != 0)
            byte(0);
    }

    void value(const Value &v, int depth)
    {
        if (depth > kMaxDepth)
            throw CodecError("Value nested too deeply");
        switch (kindOf(v)) {
        case Kind::Null:
            byte(TypeNull);
            return;
        case Kind::Bool:
            byte(v.toBool() ? TypeTrue : TypeFalse);
            return;
        case Kind::Int: {
            // The wire has signed 64-bit integers only; a larger unsigned value would come out negative.
            const bool isUnsigned = v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong;
            if (isUnsigned && v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                throw CodecError("Integer too large for a signed 64-bit value");
            const qint64 n = v.toLongLong();
            if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) {
                byte(TypeInt32);
                scalar<qint32>(qint32(n));
            } else {
                byte(TypeInt64);
                scalar<qint64>(n);
            }
            return;
        }
        case Kind::Double: {
            byte(TypeFloat64);
            align(8);
            const double d = v.toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            scalar<quint64>(bits);
            return;
        }
        case Kind::String: {
            const QByteArray utf8 = v.toString().toUtf8();
            byte(TypeString);
            size(utf8.size());
            bytes.append(utf8);
            return;
        }
        case Kind::Bytes: {
            const QByteArray data = v.toByteArray();
            byte(TypeBytes);
            size(data.size());
            bytes.append(data);
            return;
        }
        case Kind::List: {
            const ValueList list = v.toList();
            byte(TypeList);
            size(list.size());
            for (const Value &entry : list)
                value(entry, depth + 1);
            return;
        }
        case Kind::Map: {
            const ValueMap map = v.toMap();
            byte(TypeMap);
            size(map.size());
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                value(it.key(), depth + 1);
                value(it.value(), depth + 1);
            }
            return;
        }
        case Kind::Unsupported:
            break;
        }
        throw CodecError(std::string("Unsupported value type: ") + (v.typeName() ? v.typeName() : "?"));
    }
};

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : _data(bytes.constData()), _size(bytes.size()) {}

    bool atEnd() const { return _pos == _size; }
    qsizetype remaining() const { return _size - _pos; }

    quint8 byte()
    {
        need(1);
        return quint8(_data[_pos++]);
    }

    template<typename T>
    T scalar()
    {
        need(sizeof(T));
        const T value = qFromLittleEndian<T>(_data + _pos);
        _pos += sizeof(T);
        return value;
    }

    qsizetype size()
    {
        const quint8 b = byte();
        if (b < 254)
            return b;
        if (b == 254)
            return scalar<quint16>();
        return qsizetype(scalar<quint32>());
    }

    void align(int to)
    {
        const qsizetype mod = _pos % to;
        if (mod != 0)
            skip(to - mod);
    }

    QByteArray take(qsizetype n)
    {
        need(n);
        QByteArray out(_data + _pos, n);
        _pos += n;
        return out;
    }

    Value value(int depth)
    {
        if (depth > kMaxDepth)
            throw CodecError("Value nested too deeply");
        const quint8 type = byte();
        switch (type) {
        case TypeNull:
            return Value();
        case TypeTrue:
            return Value(true);
        case TypeFalse:
            return Value(false);
        case TypeInt32:
            return Value(qint64(scalar<qint32>()));
        case TypeInt64:
            return Value(scalar<qint64>());
        case TypeFloat64: {
            align(8);
            const quint64 bits = scalar<quint64>();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return Value(d);
        }
        case TypeString: {
            const QByteArray utf8 = take(size());
            return Value(QString::fromUtf8(utf8));
        }
        case TypeBytes:
            return Value(take(size()));
        case TypeList: {
            const qsizetype count = size();
            // Every entry takes at least one byte: a count beyond what is left is a lie, refused before allocating.
            if (count > remaining())
                throw CodecError("List longer than the message");
            ValueList list;
            for (qsizetype i = 0; i < count; ++i)
                list.append(value(depth + 1));
            return Value(list);
        }
        case TypeMap: {
            const qsizetype count = size();
            if (count > remaining() / 2)
                throw CodecError("Map longer than the message");
            ValueMap map;
            for (qsizetype i = 0; i < count; ++i) {
                const Value key = value(depth + 1);
                if (!isString(key))
                    throw CodecError("Map key is not a string");
                map.insert(key.toString(), value(depth + 1));
            }
            return Value(map);
        }
        default:
            throw CodecError("Unknown type byte " + std::to_string(type));
        }
    }

private:
    void need(qsizetype n) const
    {
        if (n < 0 || n > _size - _pos)
            throw CodecError("Message truncated");
    }
    void skip(qsizetype n)
    {
        need(n);
        _pos += n;
    }

    const char *_data;
    qsizetype _size;
    qsizetype _pos = 0;
};

void expectEnd(const Reader &reader)
{
    if (!reader.atEnd())
        throw CodecError("Unexpected bytes after the message");
}

} // namespace

QByteArray encodeValue(const Value &value)
{
    Writer writer;
    writer.value(value, 0);
    return writer.bytes;
}

Value decodeValue(const QByteArray &bytes)
{
    Reader reader(bytes);
    Value value = reader.value(0);
    expectEnd(reader);
    return value;
}

QByteArray encodeMethodCall(const MethodCall &call)
{
    Writer writer;
    writer.value(call.method, 0);
    writer.value(call.arguments, 0);
    return writer.bytes;
}

MethodCall decodeMethodCall(const QByteArray &bytes)
{
    Reader reader(bytes);
    const Value method = reader.value(0);
    if (!isString(method))
        throw CodecError("Method name is not a string");
    Value arguments = reader.value(0);
    expectEnd(reader);
    return {method.toString(), arguments};
}

QByteArray encodeResult(const MethodResult &result)
{
    Writer writer;
    switch (result.kind()) {
    case MethodResult::Kind::Success:
        writer.byte(0);
        writer.value(result.value(), 0);
        break;
    case MethodResult::Kind::Error:
        writer.byte(1);
        writer.value(result.errorCode(), 0);
        writer.value(result.errorMessage().isNull() ? Value() : Value(result.errorMessage()), 0);
        writer.value(result.errorDetails(), 0);
        break;
    case MethodResult::Kind::NotImplemented:
        break;
    }
    return writer.bytes;
}

MethodResult decodeResult(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    Reader reader(bytes);
    const quint8 envelope = reader.byte();
    if (envelope == 0) {
        Value value = reader.value(0);
        expectEnd(reader);
        return MethodResult::success(value);
    }
    if (envelope == 1) {
        const Value code = reader.value(0);
        const Value message = reader.value(0);
        const Value details = reader.value(0);
        expectEnd(reader);
        if (!isString(code) || !(isString(message) || isNull(message)))
            throw CodecError("Malformed error envelope");
        return MethodResult::error(code.toString(), message.toString(), details);
    }
    throw CodecError("Unknown envelope " + std::to_string(envelope));
}

} // namespace engine::codec
