#pragma once

#include <QMargins>
#include <QStringList>
#include <QWidget>

#include <functional>

class GlassButton;

// The start button of a processing panel: the app's glass button in its accent style. While a tool its action
// needs is missing, it shows an install prompt naming the first missing tool in place of the action; pressing
// the prompt opens the settings window. It follows the availability service as its answers change.
class CliAwareButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr QMargins defaultInsets{0, 12, 0, 12};

    CliAwareButton(QStringList requiredTools, std::function<void()> onPressed, QString child,
                   bool disabled = false, QMargins insets = defaultInsets, QWidget *parent = nullptr);

    void setRequiredTools(const QStringList &tools);
    void setOnPressed(std::function<void()> onPressed);
    void setChild(const QString &child);
    // The action's own disabled state; the install prompt stays active regardless.
    void setActionDisabled(bool disabled);
    bool isActionDisabled() const { return _disabled; }

    // What the button shows now.
    bool showsInstallPrompt() const { return !_missingTool.isEmpty(); }
    QString shownText() const;
    bool isActive() const;
    GlassButton *button() const { return _button; }

    // The fallback when the settings window cannot be asked for: a dialog offering it again.
    static void showInstallDialog(QWidget *parent, const QString &tool);

private:
    void rebuild();
    static void openNativeSettings(QWidget *parent, const QString &tool);

    QStringList _requiredTools;
    std::function<void()> _onPressed;
    QString _child;
    bool _disabled;
    QMargins _insets;
    QString _missingTool;
    GlassButton *_button = nullptr;
};
