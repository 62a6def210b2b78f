#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// The values that cross a channel: null, bool, int64, double, UTF-8 string, bytes, list and string-keyed map,
// nested freely. They are held in QVariant with one canonical type per kind (see `Kind`), which is what the
// codec decodes to; encoding also accepts the other integer and floating types Qt produces.
namespace engine {

using Value = QVariant;
using ValueList = QVariantList;
using ValueMap = QVariantMap;

enum class Kind { Null, Bool, Int, Double, String, Bytes, List, Map, Unsupported };

Kind kindOf(const Value &value);

inline bool isNull(const Value &v) { return kindOf(v) == Kind::Null; }
inline bool isBool(const Value &v) { return kindOf(v) == Kind::Bool; }
inline bool isInt(const Value &v) { return kindOf(v) == Kind::Int; }
inline bool isString(const Value &v) { return kindOf(v) == Kind::String; }
inline bool isBytes(const Value &v) { return kindOf(v) == Kind::Bytes; }
inline bool isList(const Value &v) { return kindOf(v) == Kind::List; }
inline bool isMap(const Value &v) { return kindOf(v) == Kind::Map; }
// An integer or a float: where the wire contract asks for a number, either is accepted.
inline bool isNumber(const Value &v) { return kindOf(v) == Kind::Int || kindOf(v) == Kind::Double; }

// True when `v` is a list of exactly `count` numbers.
bool isNumberList(const Value &v, qsizetype count);

// A number that can become a position or a size in pixels: finite and within `coordinateLimit` of zero, far past
// any screen. NaN, infinities and huge values from a peer would otherwise reach integer conversions undefined for them.
inline constexpr double coordinateLimit = 1e7;
bool isCoordinate(const Value &v);
// True when `v` is a list of exactly `count` coordinates.
bool isCoordinateList(const Value &v, qsizetype count);
// True when `v` is a list whose entries are all strings.
bool isStringList(const Value &v);

// Deep equality by kind and content; NaN equals NaN, so a round trip of NaN compares equal.
bool sameValue(const Value &a, const Value &b);

// A short, readable form for log lines and test failures.
QString describe(const Value &value);

} // namespace engine
