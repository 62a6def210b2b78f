#pragma once

// Shared by the About screen's tests: the app library's screens on a stand-in host that reports `version`.

#include "library/app/main_app.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QVBoxLayout>

inline MainApp *startScreensAtAboutSize(FakeHostForTests &host, const QString &version)
{
    host.dropHandlers.insert(QStringLiteral("getAppVersion"), [version](const engine::Value &) {
        return engine::MethodResult::success(version);
    });
    auto *layout = new QVBoxLayout(&host.surface);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *app = new MainApp(&host.surface);
    layout->addWidget(app);
    host.surface.resize(aboutWindowSize.toSize());
    host.surface.show();
    return app;
}
