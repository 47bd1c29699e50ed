// The vCard reader and the import's mapping over arbitrary bytes.
#include "model/Identity.h"
#include "model/VCardImport.h"
#include "model/VCardReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orlinda;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const TVCard& card : ReadVCards(bytes))
        for (const TVCardProperty& p : card.properties) {
            (void)VCardText(p, card.version);
            (void)VCardComponents(p, card.version);
        }
    TIdentityList existing;
    TVCardSource source;
    source.file = "fuzz.vcf";
    source.bytes = bytes;
    (void)PlanVCardImport({source}, existing);
    return 0;
}
