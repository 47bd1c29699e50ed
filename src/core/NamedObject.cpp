/*
 * Implements the base record: resetting it, copying it from another record, and its binary and
 * file forms, where FID is written as an integer followed by FName as an 8-bit string.
 */
#include "core/NamedObject.h"

#include "core/AtomicFile.h"
#include "core/FileStream.h"
#include "core/TypedStream.h"

namespace orlinda {

TNamedObject::TNamedObject()
{
    TNamedObject::Clear();
    FOwner = nullptr;
}

void TNamedObject::Clear()
{
    FID = -1;
    FName.clear();
}

void TNamedObject::Assign(const TNamedObject* source)
{
    if (!source || source == this)
        return;
    FOwner = source->FOwner;
    FID = source->FID;
    FName = source->FName;
}

int64_t TNamedObject::GetStreamSize() const
{
    // Matches SaveToStream field for field: one integer plus the string.
    return IntegerStreamSize + AnsiStreamSize(FName);
}

void TNamedObject::SaveToStream(TStream& stream) const
{
    WriteInteger(stream, FID);
    WriteAnsiString(stream, FName);
}

void TNamedObject::LoadFromStream(TStream& stream)
{
    FID = ReadInteger(stream);
    FName = ReadAnsiString(stream);
}

void TNamedObject::SaveToFile(const std::string& fileName) const
{
    // StreamedBytes serialises the whole record, descendant fields included through the virtual
    // SaveToStream, before the file is written.
    WriteFileAtomic(fileName, StreamedBytes(*this));
}

void TNamedObject::LoadFromFile(const std::string& fileName)
{
    TBytesReadStream stream(ReadWholeFile(fileName));
    LoadFromStream(stream);
}

} // namespace orlinda
