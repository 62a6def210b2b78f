#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <functional>

class CloseButton;
class GlassButton;
class LicenceRow;
class LicenceSheet;
class QLabel;
class QScrollArea;
class TextLink;
class UpdateButton;

// The About screen: icon, name and version with the update button, the credit line, the links, the logs
// folder and the open-source licences. It fills the panel while `isAboutApp` is true and lives while shown.
class AboutApp : public QWidget
{
    Q_OBJECT
public:
    static constexpr int dragStripHeight = 36;
    static constexpr int iconSize = 80;

    explicit AboutApp(QWidget *parent = nullptr);
    ~AboutApp() override;

    const QString &version() const { return _version; }
    QLabel *versionLabel() const { return _versionLabel; }
    UpdateButton *updateButton() const { return _updateButton; }
    CloseButton *closeButton() const { return _closeButton; }
    GlassButton *logsButton() const { return _logsButton; }
    QScrollArea *scrollArea() const { return _scroll; }
    QList<TextLink *> links() const { return _links; }
    QList<LicenceRow *> licenceRows() const { return _rows; }
    LicenceSheet *sheet() const { return _sheet; }
    void openLicence(LicenceRow *row);

    // How addresses reach the browser. Tests put a recorder here, as no browser runs under them.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);

    void launchUrl(const QUrl &address);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadVersion();
    void checkForUpdates();
    QWidget *buildContent();
    QWidget *buildLicenceSection();

    QString _version;
    QScrollArea *_scroll;
    QWidget *_dragStrip;
    CloseButton *_closeButton;
    QLabel *_versionLabel = nullptr;
    UpdateButton *_updateButton = nullptr;
    GlassButton *_logsButton = nullptr;
    QList<TextLink *> _links;
    QList<LicenceRow *> _rows;
    LicenceSheet *_sheet = nullptr;
    std::shared_ptr<bool> _alive;
};

// The close button's action: leaves the About screen, returns to the default mode and hides the panel.
QCoro::Task<> closeAboutScreen();
