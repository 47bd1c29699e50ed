#include "model/ListMerge.h"

#include "core/MemoryStream.h"
#include "core/NamedObject.h"
#include "core/NamedObjectList.h"
#include "core/OptionsList.h"
#include "core/TypedStream.h"

#include <map>
#include <memory>
#include <vector>

namespace orlinda {

namespace {

// A record's stored fields without its number.
std::string Fingerprint(const TNamedObjectList& like, const TNamedObject& item)
{
    auto copy = like.CreateItem();
    copy->Assign(&item);
    copy->FID = 0;
    TBytesWriteStream out;
    copy->SaveToStream(out);
    return out.TakeBytes();
}

struct Record {
    std::unique_ptr<TNamedObject> item;
    std::string fingerprint;
};

// The records of a file's bytes, in file order; raises on a damaged list.
std::vector<Record> ReadRecords(const TNamedObjectList& like, const std::string& bytes)
{
    std::vector<Record> records;
    TBytesReadStream stream(bytes);
    while (stream.Position() < stream.Size()) {
        auto item = like.CreateItem();
        item->LoadFromStream(stream);
        std::string fingerprint = Fingerprint(like, *item);
        records.push_back({std::move(item), std::move(fingerprint)});
    }
    return records;
}

} // namespace

TListMergeResult MergeExternalChanges(TNamedObjectList& mine, const std::string& base, const std::string& theirs)
{
    TListMergeResult result;
    std::map<std::string, std::string> baseBy;
    try {
        for (Record& r : ReadRecords(mine, base))
            baseBy.emplace(r.item->FName, std::move(r.fingerprint));
    } catch (...) {
        baseBy.clear();
    }
    std::vector<Record> now = ReadRecords(mine, theirs);
    std::map<std::string, const Record*> nowBy;
    for (const Record& r : now)
        nowBy.emplace(r.item->FName, &r);

    // What this list holds that the file no longer does.
    std::vector<TNamedObject*> gone;
    for (int i = 0; i < mine.Count(); ++i) {
        TNamedObject* item = mine.Get(i);
        if (nowBy.count(item->FName))
            continue;
        auto b = baseBy.find(item->FName);
        // Removed there and not changed here: removed here too. Added here: kept.
        if (b != baseBy.end() && b->second == Fingerprint(mine, *item))
            gone.push_back(item);
    }
    for (TNamedObject* item : gone) {
        mine.Remove(item);
        ++result.removed;
    }

    for (Record& r : now) {
        const std::string& name = r.item->FName;
        auto b = baseBy.find(name);
        TNamedObject* here = mine.FindByName(name);
        if (here) {
            if (b == baseBy.end() || r.fingerprint == b->second)
                continue;  // not changed there (or added on both sides): ours stands
            if (Fingerprint(mine, *here) != b->second)
                continue;  // changed on both sides: the change made here stands
            const int32_t id = here->FID;
            here->Assign(r.item.get());
            here->FID = id;
            mine.Notify(here, TNamedObjectEvent::Changed);
            ++result.replaced;
            continue;
        }
        // Removed here and not changed there: it stays removed.
        if (b != baseBy.end() && r.fingerprint == b->second)
            continue;
        // Added there, or changed there after it was removed here: theirs is kept.
        if (!mine.Add(std::move(r.item)))
            ++result.added;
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
        mine.SetValue(name, now.Value(i));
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
