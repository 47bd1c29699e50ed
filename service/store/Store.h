#pragma once
// What orlinda-service keeps: greeting texts, the usage the clients report and the
// feedback messages. One interface, one engine behind it per deployment.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orlinda::service {

struct TServiceText {
    int32_t wishId = 0;
    int32_t holiday = 0, sex = 0, style = 0, target = 0, minAge = 0, maxAge = 0;
    std::string body;  // UTF-8
};

// The filters of a greeting request; 0 means any.
struct TTextQuery {
    int32_t holiday = 0, sex = 0, style = 0, target = 0;
    int64_t offset = 0;
    int limit = 10;
};

struct TUsageRecord {
    int64_t number = 0;
    int32_t identity = 0, holiday = 0, wish = 0, year = 0;
};

struct TFeedbackMessage {
    int64_t id = 0;
    std::string received, message, sender, debug;
    bool read = false;
    std::string key;  // the request's own, so that storing it again stores it once
};

struct TServiceStats {
    std::vector<std::pair<int32_t, int64_t>> textsPerHoliday;
    int64_t usage = 0;
    int64_t feedbackWaiting = 0, feedbackAll = 0;
};

class TServiceStore {
public:
    virtual ~TServiceStore() = default;

    // Texts of the occasion (and those for any occasion) that pass the filters, by number.
    virtual std::vector<TServiceText> Texts(const TTextQuery& query) = 0;
    virtual int64_t CountTexts(const TTextQuery& query) = 0;
    // Adds or replaces texts by number; returns how many.
    virtual int PutTexts(const std::vector<TServiceText>& texts) = 0;

    // Numbers the records in arrival order.
    virtual void AddUsage(const std::vector<TUsageRecord>& records) = 0;
    // The first `limit` records numbered above `after`.
    virtual std::vector<TUsageRecord> UsageAfter(int64_t after, int limit) = 0;

    virtual int64_t AddFeedback(const TFeedbackMessage& message) = 0;
    virtual std::vector<TFeedbackMessage> Feedback(bool unreadOnly) = 0;
    // False when there is no such message.
    virtual bool MarkRead(int64_t id) = 0;

    virtual TServiceStats Stats() = 0;

    // Changes whenever the texts change (answers made from them may be kept until then).
    virtual int64_t TextsGeneration() = 0;
};

// The SQLite store of the folder (orlinda-service.db in it), its schema brought up to
// date at once. Raises std::runtime_error with the engine's message when it cannot.
std::unique_ptr<TServiceStore> OpenSqliteStore(const std::string& folder);
// The PostgreSQL store at the address ("postgresql://user@host:port/database" or libpq's
// "key=value" form), its schema brought up to date at once; `connections` of them, each
// call on the next.
std::unique_ptr<TServiceStore> OpenPostgresStore(const std::string& address, int connections = 1);

} // namespace orlinda::service
