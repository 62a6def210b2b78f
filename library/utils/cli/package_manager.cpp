/*
 * Holds the fixed table of package managers the tool setup looks for and the choice the last setup
 * stored, and turns a catalogue formula into a command for the tool runner. `all` builds the table
 * once and maps each catalogue formula to that manager's package name. `installCommand` looks a
 * formula up there and puts pkexec in front where the manager needs it. The stored choice is one
 * process-wide value, written by `setChoice` and read by `choice`. The three text helpers derive
 * the failure view's wording from a choice.
 */
#include "library/utils/cli/package_manager.h"

#include <QUrl>

namespace packageManagers {

namespace {

// The version the project's own install step fetches.
constexpr auto gifskiNpmVersion = "1.7.1";

// A function-local static, so it is created on first use and shared by every caller; it starts
// with no manager and not searched.
PackageManagerChoice &current()
{
    static PackageManagerChoice value;
    return value;
}

// The keys are the catalogue's formulas, and only the first three package names differ between
// managers. Without `hasGifski` the gifski key is absent, which sends `installCommand` to its npm
// script.
QHash<QString, QString> packageNames(const QString &sevenZip, const QString &ffmpeg, const QString &imageMagick,
                                     bool hasGifski)
{
    QHash<QString, QString> names{
        {QStringLiteral("sevenzip"), sevenZip},        {QStringLiteral("ffmpeg"), ffmpeg},
        {QStringLiteral("magick"), imageMagick},       {QStringLiteral("yt-dlp"), QStringLiteral("yt-dlp")},
        {QStringLiteral("gallery-dl"), QStringLiteral("gallery-dl")},
    };
    if (hasGifski)
        names.insert(QStringLiteral("gifski"), QStringLiteral("gifski"));
    return names;
}

} // namespace

const QList<PackageManager> &all()
{
    // Built once and never changed, so the pointer a PackageManagerChoice keeps into this list
    // stays valid; apt-get is the only entry built without gifski.
    static const QList<PackageManager> managers{
        {QStringLiteral("brew"), false, {QStringLiteral("install")},
         packageNames(QStringLiteral("sevenzip"), QStringLiteral("ffmpeg"), QStringLiteral("imagemagick"), true),
         QStringLiteral("https://docs.brew.sh/Homebrew-on-Linux")},
        {QStringLiteral("apt-get"), true, {QStringLiteral("install"), QStringLiteral("-y")},
         packageNames(QStringLiteral("7zip"), QStringLiteral("ffmpeg"), QStringLiteral("imagemagick"), false),
         QStringLiteral("https://wiki.debian.org/Apt")},
        {QStringLiteral("dnf"), true, {QStringLiteral("install"), QStringLiteral("-y")},
         packageNames(QStringLiteral("7zip"), QStringLiteral("ffmpeg-free"), QStringLiteral("ImageMagick"), true),
         QStringLiteral("https://dnf.readthedocs.io/")},
        {QStringLiteral("pacman"), true, {QStringLiteral("-S"), QStringLiteral("--needed"), QStringLiteral("--noconfirm")},
         packageNames(QStringLiteral("7zip"), QStringLiteral("ffmpeg"), QStringLiteral("imagemagick"), true),
         QStringLiteral("https://wiki.archlinux.org/title/Pacman")},
        {QStringLiteral("zypper"), true, {QStringLiteral("--non-interactive"), QStringLiteral("install")},
         packageNames(QStringLiteral("7zip"), QStringLiteral("ffmpeg"), QStringLiteral("ImageMagick"), true),
         QStringLiteral("https://en.opensuse.org/SDB:Zypper_usage")},
    };
    return managers;
}

QString searchedNames()
{
    QStringList names;
    for (const PackageManager &manager : all())
        names << manager.name;
    // takeLast needs a non-empty list, which the fixed table gives; with its five names the result
    // is "brew, apt-get, dnf, pacman or zypper".
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

const PackageManagerChoice &choice()
{
    return current();
}

void setChoice(const PackageManagerChoice &choice)
{
    current() = choice;
}

InstallCommand installCommand(const PackageManager &manager, const QString &formula)
{
    // QHash::value gives an empty string for a missing key, so any formula without an entry
    // reaches the gifski script below.
    const QString package = manager.packages.value(formula);
    if (!package.isEmpty()) {
        if (!manager.needsPkexec)
            return {manager.name, manager.installArguments + QStringList{package}};
        return {QStringLiteral("pkexec"), QStringList{manager.name} + manager.installArguments + QStringList{package}};
    }
    // Only gifski lacks a package somewhere. Fetched as the user, copied into place as root; npm checks the
    // package against the registry's checksum.
    const QString version = QString::fromLatin1(gifskiNpmVersion);
    // set -e stops at the first failing step, the trap removes the temporary directory on any
    // exit, and only the final copy runs through pkexec. %1 fills the npm version and the tarball
    // name, so both name the same release.
    const QString script =
        QStringLiteral("set -e; dir=$(mktemp -d); trap 'rm -rf \"$dir\"' EXIT; cd \"$dir\"; "
                       "npm pack --silent gifski@%1 >/dev/null; tar xzf gifski-%1.tgz; "
                       "pkexec install -m 0755 \"$dir/package/bin/debian/gifski\" /usr/local/bin/gifski")
            .arg(version);
    return {QStringLiteral("sh"), {QStringLiteral("-c"), script}};
}

QString unusableReason(const PackageManagerChoice &choice)
{
    // Meant for unusable choices: when a manager is present, the only remaining cause is a missing
    // pkexec.
    if (!choice.manager)
        return QStringLiteral("No package manager found: looked for ") + searchedNames();
    return QStringLiteral("Found ") + choice.manager->name +
           QStringLiteral(", but not pkexec, which asks for the administrator password to install with it");
}

QString manualInstallSubject(const PackageManagerChoice &choice)
{
    // Both conditions hold only when a manager was found but pkexec was not; in every other case
    // the user needs a package manager.
    return choice.manager && choice.pkexecMissing ? QStringLiteral("pkexec") : QStringLiteral("a package manager");
}

QString docsUrl(const PackageManagerChoice &choice)
{
    // Without any manager, Homebrew's Linux instructions work on every distribution.
    return choice.manager ? choice.manager->docsUrl : all().constFirst().docsUrl;
}

} // namespace packageManagers
