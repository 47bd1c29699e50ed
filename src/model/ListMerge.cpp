#include "model/ListMerge.h"

#include "core/MemoryStream.h"
#include "core/NamedObject.h"
#include "core/NamedObjectList.h"
#include "core/OptionsList.h"
#include "core/TypedStream.h"

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orlinda {

namespace {

struct Record {
    std::unique_ptr<TNamedObject> item;
    uint64_t digest = 0;
};

// The records of a file's bytes, in file order; raises on a damaged list.
std::vector<Record> ReadRecords(const TNamedObjectList& like, std::string_view bytes)
{
    std::vector<Record> records;
    ForEachStoredRecord(like, bytes, [&records](std::unique_ptr<TNamedObject> item, std::string_view stored) {
        records.push_back({std::move(item), RecordDigest(stored)});
    });
    return records;
}

} // namespace

TListMergeResult MergeExternalChanges(TNamedObjectList& mine, const TListBase& base, const std::string& theirs)
{
    TListMergeResult result;
    std::vector<Record> now = ReadRecords(mine, theirs);
    std::unordered_map<std::string, const Record*> nowBy;
    for (const Record& r : now)
        nowBy.emplace(r.item->FName, &r);

    // What this list holds that the file no longer does.
    std::vector<TNamedObject*> gone;
    for (int i = 0; i < mine.Count(); ++i) {
        TNamedObject* item = mine.Get(i);
        if (nowBy.count(item->FName))
            continue;
        // Removed there and not changed here: removed here too. Added here: kept.
        if (base.Record(item->FName) == RecordDigest(*item))
            gone.push_back(item);
    }
    for (TNamedObject* item : gone) {
        mine.Remove(item);
        ++result.removed;
    }

    std::unordered_map<std::string, TNamedObject*> mineBy;
    for (int i = 0; i < mine.Count(); ++i)
        mineBy.emplace(mine.Get(i)->FName, mine.Get(i));
    for (Record& r : now) {
        const std::string& name = r.item->FName;
        const std::optional<uint64_t> was = base.Record(name);
        auto found = mineBy.find(name);
        if (found != mineBy.end()) {
            TNamedObject* here = found->second;
            if (!was || r.digest == *was)
                continue;  // not changed there (or added on both sides): ours stands
            if (RecordDigest(*here) != *was)
                continue;  // changed on both sides: the change made here stands
            const int32_t id = here->FID;
            here->Assign(r.item.get());
            here->FID = id;
            mine.Notify(here, TNamedObjectEvent::Changed);
            ++result.replaced;
            continue;
        }
        // Removed here (changed there or not): the deletion is this side's change and stands.
        if (was)
            continue;
        // Added there: theirs is kept.
        TNamedObject* added = r.item.get();
        if (!mine.Add(std::move(r.item))) {
            mineBy.emplace(name, added);
            ++result.added;
        }
    }
    return result;
}

int MergeExternalSettings(TOptionsList& mine, const std::string& base, const std::string& theirs)
{
    TOptionsList before, now;
    before.SetText(base);
    now.SetText(theirs);
    auto same = [](const TOptionsList& a, const TOptionsList& b, const std::string& name) {
        return (a.IndexOfName(name) >= 0) == (b.IndexOfName(name) >= 0) && a.GetValue(name) == b.GetValue(name);
    };
    int taken = 0;
    for (int i = 0; i < now.Count(); ++i) {
        const std::string name = now.Name(i);
        if (name.empty() || !same(mine, before, name) || same(mine, now, name))
            continue;
        // The value itself, not its stored (escaped) form.
        mine.SetValue(name, now.GetValue(name));
        ++taken;
    }
    for (int i = mine.Count() - 1; i >= 0; --i) {
        const std::string name = mine.Name(i);
        if (!name.empty() && now.IndexOfName(name) < 0 && before.IndexOfName(name) >= 0 && same(mine, before, name)) {
            mine.Delete(i);
            ++taken;
        }
    }
    return taken;
}

} // namespace orlinda
