// The XML reader: elements by namespace URI whatever prefix the server uses, text and
// CDATA, and what it refuses.
#include "sync/XmlTree.h"

#include "core/Error.h"

#include <gtest/gtest.h>

using namespace orlinda;

TEST(XmlTree, NamespacesAreResolvedWhateverThePrefix)
{
    const char* forms[] = {
        R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/a/</d:href></d:response></d:multistatus>)",
        R"(<multistatus xmlns="DAV:"><response><href>/a/</href></response></multistatus>)",
        R"(<ns0:multistatus xmlns:ns0="DAV:"><response xmlns="DAV:"><ns0:href>/a/</ns0:href></response></ns0:multistatus>)",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<X:multistatus xmlns:X='DAV:'>\n  <X:response>\n"
        "    <X:href><![CDATA[/a/]]></X:href>\n  </X:response>\n</X:multistatus>",
    };
    for (const char* xml : forms) {
        const TXmlElement root = ParseXml(xml);
        EXPECT_TRUE(root.Is(DavNamespace, "multistatus")) << xml;
        const TXmlElement* href = root.Path(DavNamespace, {"response", "href"});
        ASSERT_NE(href, nullptr) << xml;
        EXPECT_EQ(href->text, "/a/") << xml;
    }
    // The same local name in another namespace is another element.
    const TXmlElement other = ParseXml(R"(<d:prop xmlns:d="DAV:" xmlns:x="urn:other"><x:getetag>1</x:getetag></d:prop>)");
    EXPECT_EQ(other.Child(DavNamespace, "getetag"), nullptr);
    EXPECT_EQ(other.ChildText("urn:other", "getetag"), "1");
    // A prefix bound again inside means its inner namespace.
    const TXmlElement rebound =
        ParseXml(R"(<a:r xmlns:a="DAV:"><a:x xmlns:a="urn:ietf:params:xml:ns:carddav"><a:address-data>V</a:address-data></a:x></a:r>)");
    const TXmlElement* inner = rebound.Child(CardDavNamespace, "x");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->ChildText(CardDavNamespace, "address-data"), "V");
}

TEST(XmlTree, TextKeepsItsCharactersAndReferences)
{
    const TXmlElement root = ParseXml("<t xmlns=\"DAV:\">FN:Иван &amp; Co&#x0D;\r\nEND</t>");
    EXPECT_EQ(root.text, "FN:Иван & Co\r\nEND");
    EXPECT_EQ(XmlEscape("a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&apos;");
    EXPECT_EQ(ParseXml("<t>" + XmlEscape("x<&>y") + "</t>").text, "x<&>y");
}

TEST(XmlTree, BadDocumentsAndOutsideEntitiesAreRefused)
{
    for (const char* bad : {"", "<a>", "<a></b>", "not xml", "<a xmlns:x=\"u\"><y:b/></a>"})
        EXPECT_THROW(ParseXml(bad), Error) << bad;
    // An entity naming a file is neither loaded nor expanded.
    const TXmlElement root = ParseXml("<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><t>[&e;]</t>");
    EXPECT_EQ(root.text.find("root:"), std::string::npos);
    // Nesting deeper than any answer is refused rather than followed.
    std::string deep;
    for (int i = 0; i < 400; ++i)
        deep += "<a>";
    for (int i = 0; i < 400; ++i)
        deep += "</a>";
    EXPECT_THROW(ParseXml(deep), Error);
}
