#pragma once

#include "host/settings_window/settings_palette.h"

#include <QPixmap>
#include <QWidget>

// The window's symbols come from the project's vendored icon set (assets/icons), stroked in the colour asked for.
namespace symbols {
inline constexpr auto settings = "settings";
inline constexpr auto general = "circle-user";
inline constexpr auto launchAtLogin = "power";
inline constexpr auto trayIcon = "panel-top";
inline constexpr auto edgeDropZone = "arrow-right-to-line";
inline constexpr auto globalShortcut = "keyboard";
inline constexpr auto cliTools = "square-terminal";
inline constexpr auto mediaTools = "circle-play";
inline constexpr auto ffmpeg = "film";
inline constexpr auto gifski = "images";
inline constexpr auto imagemagick = "image";
inline constexpr auto downloadTools = "circle-arrow-down";
inline constexpr auto galleryDl = "gallery-horizontal-end";
inline constexpr auto ytDlp = "tv";
inline constexpr auto otherTools = "wrench";
inline constexpr auto sevenZip = "archive";
inline constexpr auto info = "info";
inline constexpr auto maintenance = "tool-case";
inline constexpr auto logFiles = "file-text";
inline constexpr auto clearCache = "trash-2";
inline constexpr auto exportReport = "share";
inline constexpr auto resetSettings = "rotate-cw";

// The symbol `name` at `size` points for a device of `devicePixelRatio`; null for an unknown name.
QPixmap pixmap(const QString &name, qreal size, const QColor &color, qreal devicePixelRatio);
} // namespace symbols

// A symbol alone (no tile) or on a rounded tile filled with a faint wash of its tint. The tint is read at each
// paint, so the symbol follows the appearance.
class SymbolTile : public QWidget
{
    Q_OBJECT
public:
    // `tileSize` 0 draws the bare symbol in a square of `symbolSize`.
    SymbolTile(QString symbol, settingsPalette::Tint tint, qreal symbolSize, int tileSize, QWidget *parent = nullptr);

    QString symbol() const { return _symbol; }
    // The colour the symbol is drawn in now.
    QColor color() const;
    // Destructive tiles draw in red whatever their tint.
    void setTint(settingsPalette::Tint tint);
    // A circle instead of a rounded square.
    void setCircular(bool circular);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _symbol;
    settingsPalette::Tint _tint;
    qreal _symbolSize;
    int _tileSize;
    bool _circular = false;
};
