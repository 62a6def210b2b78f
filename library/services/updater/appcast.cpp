#include "library/services/updater/appcast.h"

#include "library/services/updater/version_comparison.h"
#include "library/utils/web_address.h"

#include <QXmlStreamReader>

#include <stdexcept>

namespace {

// The feed's own elements carry a namespace prefix; RSS's have none.
bool isFeedElement(const QXmlStreamReader &xml, QStringView name)
{
    return xml.name() == name && !xml.namespaceUri().isEmpty();
}

AppcastItem readItem(QXmlStreamReader &xml)
{
    AppcastItem item;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"title" && xml.namespaceUri().isEmpty()) {
            item.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (xml.name() == u"link" && xml.namespaceUri().isEmpty()) {
            item.infoUrl = QUrl(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
        } else if (xml.name() == u"enclosure") {
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (attribute.name() == u"url")
                    item.downloadUrl = QUrl(attribute.value().toString().trimmed());
                else if (attribute.name() == u"version" && !attribute.namespaceUri().isEmpty())
                    item.version = attribute.value().toString().trimmed();
                else if (attribute.name() == u"shortVersionString" && !attribute.namespaceUri().isEmpty())
                    item.shortVersion = attribute.value().toString().trimmed();
            }
            xml.skipCurrentElement();
        } else if (isFeedElement(xml, u"version")) {
            item.version = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isFeedElement(xml, u"shortVersionString")) {
            item.shortVersion = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else {
            xml.skipCurrentElement();
        }
    }
    if (item.version.isEmpty())
        item.version = item.shortVersion;
    if (!isOpenableWebAddress(item.infoUrl))
        item.infoUrl.clear();
    return item;
}

} // namespace

QList<AppcastItem> parseAppcast(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != u"rss") {
        if (xml.hasError())
            throw std::runtime_error("it is not well-formed XML: " + xml.errorString().toStdString());
        throw std::runtime_error("it is not an RSS document");
    }
    QList<AppcastItem> items;
    bool sawChannel = false;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"channel") {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"item") {
                xml.skipCurrentElement();
                continue;
            }
            const AppcastItem item = readItem(xml);
            if (!item.version.isEmpty() && isOpenableWebAddress(item.downloadUrl))
                items.append(item);
        }
    }
    // Reading to the end also finds faults after the last item.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError())
        throw std::runtime_error("it is not well-formed XML: " + xml.errorString().toStdString());
    if (!sawChannel)
        throw std::runtime_error("it has no channel");
    return items;
}

std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items, const QString &currentVersion)
{
    std::optional<AppcastItem> newest;
    for (const AppcastItem &item : items) {
        if (compareVersions(item.displayVersion(), currentVersion) <= 0)
            continue;
        if (!newest || compareVersions(item.displayVersion(), newest->displayVersion()) > 0)
            newest = item;
    }
    return newest;
}
