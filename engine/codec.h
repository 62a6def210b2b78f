#pragma once

#include "engine/method_call.h"

#include <stdexcept>

// The standard method codec: the byte form of values, method calls and reply envelopes.
//
// Value: one type byte, then its payload. Sizes are 1 byte below 254, else 254 + uint16 or 255 + uint32,
// little-endian. Doubles are aligned to 8 bytes from the start of the message.
//   0 null, 1 true, 2 false, 3 int32, 4 int64, 6 float64, 7 UTF-8 string, 8 bytes, 12 list, 13 map.
// Method call: the method name as a string value, then the argument value.
// Envelope: 0 + value (success), or 1 + code + message + details (error). An empty reply is "not implemented".
namespace engine {

class CodecError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace codec {

QByteArray encodeValue(const Value &value);
// Throws CodecError on malformed, truncated or trailing bytes; never reads past `bytes`.
Value decodeValue(const QByteArray &bytes);

QByteArray encodeMethodCall(const MethodCall &call);
MethodCall decodeMethodCall(const QByteArray &bytes);

QByteArray encodeResult(const MethodResult &result);
MethodResult decodeResult(const QByteArray &bytes);

} // namespace codec
} // namespace engine
