#pragma once
// Brings into a list what another program changed in its file since this program last
// read or wrote it, keeping what was changed here: a three-way merge by record key
// (FName). base is what this program last knew of the file, theirs the file now.
//
//   changed there only   -> taken from the file
//   changed here          -> kept as it is here (also when changed there too)
//   added there           -> added
//   removed there         -> removed, unless changed here
//   removed here          -> stays removed, also when changed there: a deletion here is a
//                            change here, and a change here wins
//
// Records compare by their stored fields other than FID (the program numbers records
// afresh when it loads some of them). Items are added, removed and changed through the
// list, so its subscribers (the windows) follow. Raises Error when theirs is not a whole
// list of records.
#include "model/ListBase.h"

#include <string>

namespace orlinda {

class TNamedObjectList;
class TOptionsList;

struct TListMergeResult {
    int added = 0;
    int removed = 0;
    int replaced = 0;
    bool Any() const { return added || removed || replaced; }
};

TListMergeResult MergeExternalChanges(TNamedObjectList& mine, const TListBase& base, const std::string& theirs);

// The same for a settings file, by setting name: a setting changed here keeps its value
// here; any other takes the file's (added, changed or removed there). Returns how many
// settings were taken from the file.
int MergeExternalSettings(TOptionsList& mine, const std::string& base, const std::string& theirs);

} // namespace orlinda
