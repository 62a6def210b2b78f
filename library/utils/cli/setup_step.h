#pragma once

#include <QList>
#include <QString>

// The steps of the tool setup, in the order the flow passes them.
enum class SetupStep {
    checkingHomebrew,
    installingHomebrew,
    homebrewInstalled,
    checkingSevenZip,
    installingSevenZip,
    checkingFfmpeg,
    installingFfmpeg,
    checkingImageMagick,
    installingImageMagick,
    checkingYtDlp,
    installingYtDlp,
    checkingGalleryDl,
    installingGalleryDl,
    checkingGifski,
    installingGifski,
    finishingUp,
};

// What the setup screen and the log say for a step. The package-manager steps name the manager found, as no
// manager is installed here: it is looked for.
QString setupStepMessage(SetupStep step);
// The share of the setup done when the step is reported; 0 shows a spinner instead of a bar.
double setupStepFraction(SetupStep step);
// The step's identifier, as tests and logs of the state name it.
QString setupStepName(SetupStep step);
