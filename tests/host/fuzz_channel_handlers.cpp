// Sends every request and event the channels know, with random and mutated well-formed arguments, to the real host
// and the real app library, and checks each: it is answered ("performDragSession" alone never is), no handler
// throws, and an argument of the wrong shape gets an error reply wherever the request refuses such arguments.
// The host's code is built with AddressSanitizer and UBSan here, so undefined arithmetic on a wild number stops it.
//
// It runs in a sandbox of its own: a temporary home and XDG folders, a PATH without programs and no session bus.
// Command lines reach the shell only with harmless commands and arguments quoted as the app library quotes them
// (that quoting is the request's contract); a canary file shows whether any text anywhere else ran as a command.
//   host_fuzz_channel_handlers [--rounds N] [--seed S]      (on an X server: scripts/with_xvfb.sh)
#include "engine/codec.h"
#include "host/app_delegate.h"
#include "host/drop_target/drop_target_view.h"
#include "host/drop_target/drop_target_views.h"
#include "host/main_panel_window.h"
#include "host/native_dropdowns.h"
#include "host/native_tooltips.h"
#include "tests/host/fuzz_values.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

// AddressSanitizer's runtime calls this hook at startup for its default options, so leak reports
// are off without setting any environment variable.
extern "C" const char *__asan_default_options()
{
    // Qt and the font libraries keep caches to the end; leaks are the soak test's business.
    return "detect_leaks=0";
}

namespace {

using engine::MethodResult;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using fuzz::ValueFuzzer;

// Names the side that handles the call. send sends host rows from the app endpoint and app rows
// from the host endpoint.
enum class Side { host, app };
// What a call must get: an error for a malformed argument, any reply, the not-implemented reply, or none at all.
enum class Expect { refusesMalformed, anyReply, notImplemented, noReply };

using Shape = std::function<bool(const Value &)>;
using Example = std::function<Value(ValueFuzzer &)>;

// One row of the fuzz table: where a call goes, what answer it needs, and how its arguments are
// made and judged.
struct Method {
    Side side;
    // The channel the encoded call is sent on.
    const char *channel;
    // The method name written into the encoded call.
    const char *name;
    // Decides whether send waits for a reply and how check judges it.
    Expect expect;
    // For any other expectation this is an empty function, and send calls it only when expect is
    // refusesMalformed.
    Shape wellFormed; // for refusesMalformed
    // Every row has one; round also sends it unmutated.
    Example example;  // a well-formed argument, the seed of mutations
};

// Used by setFrame, where a missing coordinate may be sent as null.
bool coordinateOrNull(const Value &v) { return engine::isCoordinate(v) || engine::isNull(v); }

// The length must match exactly, so one entry too many or too few is malformed. Each entry is
// judged by the shape at the same index.
bool listOf(const Value &v, const QList<Shape> &entries)
{
    const ValueList list = v.toList();
    if (!engine::isList(v) || list.size() != entries.size())
        return false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!entries[i](list[i]))
            return false;
    }
    return true;
}

// Only the named keys are required. Extra keys, such as style and buttons in the alert example, do
// not make a map malformed.
bool mapWith(const Value &v, const QList<std::pair<const char *, Shape>> &entries)
{
    const ValueMap map = v.toMap();
    if (!engine::isMap(v))
        return false;
    for (const auto &[key, shape] : entries) {
        const auto it = map.constFind(QLatin1String(key));
        if (it == map.constEnd() || !shape(*it))
            return false;
    }
    return true;
}

// Shapes wrap the engine's predicates so that the table can mix them with lambdas.
const Shape isNumber = engine::isNumber;
const Shape isCoordinate = engine::isCoordinate;
const Shape isString = engine::isString;
const Shape isBool = engine::isBool;
const Shape isInt = engine::isInt;
// Accepts only the Double kind, unlike isNumber, so where dragUpdated needs a double an integer
// makes the argument malformed.
const Shape isDouble = [](const Value &v) { return engine::kindOf(v) == engine::Kind::Double; };
// For keys that must be present but may hold any value.
const Shape anything = [](const Value &) { return true; };

// Each entry is a real or an integer by its own chance, so handlers see both number kinds within
// one list.
Value numbers(ValueFuzzer &f, int count)
{
    ValueList list;
    for (int i = 0; i < count; ++i)
        list.append(f.chance(2) ? Value(f.real()) : Value(f.integer()));
    return list;
}

// The list's length is drawn from below(4); each entry is a fuzzer string.
Value strings(ValueFuzzer &f)
{
    ValueList list;
    for (int i = f.below(4); i > 0; --i)
        list.append(f.string());
    return list;
}

// Every channel and name the harness sends, with its side, expected answer, shape and example
// argument.
QList<Method> methods()
{
    // Channel names are read from the classes' constants rather than spelled out here.
    const char *drop = MainPanelWindow::dropChannelName;
    const char *settings = MainPanelWindow::settingsChannelName;
    const char *dropdown = NativeDropdowns::channelName;
    const char *tooltip = NativeTooltips::channelName;
    // Examples shared by several rows.
    const Example none = [](ValueFuzzer &) { return Value(); };
    const Example text = [](ValueFuzzer &f) { return Value(f.string()); };
    const Example numberPair = [](ValueFuzzer &f) { return numbers(f, 2); };
    const Example stringList = [](ValueFuzzer &f) { return strings(f); };
    // Makes x, y, width and height from four mixed numbers; the dropdown and tooltip examples
    // start from it and add their own keys.
    const Example rectangleMap = [](ValueFuzzer &f) {
        ValueMap map;
        const ValueList n = numbers(f, 4).toList();
        map.insert(QStringLiteral("x"), n[0]);
        map.insert(QStringLiteral("y"), n[1]);
        map.insert(QStringLiteral("width"), n[2]);
        map.insert(QStringLiteral("height"), n[3]);
        return map;
    };
    // Each side also gets an unknown name to test its fallback. The host must give the
    // not-implemented reply, while the app library must still reply somehow.
    return {
        // The host's requests.
        {Side::host, drop, "setFrame", Expect::refusesMalformed,
         [](const Value &v) {
             // Four coordinates or nulls, then a fifth entry that may be a number, a null or a
             // bool.
             return listOf(v, {coordinateOrNull, coordinateOrNull, coordinateOrNull, coordinateOrNull,
                               [](const Value &e) { return engine::isNumber(e) || engine::isNull(e) || engine::isBool(e); }});
         },
         [](ValueFuzzer &f) {
             ValueList list = numbers(f, 4).toList();
             // chance(2) returns a bool, so the fifth entry is a bool Value.
             list.append(f.chance(2));
             return Value(list);
         }},
        {Side::host, drop, "center", Expect::anyReply, {}, none},
        {Side::host, drop, "setMinimumSize", Expect::refusesMalformed,
         [](const Value &v) { return engine::isCoordinateList(v, 2); }, numberPair},
        {Side::host, drop, "setVisible", Expect::refusesMalformed, isBool,
         [](ValueFuzzer &f) { return Value(f.chance(2)); }},
        {Side::host, drop, "startDragging", Expect::anyReply, {}, none},
        {Side::host, drop, "getFileIcon", Expect::refusesMalformed, isString, text},
        {Side::host, drop, "getAppVersion", Expect::anyReply, {}, none},
        {Side::host, drop, "performDragSession", Expect::noReply, {}, stringList},
        {Side::host, drop, "shareXFiles", Expect::refusesMalformed, engine::isStringList, stringList},
        {Side::host, drop, "setDropTarget", Expect::anyReply, {},
         [](ValueFuzzer &f) {
             // Four numbers and a label; these arguments are not judged, only required to get a
             // reply.
             ValueList list = numbers(f, 4).toList();
             list.append(f.string());
             return Value(list);
         }},
        {Side::host, drop, "removeDropTarget", Expect::anyReply, {},
         [](ValueFuzzer &f) { return Value(ValueList{f.string()}); }},
        {Side::host, drop, "showNativeAlert", Expect::refusesMalformed,
         [](const Value &v) { return mapWith(v, {{"title", isString}, {"message", isString}}); },
         [](ValueFuzzer &f) {
             // Only title and message are required; style and buttons are extras the shape
             // ignores.
             return Value(ValueMap{{QStringLiteral("title"), f.string()}, {QStringLiteral("message"), f.string()},
                                   {QStringLiteral("style"), f.string()}, {QStringLiteral("buttons"), strings(f)}});
         }},
        {Side::host, drop, "setTrayIcon", Expect::anyReply, {}, [](ValueFuzzer &f) { return Value(f.bytes()); }},
        {Side::host, drop, "startProcess", Expect::refusesMalformed,
         [](const Value &v) {
             // stdin is optional: a missing key reads as a null Value and passes, but a present
             // one must be a string.
             const Value input = v.toMap().value(QStringLiteral("stdin"));
             return mapWith(v, {{"command", isString}, {"arguments", engine::isStringList}}) &&
                    (engine::isNull(input) || engine::isString(input));
         },
         [](ValueFuzzer &f) {
             // kind is sometimes the literal "processing", otherwise random text.
             ValueMap map{{QStringLiteral("command"), f.string()}, {QStringLiteral("arguments"), strings(f)},
                          {QStringLiteral("kind"), f.chance(2) ? QStringLiteral("processing") : f.string()}};
             if (f.chance(3))
                 map.insert(QStringLiteral("stdin"), f.string());
             return Value(map);
         }},
        {Side::host, drop, "cancelProcess", Expect::anyReply, {}, none},
        {Side::host, drop, "reloadLoginEnvironment", Expect::anyReply, {}, none},
        {Side::host, drop, "isProcessRunning", Expect::anyReply, {}, none},
        {Side::host, drop, "noSuchRequest", Expect::notImplemented, {}, none},
        {Side::host, settings, "showSettings", Expect::anyReply, {}, none},
        {Side::host, settings, "getSetting", Expect::refusesMalformed, isString, text},
        {Side::host, settings, "setSetting", Expect::refusesMalformed,
         [](const Value &v) {
             // The key must also be non-empty; an empty string key counts as malformed.
             return mapWith(v, {{"key", isString}, {"value", anything}}) &&
                    !v.toMap().value(QStringLiteral("key")).toString().isEmpty();
         },
         [](ValueFuzzer &f) {
             return Value(ValueMap{{QStringLiteral("key"), f.string()}, {QStringLiteral("value"), f.randomValue(1)}});
         }},
        {Side::host, settings, "noSuchRequest", Expect::notImplemented, {}, none},
        {Side::host, dropdown, "updateNativeDropdown", Expect::refusesMalformed,
         [](const Value &v) {
             // Besides the listed keys, every entry of items must be a map; an empty items list
             // passes.
             const ValueList items = v.toMap().value(QStringLiteral("items")).toList();
             return mapWith(v, {{"items", engine::isList}, {"x", isCoordinate}, {"y", isCoordinate},
                                {"width", isCoordinate}, {"height", isCoordinate}, {"selectedIndex", isInt}, {"dropdownId", isString},
                                {"enabled", isBool}, {"remove", isBool}, {"pullsDown", isBool}}) &&
                    std::all_of(items.begin(), items.end(), engine::isMap);
         },
         [rectangleMap](ValueFuzzer &f) {
             // Starts from the rectangle map and adds the item maps and the flags.
             ValueMap map = rectangleMap(f).toMap();
             ValueList items;
             for (int i = f.below(4); i > 0; --i)
                 items.append(ValueMap{{QStringLiteral("title"), f.string()}, {QStringLiteral("enabled"), f.chance(2)}});
             map.insert(QStringLiteral("items"), items);
             map.insert(QStringLiteral("selectedIndex"), f.integer());
             map.insert(QStringLiteral("dropdownId"), f.string());
             map.insert(QStringLiteral("enabled"), f.chance(2));
             map.insert(QStringLiteral("remove"), f.chance(4));
             map.insert(QStringLiteral("pullsDown"), f.chance(2));
             return Value(map);
         }},
        {Side::host, tooltip, "updateTooltip", Expect::refusesMalformed,
         [](const Value &v) {
             // Here all four geometry keys are checked with isNumber rather than isCoordinate.
             return mapWith(v, {{"tooltipId", isString}, {"x", isNumber}, {"y", isNumber}, {"width", isNumber},
                                {"height", isNumber}, {"text", isString}, {"remove", isBool}});
         },
         [rectangleMap](ValueFuzzer &f) {
             ValueMap map = rectangleMap(f).toMap();
             map.insert(QStringLiteral("tooltipId"), f.string());
             map.insert(QStringLiteral("text"), f.string());
             map.insert(QStringLiteral("remove"), f.chance(4));
             return Value(map);
         }},
        // The app library's events.
        {Side::app, drop, "dragStart", Expect::anyReply, {}, none},
        {Side::app, drop, "dragConclude", Expect::anyReply, {}, none},
        {Side::app, drop, "shakeDetected", Expect::refusesMalformed,
         [](const Value &v) { return engine::isCoordinateList(v, 2); }, numberPair},
        {Side::app, drop, "draggingSessionEnded", Expect::refusesMalformed,
         [](const Value &v) { return engine::isInt(v) && (v.toLongLong() == 1 || v.toLongLong() == 16); },
         [](ValueFuzzer &f) { return Value(qint64(f.chance(2) ? 1 : 16)); }},
        {Side::app, drop, "menuItemClicked", Expect::refusesMalformed, isInt,
         [](ValueFuzzer &f) { return Value(qint64(f.below(5))); }},
        {Side::app, drop, "cliOutput", Expect::refusesMalformed, isString, text},
        {Side::app, drop, "cliError", Expect::refusesMalformed, isString, text},
        {Side::app, drop, "dragEnter", Expect::refusesMalformed,
         [](const Value &v) { return listOf(v, {isString, isCoordinate, isCoordinate}); },
         [](ValueFuzzer &f) { return Value(ValueList{f.string(), f.real(), f.real()}); }},
        {Side::app, drop, "dragUpdated", Expect::refusesMalformed,
         [](const Value &v) { return listOf(v, {isString, isDouble, isDouble}); },
         [](ValueFuzzer &f) { return Value(ValueList{f.string(), f.real(), f.real()}); }},
        {Side::app, drop, "dragExited", Expect::refusesMalformed, isString, text},
        {Side::app, drop, "dragPerform", Expect::refusesMalformed,
         [](const Value &v) { return listOf(v, {isString, engine::isStringList}); },
         [](ValueFuzzer &f) { return Value(ValueList{f.string(), strings(f)}); }},
        {Side::app, drop, "pinItems", Expect::refusesMalformed,
         [](const Value &v) { return engine::isStringList(v) && !v.toList().isEmpty(); }, stringList},
        {Side::app, drop, "fileIconChanged", Expect::refusesMalformed, isString, text},
        {Side::app, drop, "noSuchEvent", Expect::anyReply, {}, none},
        {Side::app, settings, "settingChanged", Expect::refusesMalformed,
         [](const Value &v) { return mapWith(v, {{"key", isString}}); },
         [](ValueFuzzer &f) {
             // Only key is required by the shape; value is a random value.
             return Value(ValueMap{{QStringLiteral("key"), f.string()}, {QStringLiteral("value"), f.randomValue(1)}});
         }},
        {Side::app, settings, "openInstall", Expect::anyReply, {}, text},
        {Side::app, dropdown, "onDropdownMenuSelected", Expect::anyReply, {},
         [](ValueFuzzer &f) {
             // These arguments are not judged, only required to get a reply.
             return Value(ValueMap{{QStringLiteral("id"), f.string()}, {QStringLiteral("index"), f.integer()}});
         }},
    };
}

// Wraps a word in single quotes and writes each embedded quote as '\'', which closes the quote,
// adds an escaped quote and reopens. For example, it's becomes 'it'\''s'.
QString shellQuoted(const QString &word)
{
    QString quoted = word;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// A command line runs as the request asks, so what reaches the shell is made harmless first: a command of our
// choosing (among them one killed by a signal mid-run) and every argument quoted.
Value harmlessProcessRequest(ValueFuzzer &f, const Value &arguments)
{
    // A non-map argument passes through unchanged, so the handler still sees malformed shapes and
    // must refuse them.
    if (!engine::isMap(arguments))
        return arguments;
    ValueMap map = arguments.toMap();
    // The fixed commands include an exit status of 3, and kill -KILL $$, which makes the running
    // shell kill itself.
    static const QList<QString> commands{QStringLiteral("true"), QStringLiteral("printf %s"),
                                         QStringLiteral("echo"), QStringLiteral("exit 3"),
                                         QStringLiteral("kill -KILL $$;"), QStringLiteral("sleep 0.05;")};
    // Only a string command is replaced; a command of any other kind stays as sent, keeping the
    // malformed case.
    if (map.contains(QStringLiteral("command")) && engine::isString(map.value(QStringLiteral("command"))))
        map.insert(QStringLiteral("command"), f.pick(commands));
    const Value words = map.value(QStringLiteral("arguments"));
    if (engine::isStringList(words)) {
        ValueList quoted;
        // NUL characters are removed before quoting, since a command line cannot carry them; the
        // copy keeps remove from touching the list's string.
        for (const QString &word : words.toStringList())
            quoted.append(shellQuoted(QString(word).remove(QChar(0))));
        // Arguments that are not a string list stay as sent, again keeping malformed shapes.
        map.insert(QStringLiteral("arguments"), quoted);
    }
    return map;
}

struct Failure {
    QString what;
};

// Sends rounds against one window: it picks a method, builds arguments, sends them through the
// window's messenger and checks each reply as it arrives. _outstanding links send's reply
// callbacks to settle.
class Harness
{
public:
    // The fuzzer gets the command-line seed, the canary path and the sample file's path; the
    // method table is built once.
    Harness(MainPanelWindow &window, const QString &canary, std::uint64_t seed, const QString &existingFile)
        : _window(window), _fuzzer(seed, canary, existingFile), _methods(methods())
    {
    }

    void round()
    {
        // One table row is drawn by the fuzzer each round.
        const Method &method = _methods[_fuzzer.below(int(_methods.size()))];
        // Labels of the drop targets that exist now, so that events can reach a real one.
        for (const QString &label : dropTargetLabels())
            _fuzzer.addString(label);
        Value arguments = _fuzzer.chance(3) ? _fuzzer.randomValue() : _fuzzer.mutate(method.example(_fuzzer));
        if (_fuzzer.chance(4))
            arguments = method.example(_fuzzer);
        // Only startProcess arguments are rewritten, after any mutation, so whatever mutation
        // produced still goes through harmlessProcessRequest before it is sent.
        if (QLatin1String(method.name) == u"startProcess")
            arguments = harmlessProcessRequest(_fuzzer, arguments);
        send(method, arguments);
    }

    // Runs the event loop until every call that must be answered was, closing the dialogs and menus a user would
    // close. False when some are still unanswered after a generous while: a handler that never replies.
    bool settle(int graceMs = 60000)
    {
        const QDeadlineTimer deadline(graceMs);
        while (_outstanding > 0 && !deadline.hasExpired()) {
            // Events are processed at most 20 ms at a time, so that between slices any dialog or
            // menu a handler opened is closed and its call can finish.
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            dismissPopups();
        }
        // False leaves the pending calls counted, and a later settle may still see them answered.
        return _outstanding == 0;
    }

    int outstanding() const { return _outstanding; }
    const QList<Failure> &failures() const { return _failures; }
    int calls() const { return _calls; }
    int errors() const { return _errors; }

private:
    // The labels of the drop target views the window holds right now.
    QStringList dropTargetLabels() const
    {
        QStringList labels;
        for (const DropTargetView *view : _window.dropTargets()->dropTargets())
            labels.append(view->label());
        return labels;
    }

    void send(const Method &method, const Value &arguments)
    {
        QByteArray message;
        try {
            // Arguments the codec refuses cannot appear on the wire, so they are dropped without
            // counting as a call.
            message = engine::codec::encodeMethodCall({QString::fromLatin1(method.name), arguments});
        } catch (const engine::CodecError &) {
            return; // nothing a peer could send
        }
        ++_calls;
        engine::Messenger *messenger = _window.engineViewController()->messenger();
        // The call starts at the peer of the side that handles it: a host request leaves the app
        // endpoint and an app event leaves the host endpoint.
        engine::MessengerEndpoint *from = method.side == Side::host ? messenger->appEndpoint() : messenger->hostEndpoint();
        // No callback is registered and nothing is counted as outstanding, since settle would
        // otherwise wait for this call until its deadline.
        if (method.expect == Expect::noReply) {
            from->send(QString::fromLatin1(method.channel), message);
            return;
        }
        ++_outstanding;
        // The argument description is cut to 300 characters to keep failure lines short.
        const QString described = QStringLiteral("%1 %2(%3)").arg(QLatin1String(method.side == Side::host ? "host" : "app"),
                                                                   QLatin1String(method.name), engine::describe(arguments).left(300));
        // Whether the argument is malformed is decided at send time from the row's shape. The &&
        // keeps the empty shape of other rows from ever being called.
        const bool malformed = method.expect == Expect::refusesMalformed && !method.wellFormed(arguments);
        const Expect expect = method.expect;
        from->send(QString::fromLatin1(method.channel), message,
                   [this, described, malformed, expect](const QByteArray &bytes) {
                       --_outstanding;
                       check(described, malformed, expect, bytes);
                   });
    }

    void check(const QString &call, bool malformed, Expect expect, const QByteArray &bytes)
    {
        // The initial value is only a placeholder for the assignment inside try.
        MethodResult result = MethodResult::notImplemented();
        try {
            result = engine::codec::decodeResult(bytes);
        } catch (const engine::CodecError &error) {
            fail(call, QStringLiteral("reply does not decode: ") + QString::fromUtf8(error.what()));
            return;
        }
        // Every decoded error counts toward the summary, whether or not it is a failure.
        if (result.isError())
            ++_errors;
        // Unknown requests must get exactly the not-implemented reply, and nothing more is judged
        // for them.
        if (expect == Expect::notImplemented) {
            if (!result.isNotImplemented())
                fail(call, QStringLiteral("an unknown request must get the not-implemented reply"));
            return;
        }
        // For every other expectation, the not-implemented reply means no handler took the call.
        if (result.isNotImplemented()) {
            fail(call, QStringLiteral("no handler answered"));
            return;
        }
        // These codes mark an error that escaped a handler or the codec rather than a deliberate
        // refusal, so any of them fails the call, even when the argument was malformed.
        static const QStringList escaped{QStringLiteral("HANDLER_ERROR"), QStringLiteral("ENCODE_ERROR"),
                                         QStringLiteral("DECODE_ERROR")};
        if (result.isError() && escaped.contains(result.errorCode()))
            fail(call, QStringLiteral("handler failed: %1 %2").arg(result.errorCode(), result.errorMessage()));
        // A malformed argument must be refused with an error, while a well-formed one may still
        // get an error.
        if (malformed && !result.isError())
            fail(call, QStringLiteral("a malformed argument was accepted"));
    }

    void fail(const QString &call, const QString &what)
    {
        // One line naming the call and what went wrong, printed by main after the run.
        _failures.append({call + QStringLiteral(": ") + what});
    }

    // Message boxes are rejected, as a user dismissing them would do, and menus are closed; hidden
    // widgets are skipped.
    static void dismissPopups()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (auto *box = qobject_cast<QMessageBox *>(widget))
                box->reject();
            else if (auto *menu = qobject_cast<QMenu *>(widget))
                menu->close();
        }
    }

    // main keeps the window alive for as long as the harness exists.
    MainPanelWindow &_window;
    ValueFuzzer _fuzzer;
    QList<Method> _methods;
    QList<Failure> _failures;
    // Calls sent with a callback whose reply has not yet arrived. send raises it and the callback
    // lowers it.
    int _outstanding = 0;
    // Calls that encoded and were sent, with or without an expected reply.
    int _calls = 0;
    // Replies that decoded as errors.
    int _errors = 0;
};

// A home, XDG folders and a temporary folder of the run's own; no programs on PATH and no session bus.
bool enterSandbox(const QTemporaryDir &sandbox)
{
    const QDir root(sandbox.path());
    // Every folder is made before any variable points at it. One failure aborts the run, and main
    // exits with status 2.
    for (const char *folder : {"home", "config", "data", "cache", "state", "tmp", "bin", "runtime"}) {
        if (!root.mkpath(QString::fromLatin1(folder)))
            return false;
    }
    // The runtime folder is owner-only, as the XDG base directory specification requires of a
    // runtime directory.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto set = [&root](const char *name, const char *folder) {
        qputenv(name, QFile::encodeName(root.filePath(QString::fromLatin1(folder))));
    };
    set("HOME", "home");
    set("XDG_CONFIG_HOME", "config");
    set("XDG_DATA_HOME", "data");
    set("XDG_CACHE_HOME", "cache");
    set("XDG_STATE_HOME", "state");
    set("TMPDIR", "tmp");
    set("PATH", "bin");
    set("XDG_RUNTIME_DIR", "runtime");
    // The session bus variable points at a path in the sandbox that this program never creates, so
    // no session bus can be reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(root.filePath(QStringLiteral("no-bus"))));
    // The update feed variable points at the loopback host, keeping any update request on the
    // machine.
    qputenv("DROPNEST_UPDATE_FEED_URL", "http://127.0.0.1:9/appcast.xml");
    return true;
}

// The app library comes from the folder named in the bin-directory variable when it is set, and
// otherwise from ../bin beside this program.
QString appLibraryPath(const char *argv0)
{
    const QByteArray dir = qgetenv("DROPNEST_BIN_DIR");
    if (!dir.isEmpty())
        return QDir(QFile::decodeName(dir)).filePath(QStringLiteral("libDropnestApp.so"));
    // Run by hand from the build folder: the tests sit beside bin/.
    return QFileInfo(QFile::decodeName(argv0)).absoluteDir().filePath(QStringLiteral("../bin/libDropnestApp.so"));
}

} // namespace

int main(int argc, char *argv[])
{
    int rounds = 1500;
    std::uint64_t seed = 0x5eed'c4a1'0000'0001ULL;
    // Arguments are read in pairs. Unknown flags are skipped, and a flag left without a value at
    // the end is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--rounds") == 0)
            rounds = QByteArray(argv[i + 1]).toInt();
        else if (qstrcmp(argv[i], "--seed") == 0)
            seed = QByteArray(argv[i + 1]).toULongLong(nullptr, 0);
    }
    // This path is worked out from argv[0] and the environment before the sandbox replaces HOME,
    // PATH and the rest.
    const QString library = appLibraryPath(argv[0]);

    // QTemporaryDir removes the whole sandbox when main returns.
    QTemporaryDir sandbox;
    if (!sandbox.isValid() || !enterSandbox(sandbox)) {
        std::fprintf(stderr, "cannot make the sandbox\n");
        return 2;
    }
    // The canary path is handed to the fuzzer; if the file exists after the run, main reports text
    // that ran as a command.
    const QString canary = QDir(sandbox.path()).filePath(QStringLiteral("canary"));
    // Written below as a real image, so the fuzzer has a path that exists.
    const QString existingFile = QDir(sandbox.path()).filePath(QStringLiteral("home/picture.png"));

    // The application is created only after the sandbox variables are set.
    QApplication app(argc, argv);
    // Set before the delegate is built, because Qt's default settings locations derive from these
    // names.
    QApplication::setOrganizationName(QStringLiteral("Dropnest"));
    QApplication::setApplicationName(QStringLiteral("Dropnest"));
    // The seed is printed in hex so a failing run can be repeated with --seed.
    std::printf("channel handler fuzz: %d rounds, seed 0x%llx\n", rounds, static_cast<unsigned long long>(seed));
    std::fflush(stdout);

    // 0 on success, 1 for failures, unanswered calls or the canary; 2 was already returned for a
    // failed sandbox.
    int status = 0;
    {
        // The delegate is built from the app library path and gives the main window. Both end at
        // the closing brace, after the final settle.
        AppDelegate delegate(library);
        MainPanelWindow &window = *delegate.mainWindow();
        // Waits up to 20 seconds for the window's first frame animation to end. The result is not
        // checked, so a missing signal only costs the wait.
        QSignalSpy placed(&window, &MainPanelWindow::frameAnimationFinished);
        placed.wait(20000);

        Harness harness(window, canary, seed, existingFile);
        {
            // A 4 by 4 blue image is saved in the format of the name's .png suffix, so
            // existingFile is a readable image.
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            picture.save(existingFile);
        }
        // Rounds go out in batches of 8 with a settle after each, so no more than 8 answered calls
        // are pending at once. The loop stops after 20 failures, or when a batch never settles.
        constexpr int batch = 8;
        for (int done = 0; done < rounds && harness.failures().size() < 20;) {
            for (int i = 0; i < batch && done < rounds; ++i, ++done)
                harness.round();
            if (!harness.settle())
                break;
        }
        // A final settle, which returns at once when no reply is owed.
        const bool settled = harness.settle();
        for (const Failure &failure : harness.failures())
            std::fprintf(stderr, "FAIL %s\n", qPrintable(failure.what));
        if (!settled)
            std::fprintf(stderr, "FAIL %d calls were never answered\n", harness.outstanding());
        if (QFile::exists(canary))
            std::fprintf(stderr, "FAIL text sent on a channel ran as a command\n");
        // Any failure, unanswered call or canary sets the status to 1; only a run with none of
        // them prints the summary.
        if (!harness.failures().isEmpty() || !settled || QFile::exists(canary))
            status = 1;
        else
            std::printf("channel handler fuzz: %d calls, %d answered with an error, no failures\n", harness.calls(),
                        harness.errors());
    }
    return status;
}
