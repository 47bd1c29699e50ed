#pragma once
// What this program last read from or wrote to a list's file, kept small: a digest of the
// whole file and one of each record's stored fields without its number (FID), by record
// key (FName). Merging another program's changes asks only "is this the same as it was?"
// of the base, so 100,000 people take 1.6 MB here instead of the file's 19 MB.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlinda {

class TNamedObject;
class TNamedObjectList;

// The file as it stands: inode, size and modification time, so that a file written over
// (atomically: a new inode) or changed in place is told apart; empty when there is none.
std::string FileStamp(const std::string& fileName);

// Each record of a list file's bytes, read as like's class, with the bytes it was read
// from, in file order. A damaged record raises Error; those before it have been handed on.
void ForEachStoredRecord(const TNamedObjectList& like, std::string_view bytes,
                         const std::function<void(std::unique_ptr<TNamedObject> item, std::string_view stored)>& each);

// The digest of a record's stored bytes without its number (the first value, FID).
uint64_t RecordDigest(std::string_view recordBytes);
uint64_t RecordDigest(const TNamedObject& item);

class TListBase {
public:
    // Nothing known yet: the same as an empty file.
    TListBase();
    // The records of a whole list file; a damaged one gives no records (only the file's digest).
    static TListBase OfBytes(const TNamedObjectList& like, std::string_view bytes);

    // While reading or writing the file: each record's key and bytes, in file order (the
    // first of a key counts), then the whole file's bytes.
    void NoteRecord(const std::string& name, std::string_view recordBytes);
    // The records another reader noted of the file's later part.
    void NoteRecords(TListBase&& later);
    void NoteFile(std::string_view bytes);

    bool SameFile(std::string_view bytes) const;
    bool SameFile(const TListBase& other) const { return size_ == other.size_ && file_ == other.file_; }
    // The digest the record with this key had, or none when the file did not hold it.
    std::optional<uint64_t> Record(const std::string& name) const;

private:
    uint64_t file_ = 0;
    size_t size_ = 0;
    // (digest of the key, digest of the record), in file order until a lookup sorts them.
    void Sort() const;
    mutable std::vector<std::pair<uint64_t, uint64_t>> records_;
    mutable bool sorted_ = true;
};

} // namespace orlinda
