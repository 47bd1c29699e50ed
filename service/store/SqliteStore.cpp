#include "store/Store.h"

#include "store/Migrations.h"

#include <sqlite3.h>

#include <mutex>
#include <stdexcept>

namespace orlinda::service {

namespace {

// A prepared statement, reset after each use; every value is bound, never written into SQL.
class TStatement {
public:
    TStatement(sqlite3* db, const char* sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db) + " in: " + sql);
    }
    ~TStatement() { sqlite3_finalize(statement_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(int index, int64_t value)
    {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    TStatement& Bind(int index, const std::string& value)
    {
        sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row.
    bool Step()
    {
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
        return false;
    }
    void Run()
    {
        Step();
        Reset();
    }
    void Reset()
    {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

void Execute(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("SQLite: " + message);
    }
}

// The filters of a text query, in one place for the list and the count.
constexpr const char* kTextFilter =
    " FROM greetings WHERE holiday IN (0, ?1) AND (?2 = 0 OR sex IN (0, ?2)) AND (?3 = 0 OR style IN (0, ?3))"
    " AND (?4 = 0 OR target IN (0, ?4))";

class TSqliteStore : public TServiceStore {
public:
    explicit TSqliteStore(const std::string& file)
    {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("SQLite: cannot open " + file + ": " + message);
        }
        sqlite3_busy_timeout(db_, 5000);
        Execute(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
        Migrate();
        texts_ = std::make_unique<TStatement>(
            db_, (std::string("SELECT wish_id, holiday, sex, style, target, min_age, max_age, body") + kTextFilter +
                  " ORDER BY wish_id LIMIT ?5 OFFSET ?6")
                     .c_str());
        count_ = std::make_unique<TStatement>(db_, (std::string("SELECT COUNT(*)") + kTextFilter).c_str());
        putText_ = std::make_unique<TStatement>(
            db_, "INSERT INTO greetings (wish_id, holiday, sex, style, target, min_age, max_age, body)"
                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (wish_id) DO UPDATE SET holiday = ?2, sex = ?3,"
                 " style = ?4, target = ?5, min_age = ?6, max_age = ?7, body = ?8");
        addUsage_ = std::make_unique<TStatement>(
            db_, "INSERT INTO usage (identity, holiday, wish, year) VALUES (?1, ?2, ?3, ?4)");
        usageAfter_ = std::make_unique<TStatement>(
            db_, "SELECT number, identity, holiday, wish, year FROM usage WHERE number > ?1 ORDER BY number");
        dataVersion_ = std::make_unique<TStatement>(db_, "PRAGMA data_version");
        addFeedback_ = std::make_unique<TStatement>(
            db_, "INSERT INTO feedback (received, message, sender, debug) VALUES (datetime('now'), ?1, ?2, ?3)");
    }
    ~TSqliteStore() override
    {
        texts_.reset();
        count_.reset();
        putText_.reset();
        addUsage_.reset();
        usageAfter_.reset();
        addFeedback_.reset();
        dataVersion_.reset();
        sqlite3_close(db_);
    }

    std::vector<TServiceText> Texts(const TTextQuery& q) override
    {
        std::lock_guard guard(lock_);
        TStatement& s = *texts_;
        BindFilter(s, q);
        s.Bind(5, q.limit).Bind(6, q.offset);
        std::vector<TServiceText> texts;
        while (s.Step()) {
            TServiceText t;
            t.wishId = static_cast<int32_t>(s.Int(0));
            t.holiday = static_cast<int32_t>(s.Int(1));
            t.sex = static_cast<int32_t>(s.Int(2));
            t.style = static_cast<int32_t>(s.Int(3));
            t.target = static_cast<int32_t>(s.Int(4));
            t.minAge = static_cast<int32_t>(s.Int(5));
            t.maxAge = static_cast<int32_t>(s.Int(6));
            t.body = s.Text(7);
            texts.push_back(std::move(t));
        }
        s.Reset();
        return texts;
    }

    int64_t CountTexts(const TTextQuery& q) override
    {
        std::lock_guard guard(lock_);
        BindFilter(*count_, q);
        const int64_t n = count_->Step() ? count_->Int(0) : 0;
        count_->Reset();
        return n;
    }

    int PutTexts(const std::vector<TServiceText>& texts) override
    {
        std::lock_guard guard(lock_);
        Execute(db_, "BEGIN");
        try {
            for (const TServiceText& t : texts)
                putText_->Bind(1, t.wishId).Bind(2, t.holiday).Bind(3, t.sex).Bind(4, t.style).Bind(5, t.target)
                    .Bind(6, t.minAge).Bind(7, t.maxAge).Bind(8, t.body).Run();
            Execute(db_, "COMMIT");
            ++generation_;
        } catch (...) {
            putText_->Reset();
            Execute(db_, "ROLLBACK");
            throw;
        }
        return static_cast<int>(texts.size());
    }

    void AddUsage(const std::vector<TUsageRecord>& records) override
    {
        std::lock_guard guard(lock_);
        Execute(db_, "BEGIN");
        try {
            for (const TUsageRecord& r : records)
                addUsage_->Bind(1, r.identity).Bind(2, r.holiday).Bind(3, r.wish).Bind(4, r.year).Run();
            Execute(db_, "COMMIT");
        } catch (...) {
            addUsage_->Reset();
            Execute(db_, "ROLLBACK");
            throw;
        }
    }

    std::vector<TUsageRecord> UsageAfter(int64_t after) override
    {
        std::lock_guard guard(lock_);
        TStatement& s = *usageAfter_;
        s.Bind(1, after);
        std::vector<TUsageRecord> records;
        while (s.Step())
            records.push_back({s.Int(0), static_cast<int32_t>(s.Int(1)), static_cast<int32_t>(s.Int(2)),
                               static_cast<int32_t>(s.Int(3)), static_cast<int32_t>(s.Int(4))});
        s.Reset();
        return records;
    }

    int64_t AddFeedback(const TFeedbackMessage& m) override
    {
        std::lock_guard guard(lock_);
        addFeedback_->Bind(1, m.message).Bind(2, m.sender).Bind(3, m.debug).Run();
        return sqlite3_last_insert_rowid(db_);
    }

    std::vector<TFeedbackMessage> Feedback(bool unreadOnly) override
    {
        std::lock_guard guard(lock_);
        TStatement s(db_, unreadOnly ? "SELECT id, received, message, sender, debug, is_read FROM feedback"
                                       " WHERE is_read = 0 ORDER BY id"
                                     : "SELECT id, received, message, sender, debug, is_read FROM feedback ORDER BY id");
        std::vector<TFeedbackMessage> messages;
        while (s.Step())
            messages.push_back({s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Int(5) != 0});
        return messages;
    }

    bool MarkRead(int64_t id) override
    {
        std::lock_guard guard(lock_);
        TStatement s(db_, "UPDATE feedback SET is_read = 1 WHERE id = ?1");
        s.Bind(1, id).Run();
        return sqlite3_changes(db_) > 0;
    }

    int64_t TextsGeneration() override
    {
        // Another process (orlinda-service texts import) may have changed them: SQLite
        // counts every change of the file.
        std::lock_guard guard(lock_);
        const int64_t version = dataVersion_->Step() ? dataVersion_->Int(0) : 0;
        dataVersion_->Reset();
        return version * 1000000 + generation_;
    }

    TServiceStats Stats() override
    {
        std::lock_guard guard(lock_);
        TServiceStats stats;
        TStatement perHoliday(db_, "SELECT holiday, COUNT(*) FROM greetings GROUP BY holiday ORDER BY holiday");
        while (perHoliday.Step())
            stats.textsPerHoliday.emplace_back(static_cast<int32_t>(perHoliday.Int(0)), perHoliday.Int(1));
        TStatement usage(db_, "SELECT COUNT(*) FROM usage");
        stats.usage = usage.Step() ? usage.Int(0) : 0;
        TStatement feedback(db_, "SELECT COUNT(*), COALESCE(SUM(1 - is_read), 0) FROM feedback");
        if (feedback.Step()) {
            stats.feedbackAll = feedback.Int(0);
            stats.feedbackWaiting = feedback.Int(1);
        }
        return stats;
    }

private:
    static void BindFilter(TStatement& s, const TTextQuery& q)
    {
        s.Bind(1, q.holiday).Bind(2, q.sex).Bind(3, q.style).Bind(4, q.target);
    }

    // Each migration once, in order, in one transaction with its number.
    void Migrate()
    {
        Execute(db_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        int64_t current = 0;
        {
            TStatement s(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
            if (s.Step())
                current = s.Int(0);
        }
        for (const TMigration& m : Migrations("sqlite")) {
            if (m.version <= current)
                continue;
            Execute(db_, "BEGIN");
            try {
                Execute(db_, m.sql);
                TStatement s(db_, "INSERT INTO schema_version (version) VALUES (?1)");
                s.Bind(1, m.version).Run();
                Execute(db_, "COMMIT");
            } catch (...) {
                Execute(db_, "ROLLBACK");
                throw;
            }
        }
    }

    sqlite3* db_ = nullptr;
    std::mutex lock_;
    int64_t generation_ = 0;
    std::unique_ptr<TStatement> texts_, count_, putText_, addUsage_, usageAfter_, addFeedback_, dataVersion_;
};

} // namespace

std::unique_ptr<TServiceStore> OpenSqliteStore(const std::string& folder)
{
    std::string file = folder;
    if (!file.empty() && file.back() != '/')
        file += '/';
    return std::make_unique<TSqliteStore>(file + "orlinda-service.db");
}

} // namespace orlinda::service
