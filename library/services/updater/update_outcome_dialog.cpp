#include "library/services/updater/update_outcome_dialog.h"

#include "library/elements/app_icon.h"
#include "library/utils/app_context.h"
#include "library/utils/logger.h"
#include "library/utils/web_address.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

void showUpdateOutcome(const Updater::Outcome &outcome, const QString &currentVersion)
{
    QWidget *surface = appContext::surface();
    QWidget *panel = surface && surface->window()->isVisible() ? surface->window() : nullptr;
    auto *box = new QMessageBox(panel);
    box->setObjectName(QStringLiteral("updateOutcome"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(panel ? Qt::WindowModal : Qt::ApplicationModal);
    box->setWindowTitle(QStringLiteral("Software Update"));
    box->setIconPixmap(appIconPixmap(64, box->devicePixelRatioF()));

    switch (outcome.kind) {
    case Updater::Outcome::Kind::updateAvailable: {
        const AppcastItem item = *outcome.item;
        box->setText(QStringLiteral("A new version of Dropnest is available."));
        box->setInformativeText(QStringLiteral("Dropnest %1 is available; you have %2. The download opens in your "
                                               "web browser.")
                                    .arg(item.displayVersion(), currentVersion));
        QPushButton *download = box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
        download->setAccessibleDescription(QStringLiteral("Opens the download address in your web browser"));
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(download);
        QObject::connect(box, &QMessageBox::buttonClicked, box, [box, download, item](QAbstractButton *clicked) {
            if (clicked != download)
                return;
            if (!openWebAddress(item.downloadUrl))
                logger().log(QStringLiteral("Could not launch ") + item.downloadUrl.toString(), LogLevel::warning);
        });
        break;
    }
    case Updater::Outcome::Kind::upToDate:
        box->setText(QStringLiteral("You're up to date."));
        box->setInformativeText(QStringLiteral("Dropnest %1 is the newest version available.").arg(currentVersion));
        box->addButton(QMessageBox::Ok);
        break;
    case Updater::Outcome::Kind::failed:
        box->setText(QStringLiteral("Dropnest could not check for updates."));
        box->setInformativeText(outcome.error);
        box->addButton(QMessageBox::Ok);
        break;
    }
    box->open();
}
