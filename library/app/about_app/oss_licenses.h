#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The open-source packages the build uses, as the build listed them (scripts/generate_oss_licenses.py).
struct PackageRef {
    QString name;
};

struct Package {
    QString name;
    QString description; // one line
    QString version;
    QString license; // the full text
    QString homepage;
    QString kind;      // "library", "tool" or "asset"
    QStringList files; // what of it the build links, drives or ships
    QList<PackageRef> dependencies;
};

// In the order the screen lists them; read once from the embedded list.
const QList<Package> &ossLicenses();
