#include "library/utils/web_address.h"

#include <QDesktopServices>

bool isOpenableWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == u"https" || url.scheme() == u"http");
}

bool openWebAddress(const QUrl &url)
{
    return isOpenableWebAddress(url) && QDesktopServices::openUrl(url);
}
