#include "sync/XmlTree.h"

#include "core/Error.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace orlinda {

namespace {

constexpr size_t kMaxDocument = 64u * 1024 * 1024;
constexpr int kMaxDepth = 256;

std::string Chars(const xmlChar* text)
{
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

void Build(const xmlNode* node, TXmlElement& element, int depth)
{
    if (depth > kMaxDepth)
        throw Error("The XML answer is nested too deeply");
    element.ns = node->ns ? Chars(node->ns->href) : std::string();
    element.name = Chars(node->name);
    // An undeclared prefix leaves the element without a namespace, its name prefixed.
    if (!node->ns && element.name.find(':') != std::string::npos)
        throw Error("The XML answer uses an undeclared namespace prefix in <" + element.name + ">");
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            element.children.emplace_back();
            Build(child, element.children.back(), depth + 1);
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            element.text += Chars(child->content);
        }
    }
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

} // namespace

const TXmlElement* TXmlElement::Child(std::string_view elementNs, std::string_view elementName) const
{
    for (const TXmlElement& child : children)
        if (child.Is(elementNs, elementName))
            return &child;
    return nullptr;
}

std::vector<const TXmlElement*> TXmlElement::Children(std::string_view elementNs, std::string_view elementName) const
{
    std::vector<const TXmlElement*> found;
    for (const TXmlElement& child : children)
        if (child.Is(elementNs, elementName))
            found.push_back(&child);
    return found;
}

const TXmlElement* TXmlElement::Path(std::string_view elementNs, std::initializer_list<std::string_view> names) const
{
    const TXmlElement* at = this;
    for (std::string_view n : names) {
        at = at->Child(elementNs, n);
        if (!at)
            return nullptr;
    }
    return at;
}

std::string TXmlElement::ChildText(std::string_view elementNs, std::string_view elementName) const
{
    const TXmlElement* child = Child(elementNs, elementName);
    return child ? child->text : std::string();
}

TXmlElement ParseXml(std::string_view bytes)
{
    if (bytes.size() > kMaxDocument)
        throw Error("The XML answer is larger than 64 MiB");
    xmlResetLastError();
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "answer.xml",
                                                       nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR));
    if (!doc) {
        const xmlError* error = xmlGetLastError();
        std::string why = error && error->message ? error->message : "not well-formed";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        throw Error("The answer is no well-formed XML: " + why);
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root)
        throw Error("The XML answer has no element");
    TXmlElement element;
    Build(root, element, 0);
    return element;
}

std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace orlinda
