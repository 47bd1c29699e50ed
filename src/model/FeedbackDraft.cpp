/*
 * Keeps the user's unsent feedback text in one UTF-8 file. Text reads it back, Keep writes it or
 * removes it, and Sent removes it only while it still holds the text that went.
 */
#include "model/FeedbackDraft.h"

#include "core/AtomicFile.h"
#include "core/Error.h"
#include "core/Unicode.h"
#include "platform/Folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace orlinda {

std::u16string TFeedbackDraft::Text() const
{
    struct stat st {};
    // A missing file, a failed stat or a file over kMaxBytes all read as no draft.
    if (file_.empty() || ::stat(file_.c_str(), &st) != 0 || st.st_size > static_cast<off_t>(kMaxBytes))
        return {};
    std::string bytes;
    if (!ReadFileContent(file_, bytes))
        return {};
    return Utf8ToUtf16(bytes);
}

void TFeedbackDraft::Keep(const std::u16string& text) const
{
    if (file_.empty())
        return;
    if (text.empty()) {
        if (std::remove(file_.c_str()) != 0 && errno != ENOENT)
            throw Error("cannot remove \"" + file_ + "\": " + std::strerror(errno));
        return;
    }
    WriteFileAtomic(file_, Utf16ToUtf8(text));
}

bool TFeedbackDraft::Sent(const std::u16string& text) const
{
    // A draft that now differs from the sent text is left in place and counts as success, as does
    // having no file.
    if (file_.empty() || Text() != text)
        return true;
    return std::remove(file_.c_str()) == 0 || errno == ENOENT;
}

} // namespace orlinda
