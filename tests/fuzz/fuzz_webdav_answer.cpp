// Any bytes as a WebDAV answer: the XML reader and the multistatus entries read from it.
#include "core/Error.h"
#include "sync/DavMultistatus.h"
#include "sync/XmlTree.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const orlinda::TXmlElement root = orlinda::ParseXml(std::string(reinterpret_cast<const char*>(data), size));
        for (const orlinda::TDavEntry& entry : orlinda::ReadMultistatus(root))
            if (entry.prop)
                (void)entry.prop->ChildText(orlinda::DavNamespace, "getetag");
    } catch (const orlinda::Error&) {
    }
    return 0;
}
