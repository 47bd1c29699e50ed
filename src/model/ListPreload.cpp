/*
 * Reads a list file on a thread of its own and parks the result by file name until a load takes
 * it. PreloadListFile starts the read and stores its future in a shared map under a mutex;
 * TakePreloadedList removes that future and waits for it. A read stamps the file and reads it
 * whole. Above a megabyte it splits the file at a record boundary, parses the two halves on two
 * threads, then joins items and base in file order. Any failure gives none instead of an error.
 */
#include "model/ListPreload.h"

#include "core/FileStream.h"
#include "core/NamedObject.h"
#include "core/NamedObjectList.h"
#include "core/TypedStream.h"

#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>

namespace orlinda {

namespace {

std::mutex preloadsLock;
// Futures by file name; TakePreloadedList takes each one out once.
std::map<std::string, std::future<std::optional<TPreloadedList>>> preloads;

struct TPart {
    std::vector<std::unique_ptr<TNamedObject>> items;
    TListBase base;
};

// The records of bytes that start and end at record boundaries.
TPart ReadPart(std::string_view bytes, const TNamedObjectList& like)
{
    TPart part;
    ForEachStoredRecord(like, bytes, [&part](std::unique_ptr<TNamedObject> item, std::string_view stored) {
        part.base.NoteRecord(item->FName, stored);
        part.items.push_back(std::move(item));
    });
    return part;
}

// Where the value at position at ends; npos past the end.
size_t SkipValue(std::string_view all, size_t at)
{
    // A value is one byte at at, then a four-byte little-endian length, then that many bytes. A
    // length running past the end gives npos.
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
        // Counts the values of the first record by stepping over them up to the point where
        // loading it stopped.
        for (size_t at = 0; at < firstEnd; at = SkipValue(all, at))
            ++values;
        size_t at = 0;
        // Steps whole records from the start until past half. For example, a 3 MB file stops at
        // the first record boundary at or beyond 1.5 MB.
        while (at < all.size() / 2) {
            for (size_t v = 0; v < values && at != std::string_view::npos; ++v)
                at = SkipValue(all, at);
            if (at == std::string_view::npos)
                return 0;
        }
        // A boundary at the very end leaves no second half, so 0 is returned and the file is read
        // in one piece.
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
        // No stamp means no file, so there is nothing to preload.
        if (read.stamp.empty())
            return std::nullopt;
        const std::string bytes = ReadWholeFile(fileName);
        const std::string_view all(bytes);
        // A large file is read in two halves at once.
        const size_t middle = all.size() > (1 << 20) ? Middle(all, like) : 0;
        std::future<TPart> second;
        if (middle > 0)
            second = std::async(std::launch::async, [&] { return ReadPart(all.substr(middle), like); });
        TPart first = ReadPart(all.substr(0, middle > 0 ? middle : all.size()), like);
        read.items = std::move(first.items);
        read.base = std::move(first.base);
        if (middle > 0) {
            // The later half's items and records go after the first half's, which keeps file order
            // and so decides which record of a key counts.
            TPart later = second.get();
            read.items.insert(read.items.end(), std::make_move_iterator(later.items.begin()),
                              std::make_move_iterator(later.items.end()));
            read.base.NoteRecords(std::move(later.base));
        }
        // The whole file's digest is noted last, after both halves' records.
        read.base.NoteFile(all);
        return read;
    } catch (...) {
        return std::nullopt;  // the load reads it again and tells what is wrong
    }
}

} // namespace

void PreloadListFile(const std::string& fileName, std::unique_ptr<TNamedObjectList> like)
{
    // Shared with the reading thread, so the list lives as long as the read needs it.
    std::shared_ptr<TNamedObjectList> kind(std::move(like));
    auto reading = std::async(std::launch::async, [fileName, kind] { return ReadList(fileName, *kind); });
    std::lock_guard<std::mutex> hold(preloadsLock);
    // A new preload of the same name replaces the old entry.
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
    // The wait happens outside the lock, so other preloads and takes are not held up. A second
    // take of the same name finds nothing.
    return reading.get();
}

} // namespace orlinda
