#include "model/ListPreload.h"

#include "core/FileStream.h"
#include "core/NamedObject.h"
#include "core/NamedObjectList.h"
#include "core/TypedStream.h"

#include <future>
#include <map>
#include <mutex>
#include <string_view>

namespace orlinda {

namespace {

std::mutex preloadsLock;
std::map<std::string, std::future<std::optional<TPreloadedList>>> preloads;

struct TPart {
    std::vector<std::unique_ptr<TNamedObject>> items;
    std::vector<std::pair<std::string, std::string_view>> records;  // key, bytes
};

// The records of bytes[from, to), which start and end at record boundaries.
TPart ReadPart(std::string_view all, size_t from, size_t to, const TNamedObjectList& like)
{
    TPart part;
    TBytesReadStream stream(all.substr(0, to));
    stream.SetPosition(static_cast<int64_t>(from));
    while (stream.Position() < stream.Size()) {
        const int64_t start = stream.Position();
        auto item = like.CreateItem();
        item->LoadFromStream(stream);
        part.records.emplace_back(item->FName, all.substr(static_cast<size_t>(start),
                                                          static_cast<size_t>(stream.Position() - start)));
        part.items.push_back(std::move(item));
    }
    return part;
}

// Where the value at position at ends; npos past the end.
size_t SkipValue(std::string_view all, size_t at)
{
    if (at + 5 > all.size())
        return std::string_view::npos;
    const auto* p = reinterpret_cast<const unsigned char*>(all.data()) + at + 1;
    const size_t size = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return size > all.size() - at - 5 ? std::string_view::npos : at + 5 + size;
}

// A record boundary near the middle: records of one class have the same number of
// values, found from the first one. 0 when there is none to be had.
size_t Middle(std::string_view all, const TNamedObjectList& like)
{
    try {
        TBytesReadStream stream(all);
        like.CreateItem()->LoadFromStream(stream);
        const auto firstEnd = static_cast<size_t>(stream.Position());
        size_t values = 0;
        for (size_t at = 0; at < firstEnd; at = SkipValue(all, at))
            ++values;
        size_t at = 0;
        while (at < all.size() / 2) {
            for (size_t v = 0; v < values && at != std::string_view::npos; ++v)
                at = SkipValue(all, at);
            if (at == std::string_view::npos)
                return 0;
        }
        return at < all.size() ? at : 0;
    } catch (...) {
        return 0;
    }
}

std::optional<TPreloadedList> ReadList(const std::string& fileName, const TNamedObjectList& like)
{
    try {
        TPreloadedList read;
        read.stamp = FileStamp(fileName);
        if (read.stamp.empty())
            return std::nullopt;
        const std::string bytes = ReadWholeFile(fileName);
        const std::string_view all(bytes);
        // A large file is read in two halves at once.
        const size_t middle = all.size() > (1 << 20) ? Middle(all, like) : 0;
        std::future<TPart> second;
        if (middle > 0)
            second = std::async(std::launch::async, [&] { return ReadPart(all, middle, all.size(), like); });
        TPart parts[2];
        parts[0] = ReadPart(all, 0, middle > 0 ? middle : all.size(), like);
        if (middle > 0)
            parts[1] = second.get();
        for (TPart& part : parts) {
            for (const auto& [key, recordBytes] : part.records)
                read.base.NoteRecord(key, recordBytes);
            for (auto& item : part.items)
                read.items.push_back(std::move(item));
        }
        read.base.NoteFile(all);
        return read;
    } catch (...) {
        return std::nullopt;  // the load reads it again and tells what is wrong
    }
}

} // namespace

void PreloadListFile(const std::string& fileName, std::unique_ptr<TNamedObjectList> like)
{
    std::shared_ptr<TNamedObjectList> kind(std::move(like));
    auto reading = std::async(std::launch::async, [fileName, kind] { return ReadList(fileName, *kind); });
    std::lock_guard<std::mutex> hold(preloadsLock);
    preloads[fileName] = std::move(reading);
}

std::optional<TPreloadedList> TakePreloadedList(const std::string& fileName)
{
    std::future<std::optional<TPreloadedList>> reading;
    {
        std::lock_guard<std::mutex> hold(preloadsLock);
        auto found = preloads.find(fileName);
        if (found == preloads.end())
            return std::nullopt;
        reading = std::move(found->second);
        preloads.erase(found);
    }
    return reading.get();
}

} // namespace orlinda
