// The update index (index.dat) as the update server sends it: every section and file
// entry is read as the updater reads it, and the safety check of the index holds.
#include "core/MultiOptions.h"
#include "net/UpdateIndex.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orlinda;
    TMultiOptions index;
    index.SetText(std::string(reinterpret_cast<const char*>(data), size));

    TUpdateFolders folders;
    folders.AppDir = "/opt/orlinda/";
    folders.CommonDir = "/var/lib/orlinda/";
    folders.UserDir = "/home/user/.local/share/";
    folders.StagingFolder = "/home/user/.local/share/Tarvell/Orlinda/update/";
    folders.BaseAddress = "http://127.0.0.1/update/";
    std::string what;
    const bool safe = CheckIndex(index, folders, what) == 0;

    for (int i = 0; i < index.Count(); ++i) {
        const TOptionsList* section = index.Get(i);
        if (!section || !IsUpdateSection(*section))
            continue;
        (void)SectionDescription(*section, "ru");
        (void)SectionChanges(*section, "ru");
        (void)SectionOptional(*section);
        (void)SectionNeedsRestart(*section);
        const bool compressed = SectionCompressed(*section);
        for (int k = 0; k < section->Count(); ++k) {
            const std::string name = section->Name(k);
            if (!IsFileKey(name))
                continue;
            const std::string value = section->GetValue(name);
            TUpdateFileEntry entry;
            int64_t storedSize = 0;
            uint32_t storedCrc = 0;
            if (ParseFileEntry(value, compressed, entry) != 0 || StoredSizeAndCrc(*section, value, storedSize, storedCrc) != 0)
                continue;
            if (entry.Size < 0 || storedSize < 0)
                std::abort();
            (void)folders.FileAddress(*section, entry.FileName);
            // An index that passed the check writes only inside its folders.
            if (safe && FileEntryCount(*section) > 0) {
                if (!IsSafeFileName(entry.FileName) || !folders.SafeSectionFolder(*section))
                    std::abort();
                (void)folders.InstalledFile(*section, entry.FileName);
                (void)folders.StagedFile(*section, entry.FileName);
            }
        }
    }
    return 0;
}
