/*
 * Reads and checks an update index. Each section whose name contains "Section_" carries flags
 * (Optional, Checked, Compression, RestartMode, RewriteMode), localized texts and "File_" keys
 * whose values are '|'-separated fields: size, CRC, stored size, stored CRC and file name.
 * TUpdateFolders expands a section's Path template against the installed, staging or download
 * roots, so one section gives each file's local target, staged copy and download address.
 * CheckIndex rejects sections whose folder lies outside the installed roots and file names that
 * are absolute or contain "..". UpdaterCode values map to English texts through UpdaterCodeText.
 */
#include "net/UpdateIndex.h"

#include "net/ServiceHost.h"

#include "core/ExpandTemplate.h"
#include "core/TextUtils.h"
#include "core/ValueEscaping.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace orlinda {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Separators as "/" and runs of them as one; the "//" after a scheme stays.
std::string NormalizeSeparators(std::string text)
{
    // Backslashes become '/' first, so Windows-style separators collapse under the same rule.
    for (char& c : text)
        if (c == '\\')
            c = '/';
    size_t keep = 0;
    size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        bool isScheme = scheme > 0;
        for (size_t i = 0; i < scheme && isScheme; ++i)
            isScheme = std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '+' || text[i] == '-' ||
                       text[i] == '.';
        if (isScheme)
            keep = scheme + 3;
    }
    std::string out = text.substr(0, keep);
    for (size_t i = keep; i < text.size(); ++i) {
        if (text[i] == '/' && !out.empty() && out.back() == '/' && out.size() > keep)
            continue;
        out += text[i];
    }
    return out;
}

// Splits on '/' with empty segments included; only an exact ".." segment counts, so "a/..b" passes
// while "a/../b" and a trailing ".." fail.
bool HasParentSegment(const std::string& path)
{
    size_t start = 0;
    // The <= bound lets the last segment, even an empty one after a trailing '/', be checked.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// Indexed by code minus UpdaterCode::CannotDeleteIndex, so the order must follow the UpdaterCode
// values one for one.
const char* const CodeTexts[] = {
    "Cannot delete index file",        // 3101
    "Cannot load index file",          // 3102
    "Cannot save index file",          // 3103
    "Cannot create folder %s",         // 3104
    "Cannot create file %s",           // 3105
    "Cannot delete file %s",           // 3106
    "Cannot rename file %s",           // 3107
    "Cannot open file %s",             // 3108
    "Error writing to file %s",        // 3109
    "Error reading from file %s",      // 3110
    "Incorrect filesize field format", // 3111
    "Incorrect CRC field format",      // 3112
    "CRC mismatch",                    // 3113
    "Decompession error",              // 3114
    "Cannot copy file %s",             // 3115
    "There`s nothing to update",       // 3116
};

} // namespace

std::string UpdaterCodeText(int code)
{
    // Codes outside the table, 0 for success among them, give an empty text.
    if (code < UpdaterCode::CannotDeleteIndex || code > UpdaterCode::NothingToUpdate)
        return std::string();
    return CodeTexts[code - UpdaterCode::CannotDeleteIndex];
}

std::string UpdateBaseAddress(const TOptionsList* settings)
{
    // A configured folder address takes precedence over the service's own update folder.
    const std::string address = ConfiguredFolderUrl(settings, UpdateAddressVariable, UpdateAddressSetting);
    if (!address.empty())
        return address;
    // The service's own update folder; no address at all means no update checks.
    const std::string service = ServiceBaseUrl(settings);
    return service.empty() ? std::string() : service + kUpdateFolder;
}

bool IsUpdateSection(const TOptionsList& section)
{
    // The marker may stand anywhere in the section name, not only at its start.
    return section.FSectionName.find("Section_") != std::string::npos;
}

bool IsFileKey(const std::string& name)
{
    return StartsWith(name, "File_");
}

int FileEntryCount(const TOptionsList& section)
{
    int n = 0;
    for (int i = 0; i < section.Count(); ++i)
        if (IsFileKey(section.Name(i)))
            ++n;
    return n;
}

bool SectionOptional(const TOptionsList& section)
{
    return section.GetBool("Optional");
}

bool SectionChecked(const TOptionsList& section)
{
    return section.GetBool("Checked");
}

bool SectionCompressed(const TOptionsList& section)
{
    std::string v = section.GetValue("Compression");
    // A missing value or "None" (compared by SameName) means uncompressed; any other value counts
    // as compressed.
    return !v.empty() && !SameName(v, "None");
}

bool SectionNeedsRestart(const TOptionsList& section)
{
    std::string v = section.GetValue("RestartMode");
    // A missing value or "Not Necessary" means no restart; any other mode asks for one.
    return !v.empty() && !SameName(v, "Not Necessary");
}

bool SectionOnlyIfMissing(const TOptionsList& section)
{
    return SameName(section.GetValue("RewriteMode"), "If Not Exists");
}

namespace {
// Tries the key with a language suffix first, e.g. "Description_de", and falls back to the plain
// key when that value is empty or no language is given.
std::string LocalizedValue(const TOptionsList& section, const std::string& key, const std::string& language)
{
    if (!language.empty()) {
        std::string v = section.GetValue(key + "_" + language);
        if (!v.empty())
            return v;
    }
    return section.GetValue(key);
}
} // namespace

std::string SectionDescription(const TOptionsList& section, const std::string& language)
{
    return LocalizedValue(section, "Description", language);
}

std::string SectionChanges(const TOptionsList& section, const std::string& language)
{
    return LocalizedValue(section, "Changes", language);
}

bool ParseSizeField(const std::string& text, int64_t& size)
{
    std::string t = Trim(text);
    // A leading digit is required, so signs are rejected; from_chars must consume the whole
    // trimmed text, so "12kb" fails, and overflow fails through ec.
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0])))
        return false;
    int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return false;
    size = v;
    return true;
}

bool ParseCrcField(const std::string& text, uint32_t& crc)
{
    std::string t = Trim(text);
    if (t.empty())
        return false;
    int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Negative values down to INT32_MIN are accepted and wrap, so "-1" yields 0xFFFFFFFF and a CRC
    // written as a signed 32-bit number reads the same as its unsigned form.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v < INT32_MIN || v > UINT32_MAX)
        return false;
    crc = static_cast<uint32_t>(v);
    return true;
}

int ParseFileEntry(const std::string& value, bool compressed, TUpdateFileEntry& entry)
{
    if (!ParseSizeField(GetField(value, 0, '|'), entry.Size))
        return UpdaterCode::BadSizeField;
    if (!ParseCrcField(GetField(value, 1, '|'), entry.Crc))
        return UpdaterCode::BadCrcField;
    // Uncompressed entries reuse Size and Crc as their stored values and ignore fields 2 and 3,
    // but the file name is always field 4, so those positions must still be present.
    if (compressed) {
        if (!ParseSizeField(GetField(value, 2, '|'), entry.StoredSize))
            return UpdaterCode::BadSizeField;
        if (!ParseCrcField(GetField(value, 3, '|'), entry.StoredCrc))
            return UpdaterCode::BadCrcField;
    } else {
        entry.StoredSize = entry.Size;
        entry.StoredCrc = entry.Crc;
    }
    entry.FileName = GetField(value, 4, '|');
    return 0;
}

// Reads only the stored fields, 2 and 3 when compressed and 0 and 1 otherwise: the values
// ParseFileEntry would put in StoredSize and StoredCrc, without parsing the rest.
int StoredSizeAndCrc(const TOptionsList& section, const std::string& value, int64_t& size, uint32_t& crc)
{
    const bool compressed = SectionCompressed(section);
    if (!ParseSizeField(GetField(value, compressed ? 2 : 0, '|'), size))
        return UpdaterCode::BadSizeField;
    if (!ParseCrcField(GetField(value, compressed ? 3 : 1, '|'), crc))
        return UpdaterCode::BadCrcField;
    return 0;
}

bool IsSafeFileName(const std::string& name)
{
    // The empty case returns here, before front() and back() are used on the converted name.
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    std::string n = NativeFileName(name);
    if (n.front() == '/' || n.back() == '/')
        return false;
    // A drive prefix such as "C:" would make the name absolute on Windows.
    if (n.size() >= 2 && std::isalpha(static_cast<unsigned char>(n[0])) && n[1] == ':')
        return false;
    return !HasParentSegment(n);
}

std::string NativeFileName(const std::string& name)
{
    std::string n = name;
    for (char& c : n)
        if (c == '\\')
            c = '/';
    return n;
}

std::string EncodeAddressName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += '/';
        } else if (c < 33 || c > 127 || c == '%' || c == '#' || c == '?') {
            out += '%';
            AppendHexByte(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string TUpdateFolders::SectionFolder(const TOptionsList& section, Kind kind) const
{
    // A fresh value list on each call, so AppDir, CommonDir and UserDir in the Path template
    // expand to the roots of the requested kind; with StagingFolder "/tmp/st/", AppDir becomes
    // "/tmp/st/appdir/".
    TOptionsList values;
    switch (kind) {
    case Kind::Installed:
        values.SetValue("AppDir", AppDir);
        values.SetValue("CommonDir", CommonDir);
        values.SetValue("UserDir", UserDir);
        break;
    case Kind::Staging:
        values.SetValue("AppDir", StagingFolder + "appdir/");
        values.SetValue("CommonDir", StagingFolder + "commondir/");
        values.SetValue("UserDir", StagingFolder + "userdir/");
        break;
    case Kind::Download:
        values.SetValue("AppDir", BaseAddress + "appdir/");
        values.SetValue("CommonDir", BaseAddress + "commondir/");
        values.SetValue("UserDir", BaseAddress + "userdir/");
        break;
    }
    std::string folder = NormalizeSeparators(ExpandTemplate(section.GetValue("Path"), values));
    // A trailing '/' lets file names be appended directly; an empty folder stays empty.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool TUpdateFolders::SafeSectionFolder(const TOptionsList& section) const
{
    std::string folder = SectionFolder(section, Kind::Installed);
    // The expanded folder must be absolute, free of "..", and start with a root given a trailing
    // '/', so root "/opt/app" matches "/opt/app/x/" but not "/opt/application/".
    if (folder.empty() || folder.front() != '/' || HasParentSegment(folder))
        return false;
    for (const std::string* root : {&AppDir, &CommonDir, &UserDir}) {
        std::string r = NormalizeSeparators(*root);
        if (!r.empty() && r.back() != '/')
            r += '/';
        // Roots that are empty, relative, "/" alone or contain ".." match nothing.
        if (r.size() > 1 && r.front() == '/' && !HasParentSegment(r) && StartsWith(folder, r))
            return true;
    }
    return false;
}

std::string TUpdateFolders::InstalledFile(const TOptionsList& section, const std::string& fileName) const
{
    // Normalized again because the file name may begin with '/' or contain doubled separators.
    return NormalizeSeparators(SectionFolder(section, Kind::Installed) + NativeFileName(fileName));
}

std::string TUpdateFolders::StagedFile(const TOptionsList& section, const std::string& fileName) const
{
    return NormalizeSeparators(SectionFolder(section, Kind::Staging) + NativeFileName(fileName));
}

std::string TUpdateFolders::FileAddress(const TOptionsList& section, const std::string& fileName) const
{
    std::string name = EncodeAddressName(fileName);
    // Leading slashes are stripped so the address has no "//" after the section folder.
    size_t skip = 0;
    while (skip < name.size() && name[skip] == '/')
        ++skip;
    return SectionFolder(section, Kind::Download) + name.substr(skip);
}

int CheckIndex(const TMultiOptions& index, const TUpdateFolders& folders, std::string& what)
{
    for (int s = 0; s < index.Count(); ++s) {
        const TOptionsList* section = index.Get(s);
        // Sections without file entries are skipped, whatever their Path holds.
        if (!section || !IsUpdateSection(*section) || FileEntryCount(*section) == 0)
            continue;
        if (!folders.SafeSectionFolder(*section)) {
            // The error names the expanded folder, or the raw Path when expansion gives nothing.
            what = folders.SectionFolder(*section, TUpdateFolders::Kind::Installed);
            if (what.empty())
                what = section->GetValue("Path");
            return UpdaterCode::CannotCreateFolder;
        }
        for (int i = 0; i < section->Count(); ++i) {
            if (!IsFileKey(section->Name(i)))
                continue;
            // Values are stored escaped; the name is taken from field 4 of the unescaped value.
            std::string name = GetField(UnescapeValue(section->Value(i)), 4, '|');
            if (!IsSafeFileName(name)) {
                what = name;
                return UpdaterCode::CannotCreateFile;
            }
        }
    }
    return 0;
}

void CopyIndex(const TMultiOptions& source, TMultiOptions& target)
{
    // Copying goes through the text form, so the target ends up with the sections that parsing the
    // source's text produces.
    if (&source == &target)
        return;
    target.SetText(source.Text());
}

} // namespace orlinda
