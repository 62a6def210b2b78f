/*
 * Drives NativeTooltips from the app side of one in-process messenger. Each test sends an
 * updateTooltip call on the tooltip channel and waits for its reply. It then reads the host's
 * state through textAt, tagFor, textForTag and rectangleCount. The fixture is built once in
 * initTestCase and shared by every test, so rectangles registered by earlier tests stay in place.
 * That is why each test uses its own tooltip id and compares counts against a value taken
 * beforehand.
 */
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "host/native_tooltips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

// The host's tooltip rectangles over the drawing surface, driven over the real tooltip channel.
class TestNativeTooltips : public QObject
{
    Q_OBJECT

private:
    engine::Messenger *_messenger = nullptr;
    QWidget *_surface = nullptr;
    QWidget *_child = nullptr;
    NativeTooltips *_tooltips = nullptr;
    engine::MethodChannel *_app = nullptr;

    // Sends one updateTooltip call and spins the event loop until the reply callback fills
    // outcome. If no reply comes within qWaitFor's default wait, it returns a TIMEOUT error, so
    // the caller's isSuccess check fails instead of hanging.
    engine::MethodResult update(const engine::Value &arguments)
    {
        std::optional<engine::MethodResult> outcome;
        _app->invokeMethod(QStringLiteral("updateTooltip"), arguments,
                           [&outcome](const engine::MethodResult &result) { outcome = result; });
        if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }))
            return engine::MethodResult::error("TIMEOUT", "no reply");
        return *outcome;
    }

    // Builds the argument map with every key of an update, with remove defaulting to false;
    // invalidUpdatesChangeNothing deletes one key from it to make a malformed call.
    static engine::ValueMap tooltip(const QString &id, const QString &text, QRectF rect, bool remove = false)
    {
        return {{"tooltipId", id}, {"text", text}, {"x", rect.x()}, {"y", rect.y()},
                {"width", rect.width()}, {"height", rect.height()}, {"remove", remove}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        _messenger = new engine::Messenger; // outlives the channels on it
        _surface = new QWidget;
        _surface->resize(316, 240);
        // A widget of the app library's screens lies over the surface, as the real screens do.
        _child = new QWidget(_surface);
        _child->setGeometry(0, 0, 316, 240);
        _surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(_surface));
        // The host side sits on the host endpoint; the app channel on the other endpoint uses the
        // same channel name, so calls through _app reach it.
        _tooltips = new NativeTooltips(_messenger->hostEndpoint(), _surface);
        _app = new engine::MethodChannel(QString::fromLatin1(NativeTooltips::channelName), _messenger->appEndpoint());
    }

    void anUpdateRegistersARectangleThatShowsItsText()
    {
        QVERIFY(update(tooltip("tooltip_1", "Drop files here to pin them", QRectF(264, 10, 48, 48))).isSuccess());
        // The rectangle spans x 264 to 312 and y 10 to 58, so (280, 30) is inside it, while (10,
        // 10) is outside and yields no text.
        QCOMPARE(_tooltips->textAt(QPointF(280, 30)), std::optional<QString>("Drop files here to pin them"));
        QCOMPARE(_tooltips->textAt(QPointF(10, 10)), std::nullopt);

        // Resting the pointer over the child widget inside the rectangle shows the system tooltip.
        QHelpEvent help(QEvent::ToolTip, QPoint(280 - 0, 30), _child->mapToGlobal(QPoint(280, 30)));
        // sendEvent delivers the help event to the child synchronously; QTRY_VERIFY then lets the
        // event loop run until the tooltip shows.
        QApplication::sendEvent(_child, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Drop files here to pin them"));
        // Hiding the tooltip keeps it from carrying into later tests.
        QToolTip::hideText();
    }

    void anotherUpdateForTheSameIdReplacesIt()
    {
        QVERIFY(update(tooltip("tooltip_2", "Old", QRectF(0, 0, 50, 50))).isSuccess());
        // The first registration's tag is kept to check that replacing the id retires it.
        const int oldTag = *_tooltips->tagFor("tooltip_2");
        QVERIFY(update(tooltip("tooltip_2", "New", QRectF(100, 100, 50, 50))).isSuccess());
        // An empty text for the old tag shows the second update dropped the old entry rather than
        // adding one beside it.
        QCOMPARE(_tooltips->textForTag(oldTag), QString());
        QCOMPARE(_tooltips->textForTag(*_tooltips->tagFor("tooltip_2")), QStringLiteral("New"));
        // (10, 10) lay only in the old rectangle, so nothing answers there now.
        QCOMPARE(_tooltips->textAt(QPointF(10, 10)), std::nullopt);
        QCOMPARE(_tooltips->textAt(QPointF(120, 120)), std::optional<QString>("New"));
    }

    void aRemovalDropsTheRectangle()
    {
        QVERIFY(update(tooltip("tooltip_3", "Gone soon", QRectF(0, 150, 40, 40))).isSuccess());
        const int tag = *_tooltips->tagFor("tooltip_3");
        QVERIFY(update(tooltip("tooltip_3", "Gone soon", QRectF(0, 150, 40, 40), true)).isSuccess());
        QCOMPARE(_tooltips->tagFor("tooltip_3"), std::nullopt);
        QCOMPARE(_tooltips->textForTag(tag), QString());
        // Removing an id that was never registered still succeeds.
        QVERIFY(update(tooltip("tooltip_never", "", QRectF(), true)).isSuccess());
    }

    void invalidUpdatesChangeNothing()
    {
        // Taken first because earlier tests leave their rectangles in the shared fixture.
        const qsizetype before = _tooltips->rectangleCount();
        engine::ValueMap missing = tooltip("tooltip_4", "x", QRectF(0, 0, 1, 1));
        // An update without the remove key is refused as a whole.
        missing.remove("remove");
        const engine::MethodResult result = update(missing);
        QCOMPARE(result.errorCode(), QStringLiteral("INVALID_ARGUMENTS"));
        QCOMPARE(result.errorMessage(), QStringLiteral("Invalid arguments for updateTooltip"));
        QCOMPARE(_tooltips->rectangleCount(), before);
        std::optional<engine::MethodResult> other;
        _app->invokeMethod(QStringLiteral("somethingElse"), {}, [&other](const engine::MethodResult &r) { other = r; });
        QTRY_VERIFY(other.has_value());
        // A method the host does not handle answers not implemented rather than with an error
        // code.
        QVERIFY(other->isNotImplemented());
    }
};

QTEST_MAIN(TestNativeTooltips)
#include "test_native_tooltips.moc"
