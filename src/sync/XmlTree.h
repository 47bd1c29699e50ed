#pragma once
// A small reader of XML answers (WebDAV multistatus and the like) over libxml2: the
// document becomes a tree of elements, each named by its namespace URI and local name, so
// that callers never depend on the prefixes a server happens to use. Text is the element's
// own character data (CDATA included). DTDs are neither loaded nor used, entities are not
// expanded, no network access is made, and documents over 64 MiB are refused.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orlinda {

inline constexpr const char* DavNamespace = "DAV:";
inline constexpr const char* CardDavNamespace = "urn:ietf:params:xml:ns:carddav";
inline constexpr const char* CalDavNamespace = "urn:ietf:params:xml:ns:caldav";

struct TXmlElement {
    std::string ns;    // namespace URI; empty when the element has none
    std::string name;  // local name
    std::string text;  // the element's own character data
    std::vector<TXmlElement> children;

    bool Is(std::string_view elementNs, std::string_view elementName) const
    {
        return ns == elementNs && name == elementName;
    }
    // The first child of that name, or null.
    const TXmlElement* Child(std::string_view elementNs, std::string_view elementName) const;
    std::vector<const TXmlElement*> Children(std::string_view elementNs, std::string_view elementName) const;
    // The first descendant along the path of names in the same namespace, or null.
    const TXmlElement* Path(std::string_view elementNs, std::initializer_list<std::string_view> names) const;
    // The text of the first child of that name; empty when there is none.
    std::string ChildText(std::string_view elementNs, std::string_view elementName) const;
};

// The document's root element. Throws orlinda::Error for bytes that are no well-formed XML.
TXmlElement ParseXml(std::string_view bytes);

// Text with the five characters XML gives meaning to written as references.
std::string XmlEscape(std::string_view text);

} // namespace orlinda
