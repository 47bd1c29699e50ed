#include "submission/module/SiteRoots.h"

#include <cstdlib>

namespace orlinda {

namespace {

TSiteRoot MakeRoot(const char* variable, const char* fallback)
{
    QString address = QString::fromUtf8(fallback);
    if (const char* value = std::getenv(variable); value && *value)
        address = QString::fromUtf8(value);
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    const QUrl url(address);
    TSiteRoot site;
    site.root = address;
    site.host = url.host().toLower();
    if (url.port() > 0)
        site.host += QLatin1Char(':') + QString::number(url.port());
    return site;
}

} // namespace

TSiteRoot VkontakteSite()
{
    return MakeRoot("ORLINDA_VKONTAKTE_URL", "https://vk.com");
}

TSiteRoot OdnoklassnikiSite()
{
    return MakeRoot("ORLINDA_ODNOKLASSNIKI_URL", "https://ok.ru");
}

int PageTimeoutMs()
{
    if (const char* value = std::getenv("ORLINDA_CONTACT_PAGE_TIMEOUT"); value && *value) {
        const int ms = std::atoi(value);
        if (ms > 0)
            return ms;
    }
    return 60000;
}

} // namespace orlinda
