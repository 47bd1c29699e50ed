// Reads arbitrary bytes as the help file (help.dat, which updates replace), and places its
// topics in the contents tree.
#include "model/HelpStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The file the store loads, on a memory file system when there is one.
const std::string& ScratchFile()
{
    static const std::string file = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp")
                                    + std::string("/fuzz_help_file_") + std::to_string(::getpid()) + ".dat";
    static const struct Remover {
        ~Remover() { std::filesystem::remove(file); }
    } remover;
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const orlinda::THelpFileContents contents = orlinda::ReadHelpFile(bytes);
    // What was read builds again, and reads back the same.
    const std::string rebuilt = orlinda::BuildHelpFile(contents.topics);
    if (orlinda::ReadHelpFile(rebuilt).topics.size() != contents.topics.size())
        __builtin_trap();

    // The store loads it and builds the contents tree; every node shows a topic of the
    // list, and the tree stays within its bound.
    std::ofstream(ScratchFile(), std::ios::binary | std::ios::trunc) << bytes;
    orlinda::THelpStore store;
    store.Load(ScratchFile());
    size_t nodes = 0;
    std::vector<const orlinda::THelpTreeNode*> open{&store.Tree()};
    while (!open.empty()) {
        const orlinda::THelpTreeNode* n = open.back();
        open.pop_back();
        for (const auto& c : n->FChildren) {
            if (!c->FItem || c->FParent != n)
                std::abort();
            ++nodes;
            open.push_back(c.get());
        }
    }
    if (nodes > orlinda::THelpStore::MaxTreeNodes)
        std::abort();
    for (int i = 0; i < store.Items().Count(); ++i) {
        const orlinda::THTMLHelpItem& item = *store.Items().Get(i);
        (void)store.ReadContent(item);
        (void)store.FindPage(orlinda::HelpLowerCase(item.FPageName));
    }
    return 0;
}
