// The whole path with the real program on an X server of its own: another program drags a file, the pointer
// shakes (XTest, like a mouse), Dropnest's panel opens just above the pointer, and the drop pins the file.
#include "tests/e2e/helpers/test_x_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString binDir()
{
    return qEnvironmentVariable("DROPNEST_BIN_DIR");
}

// A process whose output is kept line by line.
class Program
{
public:
    explicit Program(const QProcessEnvironment &environment)
    {
        _process.setProcessEnvironment(environment);
        _process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Program() { stop(); }

    bool start(const QString &program, const QStringList &arguments = {})
    {
        _process.start(program, arguments);
        return _process.waitForStarted();
    }
    void stop()
    {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.terminate();
        if (!_process.waitForFinished(3000)) {
            _process.kill();
            _process.waitForFinished();
        }
    }
    const QString &output()
    {
        _output += QString::fromUtf8(_process.readAll());
        return _output;
    }
    int count(const QString &text) { return int(output().count(text)); }
    qint64 pid() const { return _process.processId(); }

private:
    QProcess _process;
    QString _output;
};

} // namespace

class DragAndDropEndToEndTest : public QObject
{
    Q_OBJECT

    QTemporaryDir _home;
    QProcess _xvfb;
    QByteArray _display;
    QProcessEnvironment _environment;
    std::unique_ptr<TestXDisplay> _x;

    QProcessEnvironment environment(const QString &platform) const
    {
        QProcessEnvironment env = _environment;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        return env;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        QVERIFY2(QFile::exists(binDir() + QStringLiteral("/dropnest")), "DROPNEST_BIN_DIR must name the build's bin folder");
        // An X server of its own, which prints its display number when it is ready.
        _xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(_xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(_xvfb.canReadLine(), 10000);
        _display = ':' + _xvfb.readLine().trimmed();
        _x = std::make_unique<TestXDisplay>(_display);
        QVERIFY(_x->isOpen());

        _environment = QProcessEnvironment::systemEnvironment();
        const QString home = _home.path();
        _environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(_display));
        _environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        _environment.insert(QStringLiteral("HOME"), home);
        _environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        _environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        _environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        _environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        _environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        QDir(home).mkpath(QStringLiteral("tmp"));
        QDir(home).mkpath(QStringLiteral("Documents"));
    }

    void cleanupTestCase()
    {
        _x.reset();
        _xvfb.terminate();
        _xvfb.waitForFinished();
    }

    void cleanup()
    {
        _x->release();
    }

    void shakeOpensThePanelAndTheDropPinsTheFile()
    {
        const QString file = _home.filePath(QStringLiteral("report.txt"));
        QFile(file).open(QIODevice::WriteOnly);

        Program dropnest(environment(QStringLiteral("xcb")));
        QVERIFY(dropnest.start(binDir() + QStringLiteral("/dropnest")));
        QTRY_VERIFY_WITH_TIMEOUT(dropnest.output().contains(u"_MainDropAppState: initState"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(_x->findWindow(QStringLiteral("Dropnest")).has_value(), 10000);
        QVERIFY(!_x->findWindow(QStringLiteral("Dropnest"))->mapped);

        Program source(environment(QStringLiteral("xcb")));
        QVERIFY(source.start(QCoreApplication::applicationDirPath() + QStringLiteral("/drag_source"),
                             {QStringLiteral("--x"), QStringLiteral("100"), QStringLiteral("--y"), QStringLiteral("600"),
                              QStringLiteral("--file"), file}));
        QTRY_VERIFY_WITH_TIMEOUT(source.output().contains(u"ready"), 10000);

        // Press on the source and pull the file out of it.
        _x->moveTo(180, 680);
        _x->press();
        for (int i = 0; i < 12; ++i) {
            _x->moveBy(20, 0);
            QTest::qWait(20);
        }
        QTest::qWait(200);
        // Shake left and right.
        for (int i = 0; i < 8; ++i) {
            _x->moveBy(i % 2 == 0 ? -80 : 80, 0);
            QTest::qWait(25);
        }
        QTRY_VERIFY_WITH_TIMEOUT(dropnest.output().contains(u"Frame set and made visible"), 10000);

        // The panel opened where the first shake was seen: its lower edge at the pointer, centred on it.
        const QRegularExpressionMatch shake =
            QRegularExpression(QStringLiteral("Shake detected at position: \\(([-\\d.]+), ([-\\d.]+)\\)")).match(dropnest.output());
        QVERIFY(shake.hasMatch());
        const QPointF at(shake.captured(1).toDouble(), _x->screenSize().height() - shake.captured(2).toDouble());
        std::optional<TestXDisplay::WindowState> panel;
        auto describe = [&]() -> QString {
            const auto state = _x->findWindow(QStringLiteral("Dropnest"));
            const QString where = QStringLiteral("panel %1 mapped %2 at %3,%4 %5x%6\n")
                       .arg(state ? "found" : "missing")
                       .arg(state && state->mapped)
                       .arg(state ? state->geometry.x() : 0)
                       .arg(state ? state->geometry.y() : 0)
                       .arg(state ? state->geometry.width() : 0)
                       .arg(state ? state->geometry.height() : 0);
            return where + dropnest.output().right(3000);
        };
        QTRY_VERIFY2_WITH_TIMEOUT((panel = _x->findWindow(QStringLiteral("Dropnest"))) && panel->mapped &&
                                      panel->geometry.size() == QSize(66, 234),
                                  qPrintable(describe()), 5000);
        QCOMPARE(panel->geometry.y() + panel->geometry.height(), qRound(at.y()));
        QCOMPARE(panel->geometry.x() + panel->geometry.width() / 2, qRound(at.x()));
        QCOMPARE(dropnest.count(QStringLiteral("Processing first shake detection")), 1);

        // Into the panel and let go.
        const QPoint target = panel->geometry.topLeft() + QPoint(panel->geometry.width() - 33, 40);
        const QPoint from = _x->pointer();
        for (int i = 1; i <= 10; ++i) {
            _x->moveTo(from.x() + (target.x() - from.x()) * i / 10, from.y() + (target.y() - from.y()) * i / 10);
            QTest::qWait(30);
        }
        QTest::qWait(300);
        _x->release();

        QTRY_VERIFY_WITH_TIMEOUT(dropnest.output().contains(u"Added file URL path: " + file), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dropnest.output().contains(u"Items changed: 1 items"), 5000);
        // The drag concludes after the drop.
        QTRY_VERIFY_WITH_TIMEOUT(dropnest.output().contains(u"Post-frame callback: checking items"), 5000);
        QVERIFY(dropnest.output().indexOf(u"Items changed: 1 items") < dropnest.output().lastIndexOf(u"Post-frame callback: checking items"));
    }

    void plainPressAndShakeSendsNothing()
    {
        Program dropnest(environment(QStringLiteral("xcb")));
        QVERIFY(dropnest.start(binDir() + QStringLiteral("/dropnest")));
        QTRY_VERIFY_WITH_TIMEOUT(dropnest.output().contains(u"_MainDropAppState: initState"), 20000);

        _x->moveTo(900, 700);
        _x->press();
        for (int i = 0; i < 10; ++i) {
            _x->moveBy(i % 2 == 0 ? -80 : 80, 0);
            QTest::qWait(25);
        }
        _x->release();
        QTest::qWait(1500);
        QVERIFY(!dropnest.output().contains(u"Shake detected"));
        QVERIFY(!dropnest.output().contains(u"Post-frame callback"));
        QVERIFY(!_x->findWindow(QStringLiteral("Dropnest"))->mapped);
    }

    void withoutGlobalPointerEventsEverythingElseRuns()
    {
        Program dropnest(environment(QStringLiteral("offscreen")));
        QVERIFY(dropnest.start(binDir() + QStringLiteral("/dropnest")));
        QTRY_VERIFY_WITH_TIMEOUT(dropnest.output().contains(u"_MainDropAppState: initState"), 20000);
        QTest::qWait(300);
        QCOMPARE(dropnest.count(QStringLiteral("Shake detection is unavailable")), 1);
    }
};

QTEST_GUILESS_MAIN(DragAndDropEndToEndTest)
#include "test_drag_and_drop.moc"
