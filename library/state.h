#pragma once

#include "library/utils/cli/setup_step.h"
#include "library/utils/observable.h"

#include <QCoroTask>
#include <QSizeF>
#include <QString>

#include <optional>

// The panel's mode. Declaration order is the order of `allAppModes()`.
enum class AppMode { panel, pin, minify, archive, extractAudio, convertToIco, downloadVideo, downloadMedia };

struct AppModeInfo {
    QString name;        // the identifier, used as a key
    QString displayName; // only the misc-tool modes have one
    QSizeF windowSize;   // the panel window's frame size in points
};

const AppModeInfo &modeInfo(AppMode mode);
const QList<AppMode> &allAppModes();

// Window sizes of the full-window screens.
inline constexpr QSizeF aboutWindowSize{360, 360};
inline constexpr QSizeF cropWindowSize{980, 680};

// Process-wide state, created on first use and shared by every reader for the life of the process.
Observable<AppMode> &appMode();
ObservableSet &items();
ObservableSet &selectedItems();
Observable<bool> &isAboutApp();
Observable<bool> &isSetupApp();
Observable<bool> &isCropApp();
Observable<std::optional<bool>> &setupSuccess();
Observable<std::optional<SetupStep>> &setupStep();  // the step last reported
Observable<std::optional<SetupStep>> &setupError(); // the step at which the setup failed
Observable<bool> &updateAvailable();
Observable<bool> &isCheckingForUpdate();
Observable<std::optional<QString>> &updateVersion();
Observable<std::optional<QString>> &updateError();

// The only way to change mode. Choosing the current mode again without `force` returns to `panel`.
QCoro::Task<> handleModeChanged(AppMode mode, bool force = false);
QCoro::Task<> handleDefaultMode();

// The window rectangle of `size` centred on `center`, in screen space (lower-left corner, y up).
QRectF frameAround(QPointF center, QSizeF size);
