#pragma once
// The root addresses of the two sites. Tests point them at stand-ins on loopback through
// ORLINDA_VKONTAKTE_URL and ORLINDA_ODNOKLASSNIKI_URL.
#include <QString>
#include <QUrl>

namespace orlinda {

struct TSiteRoot {
    QString root;  // scheme and host (and port), no trailing slash
    QString host;  // lower-case host, with ":port" when the address names one

    // root + path, path starting with "/".
    QString Address(const QString& path) const { return root + path; }
    // Whether the address belongs to this site's own host.
    bool OwnsHost(const QString& otherHost) const { return otherHost.toLower() == host; }
};

TSiteRoot VkontakteSite();
TSiteRoot OdnoklassnikiSite();

// How long a page may take to load, in milliseconds: 60000, or ORLINDA_CONTACT_PAGE_TIMEOUT
// when that holds a positive number (tests shorten the wait).
int PageTimeoutMs();

} // namespace orlinda
