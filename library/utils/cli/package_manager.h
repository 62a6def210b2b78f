#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A package manager the tool setup can install the tools with. Apart from Homebrew, each asks for the
// administrator password through pkexec, in the desktop's own dialog; none is ever installed by us.
struct PackageManager {
    QString name; // its executable, also the name shown to the user
    bool needsPkexec;
    QStringList installArguments; // before the package
    // Catalogue formula to this manager's package; a formula it does not package is fetched another way.
    QHash<QString, QString> packages;
    QString docsUrl;
};

// The outcome of looking for a manager.
struct PackageManagerChoice {
    const PackageManager *manager = nullptr; // the first one found
    bool pkexecMissing = false;              // it needs pkexec and pkexec was not found
    bool searched = false;
    bool usable() const { return manager && !pkexecMissing; }
};

// One command for the tool runner: `command` goes first as it is, each argument as one word.
struct InstallCommand {
    QString command;
    QStringList arguments;
};

namespace packageManagers {

// Every manager, in the order they are looked for: Homebrew first, then the distributions' own.
const QList<PackageManager> &all();
QString searchedNames(); // "brew, apt-get, dnf, pacman or zypper"

// The manager the last setup found; texts of the setup screen name it.
const PackageManagerChoice &choice();
void setChoice(const PackageManagerChoice &choice);

// Installs the package of a catalogue formula. Formulas the manager lacks (gifski on Debian) come as the
// prebuilt program of the npm registry's package, as the project's own install step fetches it.
InstallCommand installCommand(const PackageManager &manager, const QString &formula);

// Why no manager can be used, for the log and the failure view.
QString unusableReason(const PackageManagerChoice &choice);
// What the user has to install by hand when no manager can be used ("a package manager", "pkexec").
QString manualInstallSubject(const PackageManagerChoice &choice);
// Where the instructions for that are.
QString docsUrl(const PackageManagerChoice &choice);

} // namespace packageManagers
