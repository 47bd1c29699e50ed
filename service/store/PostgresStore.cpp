/*
 * Implements TServiceStore on PostgreSQL through libpq. TPostgresStore owns one connection, and
 * each time it connects it migrates the schema and prepares the named statements of kStatements.
 * It then runs every call under its mutex, passing values as text parameters. TResult wraps each
 * PGresult, raising on a failed status and freeing the result on scope exit. Run, Execute and
 * Transaction work together on a lost connection: outside a transaction a single statement
 * connects again once, a transaction lost before COMMIT is redone as a whole, and a loss at COMMIT
 * is raised. TPostgresPool spreads calls over several such stores in turn, and OpenPostgresStore
 * picks one or the other by the connection count.
 */
#include "store/Store.h"

#include "store/Migrations.h"

#include <libpq-fe.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace orlinda::service {

namespace {

// A result that frees itself; raises with the server's message unless it is one of `ok`.
class TResult {
public:
    // ok names the expected status. PGRES_COMMAND_OK is also accepted, so one constructor serves
    // both queries and commands. A null result counts as a fatal error and takes its message from
    // the connection instead.
    TResult(PGconn* connection, PGresult* result, ExecStatusType ok = PGRES_TUPLES_OK) : result_(result)
    {
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status != ok && status != PGRES_COMMAND_OK) {
            const std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
            // A constructor that throws never runs its destructor, so the result is freed here and
            // the pointer nulled before raising.
            PQclear(result);
            result_ = nullptr;
            throw std::runtime_error("PostgreSQL: " + message);
        }
    }
    ~TResult() { PQclear(result_); }
    TResult(const TResult&) = delete;
    TResult& operator=(const TResult&) = delete;

    int Rows() const { return PQntuples(result_); }
    // Every value arrives as text. An SQL NULL reads as an empty string, on which std::stoll
    // throws std::invalid_argument.
    int64_t Int(int row, int column) const { return std::stoll(PQgetvalue(result_, row, column)); }
    std::string Text(int row, int column) const
    {
        // Copies exactly PQgetlength bytes rather than reading up to a terminator.
        return std::string(PQgetvalue(result_, row, column), static_cast<size_t>(PQgetlength(result_, row, column)));
    }
    // PQcmdTuples gives the affected row count as text, and an empty string for commands that
    // report none, which atoll reads as 0.
    int64_t Changed() const { return std::atoll(PQcmdTuples(result_)); }

private:
    PGresult* result_;
};

// The shared tail of the list and count queries. Rows of holiday 0 match every request. For sex,
// style and target, a request value of 0 drops that filter, and any other value matches rows
// holding it or 0. For example, $2 = 2 keeps rows of sex 0 and 2, while $2 = 0 keeps them all.
constexpr const char* kTextFilter =
    " FROM greetings WHERE holiday IN (0, $1::integer) AND ($2::integer = 0 OR sex IN (0, $2::integer))"
    " AND ($3::integer = 0 OR style IN (0, $3::integer)) AND ($4::integer = 0 OR target IN (0, $4::integer))";

// The statements, prepared once a connection under their names.
const std::pair<const char*, std::string> kStatements[] = {
    {"texts", std::string("SELECT wish_id, holiday, sex, style, target, min_age, max_age, body") + kTextFilter +
                  " ORDER BY wish_id LIMIT $5::integer OFFSET $6::bigint"},
    {"count", std::string("SELECT COUNT(*)") + kTextFilter},
    {"put_text", "INSERT INTO greetings (wish_id, holiday, sex, style, target, min_age, max_age, body)"
                 " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (wish_id) DO UPDATE SET"
                 " holiday = EXCLUDED.holiday, sex = EXCLUDED.sex, style = EXCLUDED.style, target = EXCLUDED.target,"
                 " min_age = EXCLUDED.min_age, max_age = EXCLUDED.max_age, body = EXCLUDED.body"},
    {"add_usage", "INSERT INTO usage (identity, holiday, wish, year) VALUES ($1, $2, $3, $4)"},
    {"usage_after", "SELECT number, identity, holiday, wish, year FROM usage WHERE number > $1::bigint ORDER BY number"
                    " LIMIT $2::integer"},
    // Once a request: sent again after a lost connection, it finds the row of the first time.
    {"add_feedback", "INSERT INTO feedback (received, message, sender, debug, request_key) VALUES"
                     " (to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), $1, $2, $3, $4)"
                     " ON CONFLICT (request_key) DO NOTHING RETURNING id"},
    {"feedback_by_key", "SELECT id FROM feedback WHERE request_key = $1"},
    {"mark_read", "UPDATE feedback SET is_read = 1 WHERE id = $1::bigint"},
    {"texts_version", "SELECT version FROM texts_version"},
};

// Owns one PGconn and serializes every call on it with lock_, since a libpq connection carries one
// command at a time.
class TPostgresStore : public TServiceStore {
public:
    // Connects, migrates and prepares at once, so a constructed store is ready, or the constructor
    // has thrown.
    explicit TPostgresStore(const std::string& address) : address_(address)
    {
        Connect();
    }
    ~TPostgresStore() override { PQfinish(connection_); }

    std::vector<TServiceText> Texts(const TTextQuery& q) override
    {
        std::lock_guard guard(lock_);
        // The casts in the texts statement turn the text values back into integers. Rows come
        // ordered by wish_id, so limit and offset page through the same order each time.
        TResult r = Run("texts", {std::to_string(q.holiday), std::to_string(q.sex), std::to_string(q.style),
                                  std::to_string(q.target), std::to_string(q.limit), std::to_string(q.offset)});
        std::vector<TServiceText> texts;
        for (int i = 0; i < r.Rows(); ++i) {
            TServiceText t;
            t.wishId = static_cast<int32_t>(r.Int(i, 0));
            t.holiday = static_cast<int32_t>(r.Int(i, 1));
            t.sex = static_cast<int32_t>(r.Int(i, 2));
            t.style = static_cast<int32_t>(r.Int(i, 3));
            t.target = static_cast<int32_t>(r.Int(i, 4));
            t.minAge = static_cast<int32_t>(r.Int(i, 5));
            t.maxAge = static_cast<int32_t>(r.Int(i, 6));
            t.body = r.Text(i, 7);
            texts.push_back(std::move(t));
        }
        return texts;
    }

    int64_t CountTexts(const TTextQuery& q) override
    {
        std::lock_guard guard(lock_);
        // Uses the same filter as Texts without paging, so this is the total that the offsets step
        // through.
        TResult r = Run("count", {std::to_string(q.holiday), std::to_string(q.sex), std::to_string(q.style),
                                  std::to_string(q.target)});
        return r.Int(0, 0);
    }

    int PutTexts(const std::vector<TServiceText>& texts) override
    {
        std::lock_guard guard(lock_);
        // The upserts and the bump of texts_version commit together, so a reader sees the new
        // version only together with the new texts.
        Transaction([&] {
            for (const TServiceText& t : texts)
                Run("put_text", {std::to_string(t.wishId), std::to_string(t.holiday), std::to_string(t.sex),
                                 std::to_string(t.style), std::to_string(t.target), std::to_string(t.minAge),
                                 std::to_string(t.maxAge), t.body});
            // Runs inside the transaction, so Execute does not reconnect here; a lost connection
            // surfaces in Transaction.
            Execute("UPDATE texts_version SET version = version + 1");
        });
        // This is the number of texts given, not the rows the server changed. An empty vector
        // still bumps the version.
        return static_cast<int>(texts.size());
    }

    void AddUsage(const std::vector<TUsageRecord>& records) override
    {
        std::lock_guard guard(lock_);
        // All records land or none do. If Transaction redoes this work after a lost connection,
        // nothing from the first try was committed, so nothing is duplicated.
        Transaction([&] {
            for (const TUsageRecord& u : records)
                Run("add_usage", {std::to_string(u.identity), std::to_string(u.holiday), std::to_string(u.wish),
                                  std::to_string(u.year)});
        });
    }

    std::vector<TUsageRecord> UsageAfter(int64_t after, int limit) override
    {
        std::lock_guard guard(lock_);
        // Returns rows numbered above after, in number order. Passing the last number of one page
        // as after for the next walks the table without repeats.
        TResult r = Run("usage_after", {std::to_string(after), std::to_string(limit)});
        std::vector<TUsageRecord> records;
        for (int i = 0; i < r.Rows(); ++i)
            records.push_back({r.Int(i, 0), static_cast<int32_t>(r.Int(i, 1)), static_cast<int32_t>(r.Int(i, 2)),
                               static_cast<int32_t>(r.Int(i, 3)), static_cast<int32_t>(r.Int(i, 4))});
        return records;
    }

    int64_t AddFeedback(const TFeedbackMessage& m) override
    {
        std::lock_guard guard(lock_);
        // The key is what lets a resent message find its first row, so a message without one is
        // refused before the database is touched.
        if (m.key.empty())
            throw std::invalid_argument("a feedback message without its request's key");
        {
            // ON CONFLICT DO NOTHING returns no row when the key is already stored. The block ends
            // this result before the lookup runs.
            TResult added = Run("add_feedback", {m.message, m.sender, m.debug, m.key});
            if (added.Rows() == 1)
                return added.Int(0, 0);
        }
        // The key was stored earlier, for example by the same request sent again, so the id of
        // that first row is returned and no second row is made.
        return Run("feedback_by_key", {m.key}).Int(0, 0);
    }

    std::vector<TFeedbackMessage> Feedback(bool unreadOnly) override
    {
        std::lock_guard guard(lock_);
        // An unprepared query with no values and no reconnect attempt, so a lost connection raises
        // here.
        TResult r(connection_, PQexec(connection_, unreadOnly
                                                        ? "SELECT id, received, message, sender, debug, is_read FROM"
                                                          " feedback WHERE is_read = 0 ORDER BY id"
                                                        : "SELECT id, received, message, sender, debug, is_read FROM"
                                                          " feedback ORDER BY id"));
        std::vector<TFeedbackMessage> messages;
        for (int i = 0; i < r.Rows(); ++i)
            messages.push_back({r.Int(i, 0), r.Text(i, 1), r.Text(i, 2), r.Text(i, 3), r.Text(i, 4), r.Int(i, 5) != 0, {}});
        return messages;
    }

    bool MarkRead(int64_t id) override
    {
        std::lock_guard guard(lock_);
        // True when a row with this id exists. PostgreSQL counts the row as updated even when it
        // was already read.
        return Run("mark_read", {std::to_string(id)}).Changed() > 0;
    }

    TServiceStats Stats() override
    {
        std::lock_guard guard(lock_);
        TServiceStats stats;
        TResult perHoliday(connection_,
                           PQexec(connection_, "SELECT holiday, COUNT(*) FROM greetings GROUP BY holiday ORDER BY holiday"));
        for (int i = 0; i < perHoliday.Rows(); ++i)
            stats.textsPerHoliday.emplace_back(static_cast<int32_t>(perHoliday.Int(i, 0)), perHoliday.Int(i, 1));
        TResult usage(connection_, PQexec(connection_, "SELECT COUNT(*) FROM usage"));
        stats.usage = usage.Int(0, 0);
        // SUM(1 - is_read) counts unread rows, and COALESCE turns the NULL sum of an empty table
        // into 0. With three rows, one of them read, this gives 3 and 2.
        TResult feedback(connection_, PQexec(connection_, "SELECT COUNT(*), COALESCE(SUM(1 - is_read), 0) FROM feedback"));
        stats.feedbackAll = feedback.Int(0, 0);
        stats.feedbackWaiting = feedback.Int(0, 1);
        return stats;
    }

    int64_t TextsGeneration() override
    {
        std::lock_guard guard(lock_);
        // A single row bumped by every PutTexts. It lives in the database, so every pool member
        // reads the same value.
        return Run("texts_version", {}).Int(0, 0);
    }

private:
    void Connect()
    {
        // Drops any previous connection first. On the first call connection_ is still null, which
        // PQfinish ignores.
        PQfinish(connection_);
        connection_ = PQconnectdb(address_.c_str());
        if (PQstatus(connection_) != CONNECTION_OK)
            throw std::runtime_error(std::string("PostgreSQL: cannot connect: ") + PQerrorMessage(connection_));
        PQsetClientEncoding(connection_, "UTF8");
        // The server's notices ("already exists, skipping") are not the operator's business.
        PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);
        // Migrations run before preparing, since a statement can only be prepared once the tables
        // it names exist. On a reconnect the migrations find nothing left to do, and the
        // statements, which belong to one connection, are prepared again.
        Migrate();
        // Each temporary TResult raises if its prepare failed and frees the result at once.
        for (const auto& [name, sql] : kStatements)
            TResult(connection_, PQprepare(connection_, name, sql.c_str(), 0, nullptr), PGRES_COMMAND_OK);
    }

    // A prepared statement with its values as text parameters; a lost connection is made
    // again once (a restarted server).
    TResult Run(const char* name, const std::vector<std::string>& values)
    {
        // The pointers refer into values, which outlives both attempts.
        std::vector<const char*> params;
        for (const std::string& v : values)
            params.push_back(v.c_str());
        // At most two passes: the first may reconnect, and the second returns whatever it gets.
        for (int attempt = 0;; ++attempt) {
            PGresult* result = PQexecPrepared(connection_, name, static_cast<int>(params.size()), params.data(),
                                              nullptr, nullptr, 0);
            // Reconnecting is only right outside a transaction. Inside one, the new connection
            // would lack BEGIN and the earlier statements, so the failure is left to Transaction,
            // which redoes the whole work.
            if (attempt == 0 && PQstatus(connection_) == CONNECTION_BAD && inTransaction_ == 0) {
                PQclear(result);
                Connect();
                continue;
            }
            // TResult raises on a failed status, including a second failure after a reconnect.
            return TResult(connection_, result);
        }
    }

    // A statement without values; outside a transaction a lost connection is made again
    // once (never for COMMIT: on a new connection it would commit nothing and say OK).
    void Execute(const char* sql, bool reconnect = true)
    {
        PGresult* result = PQexec(connection_, sql);
        // With reconnect false, or inside a transaction, a lost connection is raised by TResult
        // below.
        if (reconnect && inTransaction_ == 0 && PQstatus(connection_) == CONNECTION_BAD) {
            PQclear(result);
            Connect();
            result = PQexec(connection_, sql);
        }
        // The temporary only checks the status and frees the result; nothing is read from it.
        TResult(connection_, result, PGRES_COMMAND_OK);
    }

    // The work in one transaction. Lost before COMMIT, nothing of it was stored: it is done
    // once more on a new connection. Lost at COMMIT, nobody knows: the failure is raised.
    template <class Work>
    void Transaction(const Work& work)
    {
        for (int attempt = 0;; ++attempt) {
            try {
                // BEGIN runs while inTransaction_ is still 0 for this transaction, so a connection
                // lost earlier is made again inside Execute.
                Execute("BEGIN");
                // While this count is positive, Run and Execute never reconnect, so no statement
                // runs on a new connection that lacks the open transaction.
                ++inTransaction_;
                work();
                --inTransaction_;
            } catch (...) {
                // Decrements only when the failure came from inside work, not from BEGIN.
                if (inTransaction_ > 0)
                    --inTransaction_;
                // The connection still works, so the failure came from the server or the work. The
                // transaction is rolled back and the failure raised unchanged.
                if (PQstatus(connection_) != CONNECTION_BAD) {
                    PQclear(PQexec(connection_, "ROLLBACK"));
                    throw;
                }
                // Only one redo is allowed. A count still positive here means this transaction
                // runs inside another, whose work a new connection would lose, so the failure goes
                // up to it.
                if (attempt > 0 || inTransaction_ > 0)
                    throw;
                // A transaction lost before COMMIT was dropped whole by the server, so running the
                // work again on a new connection stores it once.
                Connect();
                continue;
            }
            // COMMIT is never retried. When the connection is lost here, it is unknown whether the
            // server committed, and TResult raises.
            Execute("COMMIT", false);
            return;
        }
    }

    // Each migration once, in order; services starting together wait for each other, the
    // version table too is made under the lock.
    void Migrate()
    {
        // The whole migration is one transaction, so a failing migration leaves neither its
        // changes nor any version row written in this run.
        Transaction([this] {
            // Takes a transaction-level advisory lock on a fixed key. A second service starting at
            // the same moment waits here until the first commits, then reads the versions the
            // first wrote.
            TResult(connection_, PQexec(connection_, "SELECT pg_advisory_xact_lock(7317001)"));
            // to_regclass yields NULL for a missing table, so this reads 't' only when
            // schema_version exists. Creating the table here, under the lock, keeps two starters
            // from both creating it.
            TResult exists(connection_, PQexec(connection_, "SELECT to_regclass('schema_version') IS NOT NULL"));
            if (exists.Text(0, 0) != "t")
                TResult(connection_, PQexec(connection_, "CREATE TABLE schema_version (version INTEGER NOT NULL)"),
                        PGRES_COMMAND_OK);
            TResult current(connection_, PQexec(connection_, "SELECT COALESCE(MAX(version), 0) FROM schema_version"));
            // The highest applied version; migrations at or below it are skipped. With done 2 and
            // migrations 1, 2 and 3, only 3 runs.
            const int64_t done = current.Int(0, 0);
            for (const TMigration& m : Migrations("postgresql")) {
                if (m.version <= done)
                    continue;
                // The migration must report PGRES_COMMAND_OK. Its version row is written right
                // after, in the same transaction.
                TResult(connection_, PQexec(connection_, m.sql.c_str()), PGRES_COMMAND_OK);
                const std::string version = std::to_string(m.version);
                const char* param = version.c_str();
                TResult(connection_,
                        PQexecParams(connection_, "INSERT INTO schema_version (version) VALUES ($1::integer)", 1,
                                     nullptr, &param, nullptr, nullptr, 0),
                        PGRES_COMMAND_OK);
            }
        });
    }

    std::string address_;
    PGconn* connection_ = nullptr;
    std::mutex lock_;
    // The number of open Transaction bodies. Run and Execute reconnect only while it is 0.
    int inTransaction_ = 0;
};

} // namespace

// Several connections, each call on the next one: requests are answered side by side
// instead of one after another on a single connection.
class TPostgresPool : public TServiceStore {
public:
    // Opens the connections one after another. Each runs Migrate, where the advisory lock and the
    // version table leave the later ones nothing to do.
    TPostgresPool(const std::string& address, int connections)
    {
        for (int i = 0; i < connections; ++i)
            members_.push_back(std::make_unique<TPostgresStore>(address));
    }

    std::vector<TServiceText> Texts(const TTextQuery& q) override { return Next().Texts(q); }
    int64_t CountTexts(const TTextQuery& q) override { return Next().CountTexts(q); }
    int PutTexts(const std::vector<TServiceText>& texts) override { return Next().PutTexts(texts); }
    void AddUsage(const std::vector<TUsageRecord>& records) override { Next().AddUsage(records); }
    std::vector<TUsageRecord> UsageAfter(int64_t after, int limit) override { return Next().UsageAfter(after, limit); }
    int64_t AddFeedback(const TFeedbackMessage& m) override { return Next().AddFeedback(m); }
    std::vector<TFeedbackMessage> Feedback(bool unreadOnly) override { return Next().Feedback(unreadOnly); }
    bool MarkRead(int64_t id) override { return Next().MarkRead(id); }
    TServiceStats Stats() override { return Next().Stats(); }
    int64_t TextsGeneration() override { return Next().TextsGeneration(); }

private:
    // The atomic counter hands each call the next member without a shared lock, and that member's
    // own mutex then serializes its connection. With three members, calls go to 0, 1, 2, 0 and so
    // on.
    TServiceStore& Next() { return *members_[next_++ % members_.size()]; }

    std::vector<std::unique_ptr<TPostgresStore>> members_;
    std::atomic<size_t> next_{0};
};

std::unique_ptr<TServiceStore> OpenPostgresStore(const std::string& address, int connections)
{
    // Zero or negative counts also get a single connection, so a pool never holds fewer than two
    // members.
    if (connections <= 1)
        return std::make_unique<TPostgresStore>(address);
    return std::make_unique<TPostgresPool>(address, connections);
}

} // namespace orlinda::service
