#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// The desktop's registry of applications that open a content type.
class ApplicationRegistry
{
public:
    struct Application {
        QString id;       // the desktop entry's id
        QString title;    // the name shown to the user
        QString iconName; // an icon theme name, or empty
    };

    virtual ~ApplicationRegistry() = default;

    // Applications that open every one of the content types (MIME types, "x-scheme-handler/…" for addresses),
    // in the registry's order for the first type.
    virtual QList<Application> applicationsForAll(const QStringList &contentTypes) = 0;
    // Opens the URLs with the application; false with `error` set when it could not be started.
    virtual bool launch(const QString &id, const QList<QUrl> &urls, QString *error) = 0;
};

// The registry of GIO's application information (desktop entries and their MIME associations).
std::unique_ptr<ApplicationRegistry> createGioApplicationRegistry();
