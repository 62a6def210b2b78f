/*
 * Reads the package list from the Qt resource ":/oss_licenses.json". `ossLicenses` keeps the
 * parsed list in a function-local static, so the file is parsed at most once and every later call
 * returns that same list.
 */
#include "library/app/about_app/oss_licenses.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QList<Package> readList()
{
    QFile file(QStringLiteral(":/oss_licenses.json"));
    // If the resource cannot be opened, the list is empty, and because of the static it stays
    // empty for the rest of the process.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Package> packages;
    // Malformed JSON, a root that is not an object, or a missing "packages" key all give an empty
    // array. Missing fields become empty strings.
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).object().value(u"packages").toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        Package package;
        package.name = entry.value(u"name").toString();
        package.description = entry.value(u"description").toString();
        package.version = entry.value(u"version").toString();
        package.license = entry.value(u"license").toString();
        package.homepage = entry.value(u"homepage").toString();
        package.kind = entry.value(u"kind").toString();
        for (const QJsonValue &file : entry.value(u"files").toArray())
            package.files.append(file.toString());
        for (const QJsonValue &dependency : entry.value(u"dependencies").toArray())
            package.dependencies.append({dependency.toString()});
        packages.append(package);
    }
    return packages;
}

} // namespace

const QList<Package> &ossLicenses()
{
    static const QList<Package> packages = readList();
    return packages;
}
