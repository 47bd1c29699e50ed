#pragma once
// A list file read on a thread of its own while the program sets up its window: the
// project's load then takes the records from here instead of reading the file itself. A
// file changed since, or one that could not be read whole, is read again by the load.
#include "model/ListBase.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orlinda {

class TNamedObject;
class TNamedObjectList;

struct TPreloadedList {
    std::string stamp;  // the file as it was read (FileStamp)
    std::vector<std::unique_ptr<TNamedObject>> items;
    TListBase base;
};

// Starts reading fileName as records of like's class.
void PreloadListFile(const std::string& fileName, std::unique_ptr<TNamedObjectList> like);
// The records read, once the reading is done; none when the file was not preloaded, or
// could not be read whole. Each preload is taken once.
std::optional<TPreloadedList> TakePreloadedList(const std::string& fileName);

} // namespace orlinda
