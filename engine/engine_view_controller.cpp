#include "engine/engine_view_controller.h"

#include "engine/app_entry.h"

#include <QCoreApplication>
#include <QDir>

namespace engine {

EngineViewController::EngineViewController(QObject *parent) : QObject(parent), _view(new QWidget)
{
    _view->setObjectName(QStringLiteral("engineView"));
    _view->setAttribute(Qt::WA_TranslucentBackground);
}

EngineViewController::~EngineViewController()
{
    delete _view;
}

QString EngineViewController::defaultAppLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libDropnestApp.so"));
}

bool EngineViewController::runApp(QString *error, const QString &path)
{
    _app.setFileName(path.isEmpty() ? defaultAppLibraryPath() : path);
    if (!_app.load()) {
        *error = _app.errorString();
        return false;
    }
    const auto entry = reinterpret_cast<DropnestAppEntry>(_app.resolve(DROPNEST_APP_ENTRY_SYMBOL));
    if (!entry) {
        *error = QStringLiteral("The app library has no entry point: ") + _app.errorString();
        return false;
    }
    const AppContext context{_messenger.appEndpoint(), _view};
    entry(&context);
    return true;
}

} // namespace engine
