#include "library/app/main_drop/main_sidebar.h"

#include "library/utils/utils.h"
#include "library/app/main_drop/shelf_items.h"
#include "library/elements/icons.h"
#include "library/elements/native_tooltip.h"
#include "library/elements/side_button.h"
#include "library/utils/async.h"

#include <QVBoxLayout>

namespace {
bool isMiscMode(AppMode mode)
{
    return mode == AppMode::extractAudio || mode == AppMode::convertToIco || mode == AppMode::downloadVideo ||
           mode == AppMode::downloadMedia;
}
} // namespace

MainSidebar::MainSidebar(ModeChange onModeChanged, std::function<void(const QString &)> onTooltipShow,
                         std::function<void()> onTooltipHide, QWidget *parent)
    : QWidget(parent), _onModeChanged(std::move(onModeChanged))
{
    setObjectName(QStringLiteral("MainSidebar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addStretch(1);

    auto add = [&](const QString &icon, const QString &name, const QString &title, const QString &description,
                   std::function<void(const QStringList &)> onDrop, std::function<void()> onTap) {
        SideButton::Config config;
        config.icon = icon;
        config.name = name;
        config.title = title;
        config.description = description;
        config.onDrop = std::move(onDrop);
        config.onTap = std::move(onTap);
        config.onTooltipShow = onTooltipShow;
        config.onTooltipHide = onTooltipHide;
        auto *button = new SideButton(std::move(config));
        _buttons.append(button);
        column->addWidget(new NativeTooltip(button, description), 0, Qt::AlignHCenter);
    };

    add(QString::fromLatin1(icons::pin), QStringLiteral("pin"), QStringLiteral("Pin"), QStringLiteral("Drop files here to pin them"),
        [this](const QStringList &dropped) {
            pinItems(dropped);
            changeMode(AppMode::pin);
        },
        [this] { changeMode(AppMode::pin); });
    add(QString::fromLatin1(icons::minify), QStringLiteral("minify"), QStringLiteral("Minify"),
        QStringLiteral("Drop images and videos here to minify their size"),
        [this](const QStringList &dropped) {
            handleAction(
                [this, dropped] {
                    const QStringList media = videoPaths(dropped) + imagePaths(dropped);
                    changeMode(AppMode::minify);
                    pinItems(media);
                },
                dropped);
        },
        [this] { handleAction([this] { changeMode(AppMode::minify); }); });
    add(QString::fromLatin1(icons::archive), QStringLiteral("archive"), QStringLiteral("Archive"),
        QStringLiteral("Drop files here to archive them into a .zip"),
        [this](const QStringList &dropped) {
            handleAction(
                [this, dropped] {
                    pinItems(dropped);
                    changeMode(AppMode::archive);
                },
                dropped);
        },
        [this] { handleAction([this] { changeMode(AppMode::archive); }); });
    add(QString::fromLatin1(icons::misc), QStringLiteral("misc"), QStringLiteral("Tools"),
        QStringLiteral("Drop files here to open other tools"),
        [this](const QStringList &dropped) {
            handleAction(
                [this, dropped] {
                    pinItems(dropped);
                    handleMiscModeChange(dropped);
                },
                dropped);
        },
        [this] { handleAction([this] { handleMiscModeChange(); }); });
    column->addStretch(1);

    _modeListener = appMode().addListener([this] { refreshSelection(); });
    // The actions read the setup state when they run; the buttons themselves look the same either way.
    _setupListener = setupSuccess().addListener([this] { refreshSelection(); });
    refreshSelection();
}

MainSidebar::~MainSidebar()
{
    appMode().removeListener(_modeListener);
    setupSuccess().removeListener(_setupListener);
}

SideButton *MainSidebar::button(const QString &name) const
{
    for (SideButton *button : _buttons) {
        if (button->config().name == name)
            return button;
    }
    return nullptr;
}

void MainSidebar::refreshSelection()
{
    const AppMode mode = appMode();
    button(QStringLiteral("pin"))->setSelected(mode == AppMode::pin);
    button(QStringLiteral("minify"))->setSelected(mode == AppMode::minify);
    button(QStringLiteral("archive"))->setSelected(mode == AppMode::archive);
    button(QStringLiteral("misc"))->setSelected(isMiscMode(mode));
}

void MainSidebar::changeMode(AppMode mode, bool force)
{
    runDetached(_onModeChanged(mode, force), QStringLiteral("handleModeChanged"));
}

void MainSidebar::handleAction(const std::function<void()> &action, const QStringList &dropped)
{
    if (setupSuccess().value() == std::optional<bool>(true)) {
        action();
        return;
    }
    // Dropped files are not lost while the tools are being set up: they wait on the shelf. (Pinning nothing would
    // still assign the sets, and an empty shelf that changes hides the panel.)
    if (!dropped.isEmpty())
        pinItems(dropped);
    isSetupApp() = true;
    isAboutApp() = false;
    changeMode(AppMode::pin, true);
}

AppMode MainSidebar::miscModeFor(const QStringList &paths)
{
    auto any = [&paths](bool (*test)(const QString &)) {
        return std::any_of(paths.begin(), paths.end(), test);
    };
    if (any(isVideoFile))
        return AppMode::extractAudio;
    if (any(isImageFile))
        return AppMode::convertToIco;
    if (any(isAudioFile))
        return AppMode::extractAudio;
    if (any(isUrl))
        return AppMode::downloadMedia;
    return AppMode::extractAudio;
}

void MainSidebar::handleMiscModeChange(std::optional<QStringList> paths)
{
    changeMode(miscModeFor(paths.value_or(selectedItems().value().toList())));
}
