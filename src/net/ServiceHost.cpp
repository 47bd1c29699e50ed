#include "net/ServiceHost.h"

#include "core/OptionsList.h"
#include "core/TextUtils.h"

#include <cstdlib>

namespace orlinda {

std::string ServiceBaseUrl(const TOptionsList* settings)
{
    std::string url;
    if (const char* fromEnvironment = std::getenv(kServiceUrlVariable))
        url = Trim(fromEnvironment);
    if (url.empty() && settings)
        url = Trim(settings->GetValue(kServiceUrlSetting));
    if (url.empty())
        return url;
    if (url.back() != '/')
        url += '/';
    return url;
}

std::string ServiceScriptUrl(const std::string& baseUrl, const std::string& script)
{
    if (baseUrl.empty())
        return {};
    std::string base = baseUrl;
    if (base.back() != '/')
        base += '/';
    return base + script;
}

} // namespace orlinda
