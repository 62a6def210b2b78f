// Where the platform cannot say where the pointer is (Wayland tells a program only while the pointer is over its
// own windows), the panel still opens: on the primary screen, inside its available area.
#include "host/main_panel_window.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>

class TestPointerlessPlacement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void thePanelGoesOnThePrimaryScreen_data()
    {
        QTest::addColumn<QRectF>("frame"); // asked for, in screen space
        QTest::newRow("far off every screen") << QRectF(50000, 50000, 316, 240);
        QTest::newRow("about the centre") << QRectF(400, 300, 316, 240);
    }
    void thePanelGoesOnThePrimaryScreen()
    {
        QFETCH(QRectF, frame);
        MainPanelWindow window({}, MainPanelWindow::AppLibrary::skip);
        QCursor::setPos(-20000, -20000);
        QCOMPARE(QGuiApplication::screenAt(QCursor::pos()), nullptr);
        QVERIFY(window.setFrameInScreenSpace(frame, false));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(available.contains(window.geometry()), qPrintable(QDebug::toString(window.geometry())));
        QCOMPARE(window.geometry().size(), frame.size().toSize());
    }
};

int main(int argc, char *argv[])
{
    // A platform that, like Wayland, reports no pointer outside the program's windows; Qt reads it at start.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TestPointerlessPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_pointerless_placement.moc"
