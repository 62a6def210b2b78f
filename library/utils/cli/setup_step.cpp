/*
 * Maps each setup step to its screen text, its progress fraction and its identifier through one
 * table indexed by the step's value. The homebrewInstalled message is built from the stored
 * package-manager choice, and the two steps before it have fixed texts in the switch instead of
 * the table.
 */
#include "library/utils/cli/setup_step.h"

#include "library/utils/cli/package_manager.h"

namespace {

struct StepInfo {
    const char *name;
    const char *message; // empty for the package-manager steps, whose text depends on the manager
    double fraction;
};

// The rows must stay in the enum's order and match its count, because the lookup below indexes the
// table directly.
const StepInfo &infoOf(SetupStep step)
{
    // Indexed by the enumeration's value, in declaration order.
    static const StepInfo table[] = {
        {"checkingHomebrew", "", 0.0},
        {"installingHomebrew", "", 0.05},
        {"homebrewInstalled", "", 0.1},
        {"checkingSevenZip", "Checking 7-Zip...", 0.15},
        {"installingSevenZip", "Installing 7-Zip...", 0.2},
        {"checkingFfmpeg", "Checking FFmpeg...", 0.3},
        {"installingFfmpeg", "Installing FFmpeg...", 0.35},
        {"checkingImageMagick", "Checking ImageMagick...", 0.45},
        {"installingImageMagick", "Installing ImageMagick...", 0.5},
        {"checkingYtDlp", "Checking yt-dlp...", 0.6},
        {"installingYtDlp", "Installing yt-dlp...", 0.65},
        {"checkingGalleryDl", "Checking gallery-dl...", 0.72},
        {"installingGalleryDl", "Installing gallery-dl...", 0.77},
        {"checkingGifski", "Checking gifski...", 0.84},
        {"installingGifski", "Installing gifski...", 0.89},
        {"finishingUp", "Finishing up...", 0.95},
    };
    // For example, SetupStep::checkingFfmpeg has the value 5, which gives "Checking FFmpeg..." and
    // 0.3.
    return table[int(step)];
}

} // namespace

QString setupStepMessage(SetupStep step)
{
    switch (step) {
    case SetupStep::checkingHomebrew:
        return QStringLiteral("Checking package manager...");
    case SetupStep::installingHomebrew:
        return QStringLiteral("Finding a package manager...");
    case SetupStep::homebrewInstalled: {
        const PackageManagerChoice &choice = packageManagers::choice();
        // A usable choice gives, for example, "apt-get ready". A manager without pkexec, or a
        // search that found nothing, gives "No package manager needed", since setup gets here only
        // when every tool is present. A choice never searched gives "Package manager ready".
        if (choice.manager && !choice.pkexecMissing)
            return choice.manager->name + QStringLiteral(" ready");
        return choice.manager || choice.searched ? QStringLiteral("No package manager needed")
                                                 : QStringLiteral("Package manager ready");
    }
    default:
        // Every step not handled above takes its text from the table.
        return QString::fromLatin1(infoOf(step).message);
    }
}

double setupStepFraction(SetupStep step)
{
    return infoOf(step).fraction;
}

QString setupStepName(SetupStep step)
{
    return QString::fromLatin1(infoOf(step).name);
}
