#include "library/state.h"

#include "library/utils/async.h"
#include "library/utils/drop_channel.h"

#include <QRectF>

using namespace std::chrono_literals;

const AppModeInfo &modeInfo(AppMode mode)
{
    // Indexed by the enumeration's value, in declaration order.
    static const AppModeInfo table[] = {
        {QStringLiteral("panel"), {}, {66, 234}},
        {QStringLiteral("pin"), {}, {316, 240}},
        {QStringLiteral("minify"), {}, {316, 468}},
        {QStringLiteral("archive"), {}, {316, 432}},
        {QStringLiteral("extractAudio"), QStringLiteral("Extract Audio"), {316, 468}},
        {QStringLiteral("convertToIco"), QStringLiteral("Convert to ICO"), {316, 468}},
        {QStringLiteral("downloadVideo"), QStringLiteral("Download Video"), {316, 468}},
        {QStringLiteral("downloadMedia"), QStringLiteral("Download Media"), {316, 468}},
    };
    return table[int(mode)];
}

const QList<AppMode> &allAppModes()
{
    static const QList<AppMode> modes{AppMode::panel,        AppMode::pin,          AppMode::minify,
                                      AppMode::archive,      AppMode::extractAudio, AppMode::convertToIco,
                                      AppMode::downloadVideo, AppMode::downloadMedia};
    return modes;
}

#define DROPNEST_STATE(Type, name, initial)                                                                            \
    Type &name()                                                                                                       \
    {                                                                                                                  \
        static Type value{initial};                                                                                    \
        return value;                                                                                                  \
    }

DROPNEST_STATE(Observable<AppMode>, appMode, AppMode::panel)
DROPNEST_STATE(ObservableSet, items, ItemSet())
DROPNEST_STATE(ObservableSet, selectedItems, ItemSet())
DROPNEST_STATE(Observable<bool>, isAboutApp, false)
DROPNEST_STATE(Observable<bool>, isSetupApp, false)
DROPNEST_STATE(Observable<bool>, isCropApp, false)
DROPNEST_STATE(Observable<std::optional<bool>>, setupSuccess, std::nullopt)
DROPNEST_STATE(Observable<std::optional<SetupStep>>, setupStep, std::nullopt)
DROPNEST_STATE(Observable<std::optional<SetupStep>>, setupError, std::nullopt)
DROPNEST_STATE(Observable<bool>, updateAvailable, false)
DROPNEST_STATE(Observable<bool>, isCheckingForUpdate, false)
DROPNEST_STATE(Observable<std::optional<QString>>, updateVersion, std::nullopt)
DROPNEST_STATE(Observable<std::optional<QString>>, updateError, std::nullopt)

#undef DROPNEST_STATE

QRectF frameAround(QPointF center, QSizeF size)
{
    return QRectF(center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height());
}

QCoro::Task<> handleModeChanged(AppMode mode, bool force)
{
    const AppMode leaving = appMode();
    const AppMode target = (mode == leaving && !force) ? AppMode::panel : mode;
    const QSizeF size = modeInfo(target).windowSize;

    runDetached(dropChannel().setMinimumSize(size), QStringLiteral("setMinimumSize"));
    const QPointF center = co_await dropChannel().center();
    runDetached(dropChannel().setFrame(frameAround(center, size), true), QStringLiteral("setFrame"));
    // Let the window start growing before the wider content is laid out in it.
    if (leaving == AppMode::panel)
        co_await delay(100ms);
    appMode() = target;
}

QCoro::Task<> handleDefaultMode()
{
    co_await handleModeChanged(AppMode::panel);
}
