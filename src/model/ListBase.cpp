/*
 * Keeps, for one list file, a digest of its whole bytes and a digest of each record by key, so a
 * later merge can ask whether the file or a record is still as it was. Records are noted in file
 * order while the file is read or written, and NoteFile then notes the whole file. The key-sorted
 * form is built lazily by the first Record lookup, and any later note marks it unsorted again.
 * Record digests leave out each record's leading number field.
 */
#include "model/ListBase.h"

#include "core/Digest.h"
#include "core/NamedObject.h"
#include "core/NamedObjectList.h"
#include "core/TypedStream.h"

#include <algorithm>
#include <sys/stat.h>

namespace orlinda {

std::string FileStamp(const std::string& fileName)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        return {};
    // Inode, size and nanosecond modification time, joined by colons and a dot. A failed stat,
    // including a missing file, gives the empty string.
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec);
}

uint64_t RecordDigest(std::string_view recordBytes)
{
    // Bytes no longer than the leading number field are digested whole rather than left empty.
    return Digest64(recordBytes.size() > IntegerStreamSize ? recordBytes.substr(IntegerStreamSize) : recordBytes);
}

uint64_t RecordDigest(const TNamedObject& item)
{
    TBytesWriteStream out;
    // Writing the item as the file would keep its digest equal to the one taken from its stored
    // bytes.
    out.Reserve(item.GetStreamSize());
    item.SaveToStream(out);
    return RecordDigest(out.Bytes());
}

TListBase::TListBase()
{
    // Digest and size of no bytes, so SameFile of an empty file is true.
    NoteFile({});
}

void ForEachStoredRecord(const TNamedObjectList& like, std::string_view bytes,
                         const std::function<void(std::unique_ptr<TNamedObject> item, std::string_view stored)>& each)
{
    TBytesReadStream stream(bytes);
    while (stream.Position() < stream.Size()) {
        const auto from = static_cast<size_t>(stream.Position());
        auto item = like.CreateItem();
        item->LoadFromStream(stream);
        each(std::move(item), bytes.substr(from, static_cast<size_t>(stream.Position()) - from));
    }
}

TListBase TListBase::OfBytes(const TNamedObjectList& like, std::string_view bytes)
{
    TListBase base;
    try {
        ForEachStoredRecord(like, bytes, [&base](std::unique_ptr<TNamedObject> item, std::string_view stored) {
            base.NoteRecord(item->FName, stored);
        });
    } catch (...) {
        // A damaged list keeps no records at all, not even those before the damage, so every
        // Record lookup then answers none; the file digest is still taken below.
        base.records_.clear();
    }
    base.NoteFile(bytes);
    return base;
}

void TListBase::NoteRecord(const std::string& name, std::string_view recordBytes)
{
    records_.emplace_back(Digest64(name), RecordDigest(recordBytes));
    sorted_ = false;
}

void TListBase::NoteRecords(TListBase&& later)
{
    // The other reader's records are appended after this one's. Sort keeps the first record of a
    // key, so an earlier part of the file wins over a later one.
    records_.insert(records_.end(), later.records_.begin(), later.records_.end());
    sorted_ = false;
}

void TListBase::NoteFile(std::string_view bytes)
{
    file_ = Digest64(bytes);
    size_ = bytes.size();
    records_.shrink_to_fit();
    sorted_ = false;
}

void TListBase::Sort() const
{
    // By key digest, the first record of a key kept; only once a merge asks (most saves
    // are never merged with anything).
    std::stable_sort(records_.begin(), records_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // stable_sort kept file order among equal keys, so unique leaves the earliest record of each
    // key.
    records_.erase(std::unique(records_.begin(), records_.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   records_.end());
    sorted_ = true;
}

bool TListBase::SameFile(std::string_view bytes) const
{
    return bytes.size() == size_ && Digest64(bytes) == file_;
}

std::optional<uint64_t> TListBase::Record(const std::string& name) const
{
    if (!sorted_)
        Sort();
    const uint64_t key = Digest64(name);
    auto at = std::lower_bound(records_.begin(), records_.end(), key,
                               [](const auto& entry, uint64_t k) { return entry.first < k; });
    if (at == records_.end() || at->first != key)
        return std::nullopt;
    return at->second;
}

} // namespace orlinda
