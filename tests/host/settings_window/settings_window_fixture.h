#pragma once

// Shared by the settings window's tests: the settings store of the test's own home, the events the host sends on
// the settings channel, the window's alerts and file panels. Not a test program of its own.

#include "tests/host/host_test_support.h"

#include "engine/codec.h"
#include "host/settings_bridge.h"
#include "host/settings_table.h"
#include "host/settings_window/settings_window.h"
#include "host/settings_window/settings_window_controller.h"
#include "library/services/settings_service.h"
#include "library/utils/async.h"
#include "tests/support/message_boxes.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace settingsWindowTest {

inline QSettings nativeStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Dropnest"),
                     QStringLiteral("Dropnest"));
}

// Qt's file dialogs remember the folders they showed in the test's home; every run starts from none.
inline void forgetFileDialogHistory()
{
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/QtProject.conf"));
}

inline void clearTableKeys()
{
    for (const SettingDefinition &setting : settingsTable())
        SettingsBridge::setSetting(setting.key, engine::Value());
}

// The host's events on the settings channel, recorded on their way to the app library. "settingChanged" still
// reaches it; "openInstall" does not, since it would open a web page.
class SettingsEventRecorder
{
public:
    explicit SettingsEventRecorder(MainPanelWindow &window)
    {
        window.engineViewController()->messenger()->appEndpoint()->setMessageHandler(
            QString::fromLatin1(MainPanelWindow::settingsChannelName),
            [this](const QByteArray &message, engine::MessengerEndpoint::Reply reply) {
                const engine::MethodCall call = engine::codec::decodeMethodCall(message);
                events.append(call);
                if (call.method != u"settingChanged") {
                    reply(engine::codec::encodeResult(engine::MethodResult::success()));
                    return;
                }
                runDetached([](engine::MethodCall call, engine::MessengerEndpoint::Reply reply) -> QCoro::Task<> {
                    const engine::Value value = co_await SettingsService::handleMethodCall(call);
                    reply(engine::codec::encodeResult(engine::MethodResult::success(value)));
                }(call, reply),
                            QStringLiteral("settingChanged"));
            });
    }

    QList<engine::MethodCall> named(const QString &method) const
    {
        QList<engine::MethodCall> found;
        for (const engine::MethodCall &call : events) {
            if (call.method == method)
                found.append(call);
        }
        return found;
    }

    // The values announced for `key`, in order.
    QList<engine::Value> changesOf(const QString &key) const
    {
        QList<engine::Value> values;
        for (const engine::MethodCall &call : named(QStringLiteral("settingChanged"))) {
            const engine::ValueMap change = call.arguments.toMap();
            if (change.value(QStringLiteral("key")).toString() == key)
                values.append(change.value(QStringLiteral("value")));
        }
        return values;
    }

    // The value last announced for `key`, or null.
    engine::Value lastChangeOf(const QString &key) const
    {
        const QList<engine::Value> values = changesOf(key);
        return values.isEmpty() ? engine::Value() : values.last();
    }

    QList<engine::MethodCall> events;
};

// The settings window as the app library's request opens it.
inline SettingsWindow *openThroughTheChannel(MainPanelWindow &window)
{
    hostTest::await(SettingsService::openSettings());
    SettingsWindow *settings = window.settingsWindowController()->window();
    if (settings)
        if (!QTest::qWaitForWindowExposed(settings))
            qWarning("The settings window was never exposed");
    return settings;
}

inline QList<SettingsWindow *> openSettingsWindows()
{
    QList<SettingsWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<SettingsWindow *>(widget); window && window->isVisible())
            windows.append(window);
    }
    return windows;
}

using testSupport::buttonTitles;

inline QMessageBox *shownAlert()
{
    return testSupport::shownMessageBox();
}

// Waits for an alert; none after a while gives a null pointer.
inline QMessageBox *waitForAlert()
{
    QMessageBox *box = nullptr;
    for (int tries = 0; tries < 200 && !(box = shownAlert()); ++tries)
        QTest::qWait(25);
    return box;
}

// Presses the alert's button `title` and waits for the alert to go.
inline bool pressAlertButton(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title) {
            QPointer<QMessageBox> alive(box);
            QTest::mouseClick(button, Qt::LeftButton);
            for (int tries = 0; tries < 200 && alive && alive->isVisible(); ++tries)
                QTest::qWait(25);
            return !alive || !alive->isVisible();
        }
    }
    return false;
}

inline QFileDialog *waitForFileDialog(const QString &objectName)
{
    for (int tries = 0; tries < 200; ++tries) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(widget);
                dialog && dialog->isVisible() && dialog->objectName() == objectName)
                return dialog;
        }
        QTest::qWait(25);
    }
    return nullptr;
}

} // namespace settingsWindowTest
