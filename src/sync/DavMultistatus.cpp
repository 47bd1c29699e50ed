#include "sync/DavMultistatus.h"

#include "core/Error.h"
#include "core/TextUtils.h"

#include <cctype>
#include <cstdlib>

namespace orlinda {

int DavStatusCode(const std::string& line)
{
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return 0;
    const std::string code = line.substr(space + 1, 3);
    if (code.size() != 3 || !std::isdigit(static_cast<unsigned char>(code[0])) ||
        !std::isdigit(static_cast<unsigned char>(code[1])) || !std::isdigit(static_cast<unsigned char>(code[2])))
        return 0;
    return std::atoi(code.c_str());
}

std::vector<TDavEntry> ReadMultistatus(const TXmlElement& root)
{
    if (!root.Is(DavNamespace, "multistatus"))
        throw Error("The answer is not a WebDAV multistatus but <" + root.name + ">");
    std::vector<TDavEntry> entries;
    for (const TXmlElement* response : root.Children(DavNamespace, "response")) {
        TDavEntry entry;
        entry.href = Trim(response->ChildText(DavNamespace, "href"));
        if (entry.href.empty())
            continue;
        if (const TXmlElement* status = response->Child(DavNamespace, "status"))
            entry.status = DavStatusCode(Trim(status->text));
        for (const TXmlElement* propstat : response->Children(DavNamespace, "propstat")) {
            const int code = DavStatusCode(Trim(propstat->ChildText(DavNamespace, "status")));
            if (code >= 200 && code <= 299 && !entry.prop)
                entry.prop = propstat->Child(DavNamespace, "prop");
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string ServerAnswer(const std::string& method, const TDavResponse& response)
{
    std::string text = method + " " + response.url + ": " + std::to_string(response.status);
    if (!response.reason.empty())
        text += " " + response.reason;
    std::string body = Trim(response.body.substr(0, 600));
    for (char& c : body)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    if (!body.empty())
        text += ": " + body;
    return text;
}

} // namespace orlinda
