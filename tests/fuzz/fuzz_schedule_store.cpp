// Reads arbitrary bytes as the automatic greetings' states file (schedule.dat) and checks
// that what was read is written and read back unchanged.
#include "model/ScheduleStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orlinda;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TScheduleStore store("/nonexistent/schedule.dat");
    store.LoadText(std::string(reinterpret_cast<const char*>(data), size));
    const std::string text = TScheduleStore::Serialize(store.Entries());
    TScheduleStore again("/nonexistent/schedule.dat");
    if (!again.LoadText(text))
        std::abort();
    if (TScheduleStore::Serialize(again.Entries()) != text)
        std::abort();
    return 0;
}
