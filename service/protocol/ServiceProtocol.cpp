/*
 * Turns the form bodies of greetings.php and contact.php into store calls and text answers.
 * ParseForm splits a body into fields, which Field and Number read, refusing with TBadRequest what
 * is out of range. AnswerGreetings answers a text query through TAnswerCache or saves usage
 * records, ending either way with the usage records after the highest one the client has;
 * AnswerContact decodes a feedback message and stores it under a random key. Answers are sections
 * of CRLF lines, each ended by a blank line.
 */
#include "protocol/ServiceProtocol.h"

#include "core/Base64.h"
#include "core/Scramble.h"
#include "core/TextUtils.h"
#include "core/Unicode.h"
#include "core/ValueEscaping.h"
#include "net/GzipStream.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <random>

namespace orlinda::service {

namespace {

constexpr const char* kTextKey = "Korvin";  // the greeting client's key of FText
constexpr size_t kMaxUsageLines = 1000;
// Usage records an answer carries at most; a client catching up asks again from the last.
constexpr int kUsagePage = 500;
// What the log's tail of a feedback message may unpack to.
constexpr size_t kMaxDebugInfo = 1 << 20;

const std::string& Field(const std::map<std::string, std::string>& form, const std::string& name)
{
    // A missing field is the empty string, so missing and empty read alike; the static keeps the
    // returned reference valid.
    static const std::string none;
    const auto it = form.find(name);
    return it == form.end() ? none : it->second;
}

// An undecorated decimal integer (optional minus) of 32 bits; a missing field is 0.
int32_t Number(const std::map<std::string, std::string>& form, const std::string& name, int32_t low = 0,
               int32_t high = std::numeric_limits<int32_t>::max())
{
    const std::string& text = Field(form, name);
    if (text.empty())
        return 0;
    int32_t value = 0;
    // from_chars takes no '+' or spaces, and the end check refuses trailing text: "12x" and " 12"
    // fail, as does "-5" where low is 0. An empty field is 0 whatever the range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw TBadRequest(name + " is not a number in its range");
    return value;
}

std::string UsageSection(const std::vector<TUsageRecord>& records)
{
    // No records, no [Usage] section at all.
    if (records.empty())
        return {};
    std::string s = "[Usage]\r\n";
    for (const TUsageRecord& r : records)
        s += std::to_string(r.number) + "|" + std::to_string(r.identity) + "|" + std::to_string(r.holiday) + "|" +
             std::to_string(r.wish) + "|" + std::to_string(r.year) + "\r\n";
    return s + "\r\n";
}

std::string TextSection(const TServiceText& t)
{
    std::string s = "[" + std::to_string(t.wishId) + "]\r\n";
    // The body is scrambled with kTextKey, then escaped as a value; the other fields are numbers
    // as they stand.
    s += "FText=" + EscapeValue(Scramble(t.body, kTextKey)) + "\r\n";
    s += "FMinAge=" + std::to_string(t.minAge) + "\r\n";
    s += "FMaxAge=" + std::to_string(t.maxAge) + "\r\n";
    s += "FSex=" + std::to_string(t.sex) + "\r\n";
    s += "FStyle=" + std::to_string(t.style) + "\r\n";
    s += "FTarget=" + std::to_string(t.target) + "\r\n";
    s += "FHolidayUID=" + std::to_string(t.holiday) + "\r\n";
    return s + "\r\n";
}

// "identity;holiday;wish;year" lines joined by "|".
std::vector<TUsageRecord> UsageLines(const std::string& text)
{
    std::vector<TUsageRecord> records;
    size_t start = 0;
    // "<=" lets the part after the last '|' be read; empty parts, as in "a||b" or a trailing '|',
    // are skipped. "5;1;3;2024|-2;1;4;2023" gives two records.
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (!line.empty()) {
            std::vector<std::string> values;
            for (size_t from = 0;;) {
                const size_t to = line.find(';', from);
                values.push_back(line.substr(from, to == std::string::npos ? std::string::npos : to - from));
                if (to == std::string::npos)
                    break;
                from = to + 1;
            }
            // Exactly four non-empty values: "1;2;3" and "1;;3;4" are refused.
            if (values.size() != 4 || std::any_of(values.begin(), values.end(), [](const std::string& v) { return v.empty(); }))
                throw TBadRequest("a usage line is not four values");
            const std::map<std::string, std::string> parts = {
                {"identity", values[0]}, {"holiday", values[1]}, {"wish", values[2]}, {"year", values[3]}};
            // Number is reused through a small map so each value gets its own range and name in
            // errors: identity and wish may be negative, holiday not, year 0 to 9999. The record's
            // number is 0 here.
            records.push_back({0, Number(parts, "identity", std::numeric_limits<int32_t>::min()),
                               Number(parts, "holiday"), Number(parts, "wish", std::numeric_limits<int32_t>::min()),
                               Number(parts, "year", 0, 9999)});
            // Checked after each record, so the 1001st line is refused before the rest are parsed.
            if (records.size() > kMaxUsageLines)
                throw TBadRequest("too many usage lines");
        }
        start = end + 1;
    }
    return records;
}

// A text of the request; a NUL in it is refused (not every engine can store one).
std::string CheckedText(std::string text, const char* name)
{
    if (text.find('\0') != std::string::npos)
        throw TBadRequest(std::string(name) + " holds a NUL character");
    return text;
}

std::string DecodeText(const std::string& base64, const char* name)
{
    // The NUL check runs on the converted text, the one that is stored.
    return CheckedText(Cp1251ToUtf8(Base64Decode(base64)), name);
}

// 128 random bits in hex: a request's own key.
std::string RequestKey()
{
    // One generator per thread, seeded once from random_device, so no lock is needed; two 64-bit
    // draws of 16 hex digits each fill 32 characters plus the NUL.
    thread_local std::mt19937_64 random(std::random_device{}());
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return text;
}

} // namespace

std::map<std::string, std::string> ParseForm(const std::string& body)
{
    std::map<std::string, std::string> form;
    size_t start = 0;
    // Pairs split at '&': an empty pair ("a=1&&b=2") is skipped, a pair without '=' has an empty
    // value, and of two fields with one name the later wins. Names and values are both
    // percent-decoded.
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string_view pair(body.data() + start, end - start);
        const size_t equals = pair.find('=');
        if (!pair.empty())
            form[PercentDecode(pair.substr(0, equals), true)] =
                equals == std::string_view::npos ? std::string() : PercentDecode(pair.substr(equals + 1), true);
        start = end + 1;
    }
    return form;
}

std::pair<int64_t, std::string> TAnswerCache::Get(TServiceStore& store, const TTextQuery& q)
{
    constexpr size_t kMaxAnswers = 10000;
    // Read before the lookup: a change of the store's texts clears every cached answer.
    const int64_t generation = store.TextsGeneration();
    const auto key = std::make_tuple(q.holiday, q.sex, q.style, q.target, q.offset, q.limit);
    {
        std::lock_guard guard(lock_);
        if (generation != generation_) {
            answers_.clear();
            generation_ = generation;
        }
        if (const auto it = answers_.find(key); it != answers_.end())
            return it->second;
    }
    // The store is asked outside the lock, so one slow query holds up no other lookup; two threads
    // may make the same answer, and emplace keeps the first.
    std::pair<int64_t, std::string> made{store.CountTexts(q), {}};
    for (const TServiceText& t : store.Texts(q))
        made.second += TextSection(t);
    std::lock_guard guard(lock_);
    // Stored only when no newer generation came meanwhile and fewer than 10000 answers are held;
    // past that, answers are made each time until the next generation clears the cache.
    if (generation == generation_ && answers_.size() < kMaxAnswers)
        answers_.emplace(key, made);
    return made;
}

std::string AnswerGreetings(TServiceStore& store, TAnswerCache& cache, const std::map<std::string, std::string>& form,
                            int batch)
{
    const std::string& action = Field(form, "Action");
    // Read before the action is known, so a bad Param3 is refused for either action.
    const int32_t highest = Number(form, "Param3");
    std::string answer = "[General]\r\nResult=OK\r\n\r\n";
    if (action == "GetGreetings") {
        TTextQuery q;
        q.holiday = Number(form, "Param2");
        const int64_t batchesSeen = Number(form, "Param4", 0, 1000000);
        q.sex = Number(form, "Param5", 0, 2);
        q.style = Number(form, "Param6", 0, 2);
        q.target = Number(form, "Param7", 0, 100);
        const bool wantsCount = Number(form, "Param8", 0, 1) == 1;
        q.limit = batch;
        // batchesSeen is 64-bit and at most a million, so the product cannot overflow: with batch
        // 10 and Param4 3, offset 30 asks for texts 31 to 40.
        q.offset = batchesSeen * batch;
        const auto [count, sections] = cache.Get(store, q);
        // Sections go in this order: [General], [Normal] when a count is asked, [Usage], then the
        // texts.
        if (wantsCount)
            answer += "[Normal]\r\nCount=" + std::to_string(count) + "\r\n\r\n";
        answer += UsageSection(store.UsageAfter(highest, kUsagePage));
        return answer + sections;
    }
    if (action == "SaveUsage") {
        store.AddUsage(UsageLines(Field(form, "Param2")));
        // Records just saved are in the answer when their numbers come after `highest`.
        return answer + UsageSection(store.UsageAfter(highest, kUsagePage));
    }
    throw TBadRequest("unknown action");
}

std::string AnswerContact(TServiceStore& store, const std::map<std::string, std::string>& form)
{
    if (Field(form, "Action") != "SendComment")
        throw TBadRequest("unknown action");
    TFeedbackMessage m;
    m.message = DecodeText(Field(form, "MessageText"), "MessageText");
    // The sender may be empty; the message may not.
    if (m.message.empty())
        throw TBadRequest("an empty message");
    m.sender = DecodeText(Field(form, "SenderEmail"), "SenderEmail");
    if (const std::string& debug = Field(form, "DebugInfo"); !debug.empty()) {
        std::string unpacked;
        try {
            // Any exception from decoding or unpacking becomes a 400.
            unpacked = GzipDecompress(Base64Decode(debug), kMaxDebugInfo);
        } catch (const std::exception& e) {
            throw TBadRequest(std::string("DebugInfo is not a gzip stream in Base64 of at most 1 MiB: ") + e.what());
        }
        m.debug = CheckedText(Cp1251ToUtf8(unpacked), "DebugInfo");
    }
    m.key = RequestKey();
    store.AddFeedback(m);
    // The contact answer is a bare "OK", without a [General] section.
    return "OK";
}

} // namespace orlinda::service
