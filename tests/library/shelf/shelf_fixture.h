#pragma once

// Shared by the shelf's tests: a stand-in for the host program on the other end of the real channels, log capture,
// state reset and picture helpers. Not a test program of its own.

#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "library/state.h"
#include "library/utils/app_context.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_appearance.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <functional>

// The host's side of the drop, dropdown and tooltip channels, answering as the real host would for what the shelf
// asks, and recording every request. (The real host is tested under tests/host.)
class FakeHostForTests
{
public:
    using Handler = std::function<engine::MethodResult(const engine::Value &arguments)>;

    FakeHostForTests()
        : drop(QStringLiteral("local.dropnest.macos/drop"), messenger.hostEndpoint()),
          dropdown(QStringLiteral("local.dropnest.macos/dropdown"), messenger.hostEndpoint()),
          tooltip(QStringLiteral("local.dropnest.macos/tooltip"), messenger.hostEndpoint())
    {
        surface.setObjectName(QStringLiteral("engineView"));
        appContext::set(messenger.appEndpoint(), &surface);
        record(drop, dropCalls, &dropHandlers);
        record(dropdown, dropdownCalls, nullptr);
        record(tooltip, tooltipCalls, nullptr);
        resetHandlers();
    }

    void resetHandlers()
    {
        dropHandlers.clear();
        dropHandlers.insert(QStringLiteral("center"), [](const engine::Value &) {
            return engine::MethodResult::success(engine::ValueList{500.0, 500.0});
        });
        dropHandlers.insert(QStringLiteral("getFileIcon"), [](const engine::Value &path) {
            return engine::MethodResult::success(iconPng(path.toString()));
        });
        dropHandlers.insert(QStringLiteral("shareXFiles"), [](const engine::Value &) {
            return engine::MethodResult::success(QStringLiteral("Copy"));
        });
    }

    void clearCalls()
    {
        dropCalls.clear();
        dropdownCalls.clear();
        tooltipCalls.clear();
    }

    QList<engine::MethodCall> dropCallsNamed(const QString &method) const
    {
        QList<engine::MethodCall> found;
        for (const engine::MethodCall &call : dropCalls) {
            if (call.method == method)
                found.append(call);
        }
        return found;
    }

    // A file-type icon as the host would send it: a page with a folded corner, coloured by kind, as PNG.
    static QByteArray iconPng(const QString &path)
    {
        const QString suffix = QFileInfo(path).suffix().toLower();
        QColor tint(110, 120, 135);
        if (QStringList{"png", "jpg", "jpeg", "gif", "webp", "pdf"}.contains(suffix))
            tint = QColor(52, 168, 83);
        else if (QStringList{"mp4", "mov", "mkv", "webm"}.contains(suffix))
            tint = QColor(234, 67, 53);
        else if (QStringList{"mp3", "wav", "m4a"}.contains(suffix))
            tint = QColor(156, 39, 176);
        QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath page;
        page.moveTo(28, 10);
        page.lineTo(80, 10);
        page.lineTo(104, 34);
        page.lineTo(104, 114);
        page.quadTo(104, 118, 100, 118);
        page.lineTo(28, 118);
        page.quadTo(24, 118, 24, 114);
        page.lineTo(24, 14);
        page.quadTo(24, 10, 28, 10);
        painter.setPen(QPen(QColor(0, 0, 0, 60), 2));
        painter.setBrush(QColor(250, 250, 252));
        painter.drawPath(page);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 222, 228));
        painter.drawPolygon(QPolygonF{QPointF(80, 10), QPointF(80, 34), QPointF(104, 34)});
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(30, 70, 68, 28), 5, 5);
        QFont font;
        font.setPixelSize(18);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(30, 70, 68, 28), Qt::AlignCenter, suffix.left(4).toUpper());
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }

    engine::Messenger messenger;
    QWidget surface;
    engine::MethodChannel drop;
    engine::MethodChannel dropdown;
    engine::MethodChannel tooltip;
    QList<engine::MethodCall> dropCalls;
    QList<engine::MethodCall> dropdownCalls;
    QList<engine::MethodCall> tooltipCalls;
    QHash<QString, Handler> dropHandlers;

private:
    static void record(engine::MethodChannel &channel, QList<engine::MethodCall> &calls, QHash<QString, Handler> *handlers)
    {
        channel.setMethodCallHandler([&calls, handlers](const engine::MethodCall &call,
                                                        const engine::MethodChannel::ResultCallback &reply) {
            calls.append(call);
            // The host answers nothing to a drag session; the app library does not wait for it.
            if (call.method == u"performDragSession")
                return;
            const auto handler = handlers ? handlers->constFind(call.method) : QHash<QString, Handler>::const_iterator();
            if (handlers && handler != handlers->constEnd())
                reply((*handler)(call.arguments));
            else
                reply(engine::MethodResult::success());
        });
    }
};

inline void resetShelfState(AppMode mode = AppMode::pin)
{
    selectedItems() = ItemSet();
    items() = ItemSet();
    appMode() = mode;
    setupSuccess() = std::optional<bool>(true);
    isSetupApp() = false;
    isAboutApp() = false;
}

// Files that exist, in a folder of the test's own.
inline QStringList makeFiles(const QDir &dir, const QStringList &names, int bytes = 1536)
{
    QStringList paths;
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(bytes, 'x'));
        paths.append(file.fileName());
    }
    return paths;
}

// Where pictures of the tests go: <build>/artifacts.
inline QString artifactPath(const QString &name)
{
    QDir dir(qEnvironmentVariable("DROPNEST_BIN_DIR") + QStringLiteral("/../artifacts"));
    dir.mkpath(QStringLiteral("."));
    return dir.absoluteFilePath(name);
}

inline bool colorsNear(const QColor &a, const QColor &b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

using testSupport::appearancePalette;
using testSupport::applyAppearance;

// Saves a picture of `widget` under <build>/artifacts and returns it.
inline QImage saveArtifact(QWidget *widget, const QString &name)
{
    const QPixmap picture = widget->grab();
    const QString path = artifactPath(name);
    picture.save(path);
    qInfo().noquote() << "picture:" << path;
    return picture.toImage();
}

// Lets the event loop run until animations settle.
inline void settle(int ms = 700)
{
    QTest::qWait(ms);
}

// Shows `mode` at its panel size and lets it settle, as the host does when the app library switches modes.
inline void showMode(FakeHostForTests &host, AppMode mode)
{
    appMode() = mode;
    host.surface.resize(modeInfo(mode).windowSize.toSize());
    QTest::qWait(50);
    settle();
}
