/*
 * Implements TServiceStore on one SQLite file. TSqliteStore opens the file in WAL mode with
 * owner-only permissions, applies the migrations, then prepares the statements it reuses.
 * TStatement wraps a prepared statement, and its TUse scopes one execution, so binding, stepping
 * and resetting happen within a block. Every public call takes the store's mutex first, and writes
 * of several rows go through Transaction. TextsGeneration combines SQLite's data_version with a
 * counter of this store's own text writes, so callers see changes made by other processes as well
 * as by this one.
 */
#include "store/Store.h"

#include "store/Migrations.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <mutex>
#include <stdexcept>

namespace orlinda::service {

namespace {

// A prepared statement; every value is bound, never written into SQL. A use of it is a
// TUse: the statement is reset and its values cleared when the use ends, however it ends,
// so a failed step never leaves its values for the next caller. Every bind and step is
// checked.
class TStatement {
public:
    // A length of -1 makes SQLite read the SQL up to its terminator. The failing SQL is added to
    // the message.
    TStatement(sqlite3* db, const char* sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db) + " in: " + sql);
    }
    ~TStatement() { sqlite3_finalize(statement_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    class TUse {
    public:
        // Resets on entry as well as on exit, so each use starts before the first row with every
        // parameter unbound.
        explicit TUse(TStatement& s) : s_(s) { s_.Reset(); }
        ~TUse() { s_.Reset(); }
        TUse(const TUse&) = delete;
        TUse& operator=(const TUse&) = delete;

        TUse& Bind(int index, int64_t value)
        {
            s_.Check(sqlite3_bind_int64(s_.statement_, index, value));
            return *this;
        }
        TUse& Bind(int index, const std::string& value)
        {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may be destroyed before the
            // step. The explicit size keeps any zero bytes inside it.
            s_.Check(sqlite3_bind_text(s_.statement_, index, value.data(), static_cast<int>(value.size()),
                                       SQLITE_TRANSIENT));
            return *this;
        }
        // True while there is a row.
        bool Step()
        {
            const int rc = sqlite3_step(s_.statement_);
            if (rc == SQLITE_ROW)
                return true;
            // SQLITE_DONE ends the rows normally; any other code is raised with the connection's
            // message.
            s_.Check(rc == SQLITE_DONE ? SQLITE_OK : rc);
            return false;
        }
        // Steps to the end; the statement is ready for its next values afterwards.
        void Run()
        {
            while (Step()) {
            }
            s_.Reset();
        }
        // A NULL column reads as 0.
        int64_t Int(int column) const { return sqlite3_column_int64(s_.statement_, column); }
        std::string Text(int column) const
        {
            // NULL gives a null pointer and so an empty string. The byte count is read after the
            // text, so it measures the text form.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s_.statement_, column));
            return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s_.statement_, column)))
                        : std::string();
        }

    private:
        TStatement& s_;
    };

private:
    // Raises with both the code's general text and the connection's latest message.
    void Check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errstr(rc) + ": " + sqlite3_errmsg(db_));
    }
    void Reset()
    {
        sqlite3_reset(statement_);
        // A reset alone keeps bound values. Clearing them turns every parameter back to NULL, so a
        // missing Bind cannot reuse the previous caller's value.
        sqlite3_clear_bindings(statement_);
    }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// sqlite3_exec runs every statement in sql and stops at the first failure. SQLite allocates the
// failure's message, which is freed here.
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
        // FULLMUTEX opens the connection in serialized mode, and CREATE makes the file when it is
        // missing.
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // Only a failed allocation leaves db_ null. Otherwise a handle exists even on failure
            // and must be closed.
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("SQLite: cannot open " + file + ": " + message);
        }
        // A file made before the service set its mode is closed to others too.
        for (const char* suffix : {"", "-wal", "-shm"})
            if (::chmod((file + suffix).c_str(), 0600) != 0 && errno != ENOENT) {
                // A -wal or -shm file that does not exist yet gives ENOENT, which is passed over.
                // Any other chmod failure closes the database and raises.
                sqlite3_close(db_);
                throw std::runtime_error("cannot close " + file + suffix + " to other users: " + std::strerror(errno));
            }
        // Waits up to 5000 ms for another connection's lock before a statement fails as busy, so
        // processes starting together queue in Migrate.
        sqlite3_busy_timeout(db_, 5000);
        // WAL lets readers go on while a writer commits. foreign_keys is a per-connection setting,
        // so it is set on each open.
        Execute(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
        // Runs before the statements are prepared, since preparing fails on a table that does not
        // exist yet.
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
            db_, "SELECT number, identity, holiday, wish, year FROM usage WHERE number > ?1 ORDER BY number LIMIT ?2");
        // On this connection, data_version changes only when another connection commits to the
        // file.
        dataVersion_ = std::make_unique<TStatement>(db_, "PRAGMA data_version");
        // NULLIF stores an empty key as NULL.
        addFeedback_ = std::make_unique<TStatement>(
            db_, "INSERT INTO feedback (received, message, sender, debug, request_key)"
                 " VALUES (datetime('now'), ?1, ?2, ?3, NULLIF(?4, ''))");
    }
    ~TSqliteStore() override
    {
        // Every prepared statement is finalized before the close, since sqlite3_close refuses to
        // close a connection that still has statements open.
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
        // The TUse resets the statement when the method returns or a step throws.
        TStatement::TUse s(*texts_);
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
        return texts;
    }

    int64_t CountTexts(const TTextQuery& q) override
    {
        std::lock_guard guard(lock_);
        TStatement::TUse s(*count_);
        BindFilter(s, q);
        // COUNT(*) yields a row; the 0 is only for a statement that yields none.
        return s.Step() ? s.Int(0) : 0;
    }

    int PutTexts(const std::vector<TServiceText>& texts) override
    {
        std::lock_guard guard(lock_);
        // All upserts commit together or none do.
        Transaction([&] {
            for (const TServiceText& t : texts)
                TStatement::TUse(*putText_)
                    .Bind(1, t.wishId).Bind(2, t.holiday).Bind(3, t.sex).Bind(4, t.style).Bind(5, t.target)
                    .Bind(6, t.minAge).Bind(7, t.maxAge).Bind(8, t.body).Run();
        });
        // Counted only after a successful commit, because a failed Transaction throws past this
        // line. This connection's own commits leave data_version unchanged, so TextsGeneration
        // needs this counter.
        ++generation_;
        return static_cast<int>(texts.size());
    }

    void AddUsage(const std::vector<TUsageRecord>& records) override
    {
        std::lock_guard guard(lock_);
        Transaction([&] {
            for (const TUsageRecord& r : records)
                TStatement::TUse(*addUsage_).Bind(1, r.identity).Bind(2, r.holiday).Bind(3, r.wish).Bind(4, r.year).Run();
        });
    }

    std::vector<TUsageRecord> UsageAfter(int64_t after, int limit) override
    {
        std::lock_guard guard(lock_);
        TStatement::TUse s(*usageAfter_);
        // Rows numbered above after, in number order, at most limit of them. The last number of
        // one page is the after of the next.
        s.Bind(1, after).Bind(2, limit);
        std::vector<TUsageRecord> records;
        while (s.Step())
            records.push_back({s.Int(0), static_cast<int32_t>(s.Int(1)), static_cast<int32_t>(s.Int(2)),
                               static_cast<int32_t>(s.Int(3)), static_cast<int32_t>(s.Int(4))});
        return records;
    }

    int64_t AddFeedback(const TFeedbackMessage& m) override
    {
        std::lock_guard guard(lock_);
        TStatement::TUse(*addFeedback_).Bind(1, m.message).Bind(2, m.sender).Bind(3, m.debug).Bind(4, m.key).Run();
        // The id of the row just inserted on this connection. lock_ keeps another call of this
        // store from inserting in between.
        return sqlite3_last_insert_rowid(db_);
    }

    std::vector<TFeedbackMessage> Feedback(bool unreadOnly) override
    {
        std::lock_guard guard(lock_);
        // Prepared for this call and finalized when the method ends. s is declared after
        // statement, so s is destroyed first and resets a statement that still exists.
        TStatement statement(db_, unreadOnly ? "SELECT id, received, message, sender, debug, is_read FROM feedback"
                                               " WHERE is_read = 0 ORDER BY id"
                                             : "SELECT id, received, message, sender, debug, is_read FROM feedback"
                                               " ORDER BY id");
        TStatement::TUse s(statement);
        std::vector<TFeedbackMessage> messages;
        while (s.Step())
            messages.push_back({s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Int(5) != 0, {}});
        return messages;
    }

    bool MarkRead(int64_t id) override
    {
        std::lock_guard guard(lock_);
        TStatement statement(db_, "UPDATE feedback SET is_read = 1 WHERE id = ?1");
        TStatement::TUse(statement).Bind(1, id).Run();
        // sqlite3_changes counts the rows changed by this connection's latest statement, so 0
        // means no feedback row has that id.
        return sqlite3_changes(db_) > 0;
    }

    int64_t TextsGeneration() override
    {
        // Another process (orlinda-service texts import) may have changed them: SQLite
        // counts every change of the file.
        std::lock_guard guard(lock_);
        TStatement::TUse s(*dataVersion_);
        const int64_t version = s.Step() ? s.Int(0) : 0;
        // Combines both counters in one number: data_version 3 and two PutTexts by this store give
        // 3000002. A commit by any other connection moves the value, whether or not it touched
        // texts.
        return version * 1000000 + generation_;
    }

    TServiceStats Stats() override
    {
        std::lock_guard guard(lock_);
        TServiceStats stats;
        // Each query is prepared for this call, and each TUse is declared after its statement, so
        // it is reset before the statement is finalized.
        TStatement perHolidayStatement(db_, "SELECT holiday, COUNT(*) FROM greetings GROUP BY holiday ORDER BY holiday");
        TStatement::TUse perHoliday(perHolidayStatement);
        while (perHoliday.Step())
            stats.textsPerHoliday.emplace_back(static_cast<int32_t>(perHoliday.Int(0)), perHoliday.Int(1));
        TStatement usageStatement(db_, "SELECT COUNT(*) FROM usage");
        TStatement::TUse usage(usageStatement);
        stats.usage = usage.Step() ? usage.Int(0) : 0;
        // SUM(1 - is_read) counts unread rows. COALESCE gives 0 for an empty table, where SUM is
        // NULL.
        TStatement feedbackStatement(db_, "SELECT COUNT(*), COALESCE(SUM(1 - is_read), 0) FROM feedback");
        TStatement::TUse feedback(feedbackStatement);
        if (feedback.Step()) {
            stats.feedbackAll = feedback.Int(0);
            stats.feedbackWaiting = feedback.Int(1);
        }
        return stats;
    }

private:
    static void BindFilter(TStatement::TUse& s, const TTextQuery& q)
    {
        // Parameters 1 to 4 are shared by the list and the count statements.
        s.Bind(1, q.holiday).Bind(2, q.sex).Bind(3, q.style).Bind(4, q.target);
    }

    // The work in one transaction, rolled back when any of it fails. IMMEDIATE takes the
    // write lock at once, so what the work reads first is still true when it writes.
    template <class Work>
    void Transaction(const Work& work)
    {
        // Runs outside the try: if BEGIN fails, no transaction is open and nothing needs rolling
        // back. The busy timeout applies here, so a concurrent writer is waited for.
        Execute(db_, "BEGIN IMMEDIATE");
        try {
            work();
            Execute(db_, "COMMIT");
        } catch (...) {
            // The rollback's own result is ignored, so the original failure is the one raised.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // Each migration once, in order, with its number; the version is read inside the same
    // write transaction, so processes starting together apply each migration once.
    void Migrate()
    {
        Transaction([this] {
            // Created inside the write transaction, so of two processes starting together only the
            // first creates the table and the second finds it.
            Execute(db_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            int64_t current = 0;
            {
                TStatement statement(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
                TStatement::TUse s(statement);
                if (s.Step())
                    current = s.Int(0);
            }
            // Versions at or below current are skipped. With current 2 and migrations 1 to 3, only
            // 3 runs, and its version row is written in the same transaction.
            for (const TMigration& m : Migrations("sqlite")) {
                if (m.version <= current)
                    continue;
                // Execute runs the whole migration text, which may hold several statements.
                Execute(db_, m.sql);
                TStatement statement(db_, "INSERT INTO schema_version (version) VALUES (?1)");
                TStatement::TUse(statement).Bind(1, m.version).Run();
            }
        });
    }

    sqlite3* db_ = nullptr;
    std::mutex lock_;
    // Counts the text writes made by this store, for which data_version does not move.
    int64_t generation_ = 0;
    std::unique_ptr<TStatement> texts_, count_, putText_, addUsage_, usageAfter_, addFeedback_, dataVersion_;
};

} // namespace

std::unique_ptr<TServiceStore> OpenSqliteStore(const std::string& folder)
{
    std::string file = folder;
    // An empty folder stays empty, so the file is opened relative to the working directory. Both
    // "data" and "data/" give "data/orlinda-service.db".
    if (!file.empty() && file.back() != '/')
        file += '/';
    return std::make_unique<TSqliteStore>(file + "orlinda-service.db");
}

} // namespace orlinda::service
