/*
 * Checks an address as a mailbox. The last '@' splits it into a local part and a domain. The local
 * part must be dot-separated words or one quoted string, and the domain must be made of labels,
 * with length limits on the whole address, the local part and each label.
 */
#include "model/MailAddress.h"

#include <cstring>

namespace orlinda {

namespace {

bool IsAtext(unsigned char c)
{
    // Bytes from 0x80 up pass, so UTF-8 letters are accepted byte by byte.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
           std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

bool IsDotString(const std::string& s)
{
    if (s.empty() || s.front() == '.' || s.back() == '.')
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '.') {
            // s[i - 1] always exists here, because a dot is never first.
            if (s[i - 1] == '.')
                return false;
        } else if (!IsAtext(c) || c == 0) {
            return false;
        }
    }
    return true;
}

// "…" with printable characters; a backslash quotes the next one.
bool IsQuotedString(const std::string& s)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return false;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c == '\\') {
            // A backslash may not quote the closing quote, so "a\" is refused.
            if (++i + 1 >= s.size())
                return false;
            const unsigned char q = static_cast<unsigned char>(s[i]);
            if (q < 0x20 || q == 0x7F)
                return false;
        } else if (c == '"') {
            return false;
        }
    }
    return true;
}

// Labels of letters, digits and hyphens (not at a label's ends), at least two of them.
bool IsDomain(const std::string& s, bool requireDot)
{
    if (s.empty() || s.size() > 255)
        return false;
    size_t labels = 0, start = 0;
    for (;;) {
        const size_t dot = s.find('.', start);
        const std::string label = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (unsigned char c : label)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c >= 0x80))
                return false;
        ++labels;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return labels >= (requireDot ? 2u : 1u);
}

} // namespace

bool IsValidMailbox(const std::string& address, bool requireDot)
{
    if (address.empty() || address.size() > 254)
        return false;
    // The last '@' is used, so a quoted local part may itself hold '@'.
    const size_t at = address.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size())
        return false;
    const std::string local = address.substr(0, at);
    const std::string domain = address.substr(at + 1);
    // A local part over 64 bytes passes only if it starts with a quote, and then it must also be a
    // valid quoted string.
    if (local.size() > 64 && !(local.front() == '"'))
        return false;
    return (IsDotString(local) || IsQuotedString(local)) && IsDomain(domain, requireDot);
}

} // namespace orlinda
