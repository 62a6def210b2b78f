#include "library/app/about_app/about_app.h"

#include "library/app/about_app/about_links.h"
#include "library/app/about_app/close_button.h"
#include "library/app/about_app/keyboard_press.h"
#include "library/app/about_app/licence_row.h"
#include "library/app/about_app/licence_sheet.h"
#include "library/app/about_app/oss_licenses.h"
#include "library/app/about_app/slim_scroll_bar.h"
#include "library/app/about_app/text_link.h"
#include "library/app/about_app/update_button.h"
#include "library/elements/app_icon.h"
#include "library/elements/appearance.h"
#include "library/elements/glass_button.h"
#include "library/services/updater/updater.h"
#include "library/state.h"
#include "library/utils/async.h"
#include "library/utils/drop_channel.h"
#include "library/utils/handle_menu_item.h"
#include "library/utils/logger.h"
#include "library/utils/web_address.h"

#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

AboutApp::UrlOpener &urlOpener()
{
    static AboutApp::UrlOpener opener = openWebAddress;
    return opener;
}

QLabel *textLabel(const QString &text, int pixelSize, QFont::Weight weight, QColor color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Dragging here moves the window, as on the drop screen.
class DragStrip : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() != Qt::NoButton)
            runDetached(dropChannel().startDragging(), QStringLiteral("startDragging"));
    }
};

} // namespace

AboutApp::AboutApp(QWidget *parent) : QWidget(parent), _alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("AboutApp"));
    setAccessibleName(QStringLiteral("About Dropnest"));

    // Created first, so that Tab reaches it before the screen's other controls.
    _closeButton = new CloseButton(24, QStringLiteral("Close About"), this);
    connect(_closeButton, &QAbstractButton::clicked, this,
            [] { runDetached(closeAboutScreen(), QStringLiteral("Closing the About screen")); });

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("aboutScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes straight to the controls; the area scrolls to whichever has the focus.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    useSlimScrollBar(_scroll);
    _scroll->setWidget(buildContent());
    _scroll->widget()->setAutoFillBackground(false);

    _dragStrip = new DragStrip(this);
    _dragStrip->setObjectName(QStringLiteral("aboutDragStrip"));
    _closeButton->raise();

    runDetached(loadVersion(), QStringLiteral("Loading the version"));
}

AboutApp::~AboutApp()
{
    *_alive = false;
}

void AboutApp::setUrlOpener(UrlOpener opener)
{
    urlOpener() = opener ? std::move(opener) : UrlOpener(openWebAddress);
}

QWidget *AboutApp::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("aboutContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    column->addSpacing(20);
    auto *icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setPixmap(appIconPixmap(iconSize, devicePixelRatioF()));
    icon->setFixedSize(iconSize, iconSize);
    icon->setAccessibleName(QStringLiteral("Dropnest icon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    column->addWidget(textLabel(QStringLiteral("Dropnest"), 24, QFont::Bold, labelColor(), content), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    _versionLabel = textLabel(QStringLiteral("Version "), 13, QFont::Normal, labelColor(0.5), content);
    _versionLabel->setObjectName(QStringLiteral("versionLabel"));
    column->addWidget(_versionLabel, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    _updateButton = new UpdateButton([this] { checkForUpdates(); }, content);
    column->addWidget(_updateButton, 0, Qt::AlignHCenter);
    column->addSpacing(30);

    column->addWidget(textLabel(QStringLiteral("Developed by"), 16, QFont::Normal, labelColor(), content), 0,
                      Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(textLabel(QString::fromUtf8(aboutLinks::developerName), 18, QFont::Medium, labelColor(), content),
                      0, Qt::AlignHCenter);
    column->addSpacing(20);

    auto launch = [this](const QUrl &address) { launchUrl(address); };
    const QList<std::pair<QString, const char *>> links{{QStringLiteral("Twitter/X"), aboutLinks::twitter},
                                                       {QStringLiteral("Website"), aboutLinks::website},
                                                       {QStringLiteral("GitHub"), aboutLinks::github}};
    for (const auto &[label, address] : links) {
        auto *link = new TextLink(label, QUrl(QString::fromUtf8(address)), launch, content);
        _links.append(link);
        column->addWidget(link, 0, Qt::AlignHCenter);
        column->addSpacing(5);
    }
    GlassButton::Look plain;
    plain.plain = true;
    plain.cornerRadius = 8;
    plain.spacing = 6;
    plain.titleSize = 13;
    _logsButton = new GlassButton(QString(), QStringLiteral("Open Logs Folder →"),
                                  [] { runDetached(logger().openLogsFolder(), QStringLiteral("Opening the logs folder")); },
                                  plain, content);
    makeKeyboardPressable(_logsButton, QStringLiteral("Opens the folder with Dropnest's log files"));
    column->addWidget(_logsButton, 0, Qt::AlignHCenter);
    column->addSpacing(30);

    column->addWidget(buildLicenceSection());
    return content;
}

QWidget *AboutApp::buildLicenceSection()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("licenceSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *heading = textLabel(QStringLiteral("Open Source Licenses"), 18, QFont::Bold, labelColor(), section);
    heading->setAlignment(Qt::AlignLeft);
    column->addWidget(heading);
    column->addSpacing(10);
    for (const Package &package : ossLicenses()) {
        auto *row = new LicenceRow(package, section);
        connect(row, &QAbstractButton::clicked, this, [this, row] { openLicence(row); });
        _rows.append(row);
        column->addWidget(row);
    }
    return section;
}

void AboutApp::openLicence(LicenceRow *row)
{
    if (_sheet)
        _sheet->dismiss();
    _sheet = new LicenceSheet(row->package(), this);
    connect(_sheet, &LicenceSheet::dismissed, this, [this, row] {
        _sheet = nullptr;
        row->setFocus();
    });
}

void AboutApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _scroll->setGeometry(rect());
    _dragStrip->setGeometry(0, 0, width(), dragStripHeight);
    _closeButton->move(10, 10);
    _closeButton->raise();
    if (_sheet)
        _sheet->setGeometry(rect());
}

QCoro::Task<> AboutApp::loadVersion()
{
    const std::shared_ptr<bool> alive = _alive;
    const QString version = co_await dropChannel().getAppVersion();
    if (!*alive)
        co_return;
    _version = version;
    _versionLabel->setText(QStringLiteral("Version ") + _version);
}

void AboutApp::checkForUpdates()
{
    try {
        updater().checkForUpdates();
    } catch (const std::exception &error) {
        auto *alert = new QMessageBox(window());
        alert->setObjectName(QStringLiteral("updateCheckError"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->setIconPixmap(appIconPixmap(48, devicePixelRatioF()));
        alert->setWindowTitle(QStringLiteral("Error"));
        alert->setText(QStringLiteral("Error"));
        alert->setInformativeText(QStringLiteral("Failed to check for updates: ") + QString::fromUtf8(error.what()));
        alert->addButton(QMessageBox::Ok);
        alert->open();
    }
}

void AboutApp::launchUrl(const QUrl &address)
{
    if (!isOpenableWebAddress(address) || !urlOpener()(address))
        logger().log(QStringLiteral("Could not launch ") + address.toString());
}

QCoro::Task<> closeAboutScreen()
{
    isAboutApp() = false;
    co_await handleDefaultMode();
    co_await resetFrameAndHide();
}
