#include "net/ServiceHost.h"

#include "core/OptionsList.h"
#include "core/TextUtils.h"

#include <cstdlib>
#include <utility>

namespace orlinda {

namespace {

std::string WithSlash(std::string url)
{
    if (!url.empty() && url.back() != '/')
        url += '/';
    return url;
}

} // namespace

std::string ConfiguredFolderUrl(const TOptionsList* settings, const char* variable, const char* setting)
{
    std::string url;
    if (const char* fromEnvironment = std::getenv(variable))
        url = Trim(fromEnvironment);
    if (url.empty() && settings)
        url = Trim(settings->GetValue(setting));
    return WithSlash(std::move(url));
}

std::string ServiceBaseUrl(const TOptionsList* settings)
{
    return ConfiguredFolderUrl(settings, kServiceUrlVariable, kServiceUrlSetting);
}

std::string ServiceScriptUrl(const std::string& baseUrl, const std::string& script)
{
    return baseUrl.empty() ? std::string() : WithSlash(baseUrl) + script;
}

} // namespace orlinda
