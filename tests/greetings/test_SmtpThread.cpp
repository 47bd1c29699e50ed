// The e-mail sender against aiosmtpd on loopback: what the server receives byte for byte,
// implicit TLS, STARTTLS, the authentication mechanisms, refusals, a dead server, keeping and
// renewing the connection, the checks before sending, and the abort at shutdown.
#include "greetings/SmtpThread.h"

#include "core/Base64.h"
#include "core/Log.h"
#include "core/MainThread.h"
#include "core/Unicode.h"
#include "core/Windows1251.h"
#include "greetings/support/Peers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

// Windows-1251 is the charset the sender uses for a greeting that fits in it, so the expected
// bytes are built with the same conversion rather than written out by hand.
std::string Cp(const std::u16string& text)
{
    return Utf16ToCp1251(text);
}

// Counts the occurrences of a command in a transcript. It is used to prove how many times
// something was sent, such as one EHLO per connection or one RSET per mail.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Each search resumes one byte past the last match, so overlapping matches count too: "aa" in
    // "aaa" gives 2. Empty text gives 0.
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// The project's side of the e-mail sender, reduced to a queue: each call stores the
// outcome of the working greeting and hands over the next one.
class MailRun {
public:
    // The defaults of -1 and an empty error stand for no outcome at all. WaitFor returns them on a
    // time-out, so an assertion against GreetingSent fails instead of waiting forever.
    struct Outcome {
        int status = -1;
        std::string error;
    };

    // The sender's callbacks reach the test only through the queued main thread. They run while
    // WaitFor or Idle pumps it, so outcomes_ and queue_ are only touched on the test's own thread.
    MailRun()
    {
        SetMainThread(&main_);
        thread_ = std::make_unique<TSMTPThread>();
        // The short idle wait keeps the empty passes frequent, which lets the first test see at
        // least two more callbacks within its 700 ms of idling.
        thread_->SetIdleWait(200);
        // A non-empty FName on entry means the thread has finished that greeting, so its status
        // and error are recorded first. Clearing FName on an empty queue tells the thread there is
        // nothing to send this pass.
        thread_->SetOnNextMail([this](TGreeting& working, TMailSettings& settings) {
            ++calls_;
            if (!working.FName.empty())
                outcomes_[working.FName] = {working.FStatus, working.FErrorStr};
            // The shared settings are copied afresh on every call. A password changed by a test
            // between two greetings therefore reaches the next greeting, which is what the
            // wrong-password and changed-password tests rely on.
            settings = settings_;
            if (queue_.empty()) {
                working.FName.clear();
                return;
            }
            // operator[] is safe for a name Add never saw because Add stores an entry for every
            // name. A per-greeting settings object replaces the shared one for that greeting
            // alone.
            if (const auto& own = perGreeting_[queue_.front()->FName])
                settings = *own;
            // The greeting is copied into the working one before pop_front, because popping
            // destroys the queued object that Assign reads from.
            working.Assign(queue_.front().get());
            queue_.pop_front();
        });
    }
    // The thread is stopped and destroyed before the main thread is cleared. No callback capturing
    // this can then run against a half-destroyed MailRun or a missing main thread.
    ~MailRun()
    {
        thread_->Stop();
        thread_.reset();
        SetMainThread(nullptr);
    }

    TMailSettings& Settings() { return settings_; }
    TSMTPThread& Thread() { return *thread_; }

    // settings: the server settings handed over with this greeting (else Settings()).
    void Add(const std::string& name, const std::string& recipient, const std::u16string& text = u"Текст",
             const std::u16string& subject = u"Subject", const std::string& sender = "me@example.com",
             std::optional<TMailSettings> settings = std::nullopt)
    {
        // An entry is stored even for nullopt, so the callback's lookup finds it; nullopt means
        // the shared Settings() apply.
        perGreeting_[name] = settings;
        auto g = std::make_unique<TGreeting>();
        g->FName = name;
        g->FRecipient = recipient;
        g->FSender = sender;
        g->FSubject = subject;
        g->FText = text;
        queue_.push_back(std::move(g));
    }
    void Start() { thread_->Start(); }

    // Pumps the synchronised calls until the greeting's outcome is in.
    Outcome WaitFor(const std::string& name, int timeoutMs = 30000)
    {
        // The pump can end on the time-out, so the map is checked again instead of being indexed
        // blindly. Indexing would insert a default Outcome under that name.
        main_.PumpUntil([&] { return outcomes_.count(name) != 0; }, std::chrono::milliseconds(timeoutMs));
        return outcomes_.count(name) ? outcomes_[name] : Outcome{};
    }
    // Lets the thread run idle passes for a while.
    void Idle(int ms) { main_.PumpUntil([] { return false; }, std::chrono::milliseconds(ms)); }
    // This counts every callback, empty-queue passes included, so a rise in it shows the thread is
    // still polling.
    int Calls() const { return calls_; }

private:
    // main_ is declared before thread_, so the main thread outlives the sender object even without
    // the explicit reset in the destructor.
    TQueuedMainThread main_;
    std::unique_ptr<TSMTPThread> thread_;
    TMailSettings settings_;
    // The queue owns each pending greeting until the callback copies it into the working one.
    std::deque<std::unique_ptr<TGreeting>> queue_;
    std::map<std::string, Outcome> outcomes_;
    std::map<std::string, std::optional<TMailSettings>> perGreeting_;
    int calls_ = 0;
};

// Collects the application log while it lives.
class LogCapture {
public:
    // The previous writer is kept so the destructor can put it back. Log lines arrive from the
    // sender thread, hence the mutex around the list.
    LogCapture()
    {
        previous_ = LogWriter();
        SetLogWriter([this](const std::string& line) {
            std::lock_guard guard(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() { SetLogWriter(previous_); }
    // Returns a copy taken under the lock, so the test can search it while the sender keeps
    // logging.
    std::vector<std::string> Lines()
    {
        std::lock_guard guard(mutex_);
        return lines_;
    }

private:
    TLogWriter previous_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// security empty: "ssl" with ssl, else "none" for an account that logs in over the plain
// test server (the account allows it), else "auto".
void PointAt(MailRun& run, const SmtpServer& server, const std::string& user = "", const std::string& password = "",
             bool ssl = false, std::string security = {})
{
    run.Settings().Host = "127.0.0.1";
    run.Settings().Port = server.PortText();
    run.Settings().User = user;
    run.Settings().Password = password;
    run.Settings().SSL = ssl;
    if (security.empty())
        security = ssl ? "ssl" : user.empty() && password.empty() ? "auto" : "none";
    run.Settings().Security = security;
}

// The trust of the test authority for the TLS cases.
class TrustCA {
public:
    // setenv with overwrite 1 replaces any earlier file, and the destructor unsets the variable.
    // Each looped case can then trust only its own server's authority, or none at all.
    explicit TrustCA(const std::string& file) { ::setenv("ORLINDA_CA_FILE", file.c_str(), 1); }
    ~TrustCA() { ::unsetenv("ORLINDA_CA_FILE"); }
};

} // namespace

TEST(SmtpThread, TheServerReceivesTheMessageByteForByte)
{
    SmtpServer server;
    MailRun run;
    PointAt(run, server);
    // Blanks around the address pass the checks; the address goes out without them.
    run.Add("g1", "  anna@example.org ", u"Дорогая Анна!\r\n.\r\n..две точки\nи конец\rстроки", u"С днём рождения!");
    run.Start();
    MailRun::Outcome outcome = run.WaitFor("g1");
    // The error text and the server log are streamed only on failure, to show why the greeting was
    // not sent.
    ASSERT_EQ(outcome.status, GreetingSent) << outcome.error << server.Log();

    // The outcome can come in before the server has stored the message, hence the separate wait.
    ASSERT_TRUE(server.WaitForMessages(1));
    const auto message = server.Messages().at(0);
    EXPECT_EQ(message.mailFrom, "me@example.com");
    EXPECT_EQ(message.recipients, std::vector<std::string>{"anna@example.org"});
    EXPECT_EQ(message.login, "");
    EXPECT_FALSE(message.starttls);
    // A server that does not offer STARTTLS is not asked for it.
    EXPECT_EQ(server.Transcripts().at(0).find("STARTTLS"), std::string::npos);

    // headEnd points at the CR LF that ends the last header line.
    const size_t headEnd = message.content.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    std::vector<std::string> head;
    // The loop runs up to headEnd + 2 so the last header line is included. For "A\r\nB\r\n\r\nx",
    // headEnd is 4; the loop takes "A" (pos 3), then "B" (pos 6), and stops.
    for (size_t pos = 0; pos < headEnd + 2;) {
        const size_t end = message.content.find("\r\n", pos);
        head.push_back(message.content.substr(pos, end - pos));
        pos = end + 2;
    }
    // Six headers come in a fixed order, then Date, Message-ID and MIME-Version; the subject is a
    // Base64 encoded word of the Windows-1251 bytes.
    ASSERT_EQ(head.size(), 9u) << message.content;
    EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 6),
              (std::vector<std::string>{"Content-Type: text/plain; charset=windows-1251",
                                        "Content-Transfer-Encoding: 8bit", "From: me@example.com",
                                        "To: anna@example.org", "Reply-To: me@example.com",
                                        "Subject: =?windows-1251?B?" + Base64Encode(Cp(u"С днём рождения!")) + "?="}));
    // "Date: Tue, 05 Mar 2024 10:00:07 +0300"
    const std::string& date = head[6];
    // 37 is six bytes of "Date: " plus 31 for a date like the one in the comment above, which puts
    // the zone's sign at index 32 (6 + 26).
    EXPECT_EQ(date.size(), 37u) << date;
    EXPECT_EQ(date.compare(0, 6, "Date: "), 0) << date;
    EXPECT_NE(std::string("MonTueWedThuFriSatSun").find(date.substr(6, 3)), std::string::npos) << date;
    EXPECT_TRUE(date[32] == '+' || date[32] == '-') << date;
    const std::string& id = head[7];
    EXPECT_EQ(id.compare(0, 13, "Message-ID: <"), 0) << id;
    // The identifier is 13 bytes of prefix, 32 lowercase hex digits and a tail with the sender's
    // domain here.
    EXPECT_EQ(id.size(), 13u + 32 + std::string("@example.com>").size()) << id;
    EXPECT_EQ(id.substr(13 + 32), "@example.com>");
    EXPECT_EQ(id.substr(13, 32).find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(head[8], "MIME-Version: 1.0");
    // The stored body has bare LF and CR turned into CR LF and a final CR LF added. Its dots are
    // single, because the server removes the stuffing.
    EXPECT_EQ(message.content.substr(headEnd + 4), Cp(u"Дорогая Анна!\r\n.\r\n..две точки\r\nи конец\r\nстроки\r\n"));

    // On the wire: RSET, then MAIL FROM with the size of the message, and the dots doubled.
    ASSERT_TRUE(server.WaitForTranscript("QUIT\r\n"));
    const auto transcripts = server.Transcripts();
    ASSERT_EQ(transcripts.size(), 1u);
    const std::string& wire = transcripts[0];
    EXPECT_EQ(wire.find("AUTH"), std::string::npos);
    // RSET opens every mail. SIZE equals the length the server stored, i.e. the content without
    // the doubled dots.
    const std::string mailFrom = "RSET\r\nMAIL FROM:<me@example.com> SIZE=" + std::to_string(message.content.size()) +
                                 "\r\nRCPT TO:<anna@example.org>\r\nDATA\r\n";
    EXPECT_NE(wire.find(mailFrom), std::string::npos) << wire;
    // Every line that starts with a dot gains one more: the lone "." becomes ".." and the two-dot
    // line becomes three.
    EXPECT_NE(wire.find(Cp(u"\r\n..\r\n...две точки\r\n")), std::string::npos);
    // The final text line is followed by the terminating dot line and then QUIT, with nothing in
    // between.
    EXPECT_NE(wire.find(Cp(u"строки\r\n.\r\nQUIT\r\n")), std::string::npos);

    // Idle passes after the QUIT neither connect nor send anything.
    const int calls = run.Calls();
    run.Idle(700);
    // At least two more callbacks prove the thread kept polling, while the unchanged transcripts
    // prove no new connection or command came from those passes.
    EXPECT_GE(run.Calls(), calls + 2);
    EXPECT_EQ(server.Transcripts(), transcripts);
}

TEST(SmtpThread, ALongParagraphGoesQuotedPrintableAndALoneDotSurvives)
{
    SmtpServer server;
    MailRun run;
    PointAt(run, server);
    std::u16string paragraph;
    // The phrase is repeated to at least 1500 UTF-16 units and holds an '=', which
    // quoted-printable has to escape.
    while (paragraph.size() < 1500)
        paragraph += u"Пусть каждый день будет светлым = и радостным. ";
    run.Add("g1", "anna@example.org", paragraph + u"\r\n.\r\nКонец", u"С днём рождения!");
    run.Start();
    MailRun::Outcome outcome = run.WaitFor("g1");
    ASSERT_EQ(outcome.status, GreetingSent) << outcome.error << server.Log();
    ASSERT_TRUE(server.WaitForMessages(1));
    const std::string content = server.Messages().at(0).content;
    EXPECT_NE(content.find("Content-Transfer-Encoding: quoted-printable\r\n"), std::string::npos);
    const std::string body = content.substr(content.find("\r\n\r\n") + 4);
    size_t longest = 0;
    // Measures the longest body line between CR LFs; the body is expected to end in CR LF, as the
    // sender adds one.
    for (size_t pos = 0; pos < body.size();) {
        const size_t end = body.find("\r\n", pos);
        longest = std::max(longest, end - pos);
        pos = end + 2;
    }
    EXPECT_LE(longest, 76u);
    // Decoded, the words are the greeting's, in its charset, the lone dot included.
    std::string decoded;
    for (size_t i = 0; i < body.size(); ++i) {
        // A soft line break "=\r\n" is dropped whole: i moves on two here and the loop adds the
        // third.
        if (body.compare(i, 3, "=\r\n") == 0) {
            i += 2;
        } else if (body[i] == '=' && i + 2 < body.size()) {
            // An escape such as "=3D" is read as two hex digits and becomes one byte, here '='.
            decoded += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += body[i];
        }
    }
    // The expected text ends in CR LF and keeps the lone dot line, which dot stuffing must not
    // have eaten on the way.
    EXPECT_EQ(decoded, Cp(paragraph + u"\r\n.\r\nКонец\r\n"));
}

// A greeting Windows-1251 cannot hold whole goes in UTF-8, subject and all, every
// character arriving as it was typed; one it holds stays in Windows-1251.
TEST(SmtpThread, AGreetingBeyondWindows1251GoesInUtf8)
{
    struct Case {
        const char* name;
        std::u16string text, subject;
        bool utf8;
    };
    // g1 and g2 hold a character beyond Windows-1251 only in the text or only in the subject, and
    // g3 holds Greek and Polish letters. g4 holds only characters this test expects Windows-1251
    // to hold.
    const Case cases[] = {
        {"g1", u"Обнимаю 🎂", u"С днём рождения!", true},
        {"g2", u"Обнимаю!", u"С днём рождения 🎂", true},
        {"g3", u"Ελπίζω όλα καλά — Żółć", u"Привет", true},
        {"g4", u"Обнимаю — «крепко» №1", u"С днём рождения!", false},
    };
    SmtpServer server;
    MailRun run;
    PointAt(run, server);
    // All greetings are queued before Start, so they go out in order and message i belongs to case
    // i.
    for (const Case& c : cases)
        run.Add(c.name, "anna@example.org", c.text, c.subject);
    run.Start();
    for (const Case& c : cases)
        ASSERT_EQ(run.WaitFor(c.name).status, GreetingSent) << c.name << server.Log();
    ASSERT_TRUE(server.WaitForMessages(std::size(cases)));
    const auto messages = server.Messages();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string& content = messages.at(i).content;
        const size_t headEnd = content.find("\r\n\r\n");
        ASSERT_NE(headEnd, std::string::npos);
        const std::string head = content.substr(0, headEnd + 2);
        // The body is compared in the chosen charset. Both charsets go as 8bit here, since these
        // texts are short.
        EXPECT_EQ(content.substr(headEnd + 4), (c.utf8 ? Utf16ToUtf8(c.text) : Cp(c.text)) + "\r\n");
        EXPECT_NE(head.find(c.utf8 ? "Content-Type: text/plain; charset=utf-8\r\n"
                                   : "Content-Type: text/plain; charset=windows-1251\r\n"),
                  std::string::npos)
            << head;
        EXPECT_NE(head.find("Content-Transfer-Encoding: 8bit\r\n"), std::string::npos) << head;
        // The subject's encoded words, joined, are the subject in the message's charset.
        const std::string open = c.utf8 ? "=?utf-8?B?" : "=?windows-1251?B?";
        std::string subject;
        // Every encoded word in the head is decoded and the bytes joined, so a subject folded over
        // several lines is checked whole.
        for (size_t at = head.find(open); at != std::string::npos; at = head.find(open, at)) {
            at += open.size();
            subject += Base64Decode(head.substr(at, head.find("?=", at) - at));
        }
        EXPECT_EQ(subject, c.utf8 ? Utf16ToUtf8(c.subject) : Cp(c.subject));
    }
}

TEST(SmtpMessage, Utf8SubjectWordsHoldWholeCharacters)
{
    std::u16string subject;
    while (subject.size() < 120)
        subject += u"С днём 🎂 ";
    // With true the lines carry utf-8 encoded words, as the prefix searched below shows.
    const auto lines = TSMTPThread::SubjectLines(subject, true);
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 76u) << line;
        // 10 is the length of "=?utf-8?B?", and size() - 2 drops the closing "?=".
        const size_t open = line.find("=?utf-8?B?") + 10;
        const std::string word = Base64Decode(line.substr(open, line.size() - 2 - open));
        // Each word's bytes are whole UTF-8 on their own.
        EXPECT_EQ(Utf8ToUtf16(word).find(u'\uFFFD'), std::u16string::npos) << line;
        joined += word;
    }
    EXPECT_EQ(joined, Utf16ToUtf8(subject));
}

TEST(SmtpThread, GreetingsInARowShareOneConnection)
{
    SmtpServer server;
    MailRun run;
    PointAt(run, server);
    run.Add("g1", "one@example.org");
    run.Add("g2", "two@example.org");
    run.Add("g3", "three@example.org");
    run.Start();
    for (const char* name : {"g1", "g2", "g3"})
        EXPECT_EQ(run.WaitFor(name).status, GreetingSent) << name;
    ASSERT_TRUE(server.WaitForTranscript("QUIT\r\n"));
    const auto transcripts = server.Transcripts();
    ASSERT_EQ(transcripts.size(), 1u);
    // One EHLO and one QUIT around three RSETs means the connection stayed open from the first
    // greeting to the last.
    EXPECT_EQ(Count(transcripts[0], "EHLO "), 1u);
    EXPECT_EQ(Count(transcripts[0], "RSET\r\n"), 3u);
    EXPECT_EQ(Count(transcripts[0], "QUIT\r\n"), 1u);
}

TEST(SmtpThread, LogsInWithTheBestOfferedMechanismPlainAndOverTls)
{
    struct Case {
        std::string offered;
        bool tls;
        std::string used;
    };
    // Whatever the order offered, CRAM-MD5 is preferred over LOGIN and LOGIN over PLAIN, both in
    // the clear and over implicit TLS.
    const Case cases[] = {
        {"LOGIN,PLAIN,CRAM-MD5", false, "CRAM-MD5"},
        {"LOGIN,PLAIN", false, "LOGIN"},
        {"PLAIN", false, "PLAIN"},
        {"LOGIN,PLAIN,CRAM-MD5", true, "CRAM-MD5"},
        {"LOGIN", true, "LOGIN"},
        {"PLAIN", true, "PLAIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered + (c.tls ? " over TLS" : ""));
        SmtpServer::Options options;
        options.tls = c.tls;
        options.mechanisms = c.offered;
        // Accounts are written as name, colon, password. The password holds bytes beyond ASCII, so
        // each mechanism must carry it unchanged.
        options.users = {"sender@example.com:s3cr\xC3\xA9t"};
        SmtpServer server(options);
        std::unique_ptr<TrustCA> trust;
        if (c.tls)
            trust = std::make_unique<TrustCA>(server.CA()->CAFile);
        MailRun run;
        PointAt(run, server, "sender@example.com", "s3cr\xC3\xA9t", c.tls);
        run.Add("g1", "anna@example.org");
        run.Start();
        MailRun::Outcome outcome = run.WaitFor("g1");
        EXPECT_EQ(outcome.status, GreetingSent) << outcome.error << server.Log();
        ASSERT_TRUE(server.WaitForMessages(1));
        EXPECT_EQ(server.Messages()[0].login, "sender@example.com");
        const std::string wire = server.Transcripts().at(0);
        EXPECT_NE(wire.find("AUTH " + c.used), std::string::npos) << wire;
        // Exactly one AUTH means the sender did not try a second mechanism after the first.
        EXPECT_EQ(Count(wire, "AUTH "), 1u);
    }
}

TEST(SmtpThread, APlainConnectionIsUpgradedWithStartTlsBeforeTheLogin)
{
    // The server offers AUTH only once the connection is encrypted, as submission servers
    // on port 587 do.
    SmtpServer::Options options;
    options.tls = true;
    options.starttls = true;
    options.users = {"sender@example.com:pa55"};
    SmtpServer server(options);
    TrustCA trust(server.CA()->CAFile);
    MailRun run;
    // Security is given explicitly as "auto" because PointAt would choose "none" for an account
    // with credentials.
    PointAt(run, server, "sender@example.com", "pa55", false, "auto");
    run.Add("g1", "anna@example.org");
    run.Add("g2", "boris@example.org");
    run.Start();
    MailRun::Outcome outcome = run.WaitFor("g1");
    EXPECT_EQ(outcome.status, GreetingSent) << outcome.error << server.Log();
    EXPECT_EQ(run.WaitFor("g2").status, GreetingSent);
    ASSERT_TRUE(server.WaitForMessages(2));
    for (const auto& message : server.Messages()) {
        EXPECT_TRUE(message.starttls);
        EXPECT_EQ(message.login, "sender@example.com");
    }
    // One connection: greeted, upgraded, greeted again, then logged in once.
    const auto transcripts = server.Transcripts();
    ASSERT_EQ(transcripts.size(), 1u);
    const std::string& wire = transcripts[0];
    EXPECT_EQ(Count(wire, "STARTTLS\r\n"), 1u) << wire;
    EXPECT_EQ(Count(wire, "EHLO "), 2u) << wire;
    EXPECT_EQ(Count(wire, "AUTH "), 1u) << wire;
    // The second EHLO comes after STARTTLS, and the login comes after it: extensions read in the
    // clear are not trusted for the login.
    EXPECT_LT(wire.find("STARTTLS\r\n"), wire.find("EHLO ", wire.find("STARTTLS\r\n")));
    EXPECT_LT(wire.find("EHLO ", wire.find("STARTTLS\r\n")), wire.find("AUTH "));
}

TEST(SmtpThread, AStartTlsCertificateThatIsNotTrustedStopsTheLoginBeforeThePassword)
{
    SmtpServer::Options options;
    options.tls = true;
    options.starttls = true;
    options.users = {"sender@example.com:pa55"};
    SmtpServer server(options);  // its authority is not trusted here
    MailRun run;
    PointAt(run, server, "sender@example.com", "pa55", false, "auto");
    run.Add("g1", "anna@example.org");
    run.Start();
    MailRun::Outcome outcome = run.WaitFor("g1");
    // The error carries the recipient in brackets, a code and the description that names the host.
    EXPECT_EQ(outcome.status, GreetingFailed);
    EXPECT_NE(outcome.error.find("[anna@example.org] 20003 - The certificate of \"127.0.0.1\" was not accepted"),
              std::string::npos)
        << outcome.error;
    EXPECT_TRUE(server.Messages().empty());
    // For every connection STARTTLS was asked, but neither an AUTH command nor the Base64 password
    // ever followed.
    for (const auto& wire : server.Transcripts()) {
        EXPECT_NE(wire.find("STARTTLS\r\n"), std::string::npos);
        EXPECT_EQ(wire.find("AUTH"), std::string::npos) << wire;
        EXPECT_EQ(wire.find(Base64Encode("pa55")), std::string::npos);
    }
}

TEST(SmtpThread, TextSentAheadOfTheStartTlsHandshakeIsRefused)
{
    // A peer that slips a reply in front of the handshake, in the clear, as an attacker on
    // the path would: it must not be read later as if it came over TLS.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::string heard;
    std::thread peer([listener, &heard] {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        auto say = [fd](const std::string& text) { return write(fd, text.data(), text.size()) > 0; };
        // Reads one line a byte at a time and records every byte the client sends in heard, to
        // check afterwards that no login was sent.
        auto line = [fd, &heard] {
            std::string l;
            char c;
            while (read(fd, &c, 1) == 1) {
                heard += c;
                if (c == '\n')
                    break;
                l += c;
            }
            return l;
        };
        say("220 mail.test ESMTP\r\n");
        line();  // EHLO
        say("250-mail.test\r\n250-AUTH PLAIN LOGIN\r\n250 STARTTLS\r\n");
        line();  // STARTTLS
        // The ready reply and a second, unrequested reply go out together in the clear, before any
        // handshake. The sender must fail rather than keep that second line for later.
        say("220 Go ahead\r\n250 injected\r\n");
        char rest[256];
        // Keeps the connection open until the client closes it, so the outcome comes from the
        // sender's own check and not from a dropped peer.
        while (read(fd, rest, sizeof rest) > 0) {
        }
        close(fd);
    });
    MailRun run;
    run.Settings().Host = "127.0.0.1";
    run.Settings().Port = std::to_string(ntohs(a.sin_port));
    run.Settings().User = "sender@example.com";
    run.Settings().Password = "pa55";
    run.Add("g1", "anna@example.org");
    run.Start();
    MailRun::Outcome outcome = run.WaitFor("g1");
    EXPECT_EQ(outcome.status, GreetingFailed);
    EXPECT_NE(outcome.error.find("The server sent data before the TLS handshake"), std::string::npos)
        << outcome.error;
    // Stopping the sender first closes its socket, which ends the peer's read loop. Shutting the
    // listener frees accept if no connection ever came, so join cannot hang.
    run.Thread().Stop();
    shutdown(listener, SHUT_RDWR);
    peer.join();
    close(listener);
    EXPECT_EQ(heard.find("AUTH"), std::string::npos) << heard;
}

TEST(SmtpThread, WithoutUserAndPasswordNoAuthIsSentEvenWhenOffered)
{
    SmtpServer::Options options;
    options.users = {"u:p"};
    SmtpServer server(options);
    MailRun run;
    // The server holds an account, but the sender has no user or password, so it stays anonymous
    // even though AUTH is offered.
    PointAt(run, server);
    run.Add("g1", "anna@example.org");
    run.Start();
    EXPECT_EQ(run.WaitFor("g1").status, GreetingSent);
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.Transcripts().at(0).find("AUTH"), std::string::npos);
}

TEST(SmtpThread, FailuresGiveTheirTextAndTheNextGreetingLogsInAgain)
{
    SmtpServer::Options options;
    options.users = {"u:right"};
    // The server refuses any recipient with this name, and the sender passes its reply on word for
    // word.
    options.rejectRecipient = "nobody";
    SmtpServer server(options);
    LogCapture log;
    MailRun run;
    PointAt(run, server, "u", "right");
    run.Add("rejected", "nobody@example.org");
    run.Add("after", "anna@example.org");
    run.Start();

    MailRun::Outcome rejected = run.WaitFor("rejected");
    EXPECT_EQ(rejected.status, GreetingFailed);
    // A server refusal reads as the recipient in brackets, the reply code, " - " and the server's
    // text.
    EXPECT_EQ(rejected.error,
              "[nobody@example.org] 550 - 5.1.1 <nobody@example.org>: Recipient address rejected: User unknown");
    EXPECT_EQ(run.WaitFor("after").status, GreetingSent);
    ASSERT_TRUE(server.WaitForTranscript("QUIT\r\n"));
    // The next greeting logged in anew, on a connection of its own.
    const auto transcripts = server.Transcripts();
    // Two connections: the refusal ended the first, so the next greeting connected, greeted and
    // logged in again.
    ASSERT_EQ(transcripts.size(), 2u);
    for (const auto& t : transcripts) {
        EXPECT_EQ(Count(t, "EHLO "), 1u);
        EXPECT_EQ(Count(t, "AUTH CRAM-MD5"), 1u);
    }
    EXPECT_NE(transcripts[0].find("RCPT TO:<nobody@example.org>"), std::string::npos);
    EXPECT_NE(transcripts[1].find("RCPT TO:<anna@example.org>"), std::string::npos);
    const auto lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "SMTPThread: 550 - 5.1.1 <nobody@example.org>: Recipient address rejected: User unknown"),
              lines.end());

    // A wrong password.
    run.Settings().Password = "wrong";
    run.Add("badpass", "anna@example.org");
    MailRun::Outcome badPass = run.WaitFor("badpass");
    EXPECT_EQ(badPass.status, GreetingFailed);
    EXPECT_EQ(badPass.error, "[anna@example.org] 535 - 5.7.8 Authentication credentials invalid");

}

TEST(SmtpThread, APasswordChangedBetweenTwoGreetingsMakesTheSecondLogInAgain)
{
    SmtpServer::Options options;
    // Both passwords are accepted for the same user, so both logins succeed and only the wire
    // shows which password each used.
    options.users = {"u:old", "u:new"};
    options.mechanisms = "LOGIN";
    SmtpServer server(options);
    MailRun run;
    PointAt(run, server, "u", "old");
    run.Add("g1", "anna@example.org");
    run.Start();
    EXPECT_EQ(run.WaitFor("g1").status, GreetingSent);

    // The preferences change while the connection is still open.
    run.Settings().Password = "new";
    run.Add("g2", "boris@example.org");
    EXPECT_EQ(run.WaitFor("g2").status, GreetingSent);
    ASSERT_TRUE(server.WaitForMessages(2));
    std::string wire;
    // The transcripts are joined because the second login may come on the same connection or on a
    // new one.
    for (const auto& t : server.Transcripts())
        wire += t;
    EXPECT_EQ(Count(wire, "AUTH LOGIN"), 2u);
    EXPECT_NE(wire.find(Base64Encode("old")), std::string::npos);
    EXPECT_NE(wire.find(Base64Encode("new")), std::string::npos);
}

TEST(SmtpThread, AServerWithoutSizeGetsMailFromWithoutIt)
{
    SmtpServer::Options options;
    options.size = false;
    SmtpServer server(options);
    MailRun run;
    PointAt(run, server);
    run.Add("g1", "anna@example.org");
    run.Start();
    EXPECT_EQ(run.WaitFor("g1").status, GreetingSent);
    ASSERT_TRUE(server.WaitForMessages(1));
    // Without SIZE among the extensions, MAIL FROM ends right after the address.
    EXPECT_NE(server.Transcripts().at(0).find("MAIL FROM:<me@example.com>\r\n"), std::string::npos);
}

TEST(SmtpThread, AServerThatRefusesEhloIsGreetedWithHelo)
{
    SmtpServer::Options options;
    options.ehlo = false;
    SmtpServer server(options);
    MailRun run;
    PointAt(run, server);
    run.Add("g1", "anna@example.org");
    run.Start();
    EXPECT_EQ(run.WaitFor("g1").status, GreetingSent) << server.Log();
    const std::string wire = server.Transcripts().at(0);
    // rfind with position 0 checks that the conversation starts with EHLO; HELO follows only after
    // the refusal.
    EXPECT_EQ(wire.rfind("EHLO ", 0), 0u);
    EXPECT_NE(wire.find("\r\nHELO "), std::string::npos);
    // Without the extension list there is no SIZE either.
    EXPECT_NE(wire.find("MAIL FROM:<me@example.com>\r\n"), std::string::npos);
}

TEST(SmtpThread, ADeadServerFailsWithTheSocketError)
{
    // The connection is refused outright, so the error is the errno value and its system text
    // after the recipient.
    const int port = FreePort();  // nothing listens there
    MailRun run;
    run.Settings().Host = "127.0.0.1";
    run.Settings().Port = std::to_string(port);
    run.Add("g1", "anna@example.org");
    run.Start();
    MailRun::Outcome outcome = run.WaitFor("g1");
    EXPECT_EQ(outcome.status, GreetingFailed);
    EXPECT_EQ(outcome.error, "[anna@example.org] " + std::to_string(ECONNREFUSED) + " - " + SocketErrorText(ECONNREFUSED));
}

TEST(SmtpThread, TheChecksBeforeSendingStopBadGreetings)
{
    struct Case {
        std::string host, port, recipient, sender;
        std::u16string text;
        std::string shownRecipient;
    };
    // A recipient of blanks shows as empty in the error, and a CR LF in it shows as two spaces.
    // Checks fail with only the bracketed recipient and the text, no code.
    const Case cases[] = {
        {"", "25", "a@b.ru", "me@b.ru", SmtpText::NoHost, "a@b.ru"},
        {"  ", "25", "a@b.ru", "me@b.ru", SmtpText::NoHost, "a@b.ru"},
        {"127.0.0.1", "", "a@b.ru", "me@b.ru", SmtpText::NoPort, "a@b.ru"},
        {"127.0.0.1", "25", " \t", "me@b.ru", SmtpText::NoRecipient, ""},
        {"127.0.0.1", "25", "a@b.ru", " ", SmtpText::NoSender, "a@b.ru"},
        {"127.0.0.1", "25", "ab.ru", "me@b.ru", SmtpText::BadRecipient, "ab.ru"},
        {"127.0.0.1", "25", "a@b.ru", "me@ru", SmtpText::BadSender, "a@b.ru"},
        // A line break would let the address write headers and commands of its own.
        {"127.0.0.1", "25", "a@b.ru\r\nBcc: all@example.org", "me@b.ru", SmtpText::BadRecipient,
         "a@b.ru  Bcc: all@example.org"},
        {"127.0.0.1", "25", "a@b.ru", "me@b.ru\nRCPT TO:<x@y.z>", SmtpText::BadSender, "a@b.ru"},
    };
    LogCapture log;
    MailRun run;
    int n = 0;
    for (const Case& c : cases) {
        TMailSettings settings;
        settings.Host = c.host;
        settings.Port = c.port;
        // Each case carries its own host and port, overriding the default shared settings, while
        // the sender comes from the greeting itself.
        run.Add("c" + std::to_string(n++), c.recipient, u"x", u"x", c.sender, settings);
    }
    run.Start();
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipient + " / " + c.sender);
        MailRun::Outcome outcome = run.WaitFor("c" + std::to_string(n++));
        EXPECT_EQ(outcome.status, GreetingFailed);
        // The error text is compared in Windows-1251, the form the outcome carries it in.
        EXPECT_EQ(outcome.error, "[" + c.shownRecipient + "] " + Cp(c.text));
    }
    const auto lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SMTPThread: " + Cp(SmtpText::NoHost)), lines.end());
}

TEST(SmtpThread, AHandlerThatFailsNeverMakesAGreetingGoOutTwice)
{
    SmtpServer server;
    TQueuedMainThread main;
    SetMainThread(&main);
    int calls = 0;
    {
        // The block destroys the thread before the main thread is cleared, so no queued call can
        // run against it afterwards.
        TSMTPThread thread;
        thread.SetIdleWait(100);
        thread.SetOnNextMail([&](TGreeting& working, TMailSettings& settings) {
            ++calls;
            settings.Host = "127.0.0.1";
            settings.Port = server.PortText();
            // From the second call on the handler throws before touching the working greeting, so
            // the first greeting is still in it. Resending it would put a second message on the
            // server.
            if (calls > 1)
                throw std::runtime_error("the project is in trouble");
            working.FName = "g";
            working.FRecipient = "anna@example.org";
            working.FSender = "me@example.com";
            working.FText.assign(1, u'x');
        });
        thread.Start();
        // Five calls show the thread kept polling through the exceptions instead of dying.
        EXPECT_TRUE(main.PumpUntil([&] { return calls >= 5; }, std::chrono::seconds(20)));
        thread.Stop();
    }
    SetMainThread(nullptr);
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.Messages().size(), 1u);
}

TEST(SmtpThread, AddressValidity)
{
    struct Case {
        const char* address;
        bool valid;
    };
    // Blanks around an address and a quoted local part are accepted. Brackets, spaces, a second @,
    // a comma, a double dot, a domain label starting with a hyphen, a domain without a dot, and a
    // line break are all refused.
    const Case cases[] = {
        {"anna@example.org", true},    {" anna@example.org ", true}, {"a@b.c.d", true},
        {"anna.k+tag@mail.example.org", true}, {"\"anna k\"@example.org", true},
        {"@example.org", false},      {"anna@", false},
        {"anna@example", false},       {"anna@.org", false},         {"anna@example.", false},
        {"anna.example.org", false},   {"", false},
        // What would reach the server as ESMTP parameters or a second command.
        {"x@y.z> NOTIFY=SUCCESS", false}, {"x@y.z>", false}, {"<x@y.z", false}, {"a b@example.org", false},
        {"a@b@c.d", false}, {"anna@exa mple.org", false}, {"anna@example.org\r\nRCPT TO:<b@c.d>", false},
        {"an,na@example.org", false}, {"anna..k@example.org", false}, {"anna@-example.org", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSMTPThread::IsValidAddress(c.address), c.valid) << c.address;
}

TEST(SmtpThread, StopBreaksAConversationThatHangs)
{
    // A server that accepts the connection and then says nothing.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t len = sizeof a;
    // The listener never calls accept, but the kernel completes connections into its backlog. The
    // sender connects and then waits for a greeting that never comes.
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

    auto run = std::make_unique<MailRun>();
    run->Settings().Host = "127.0.0.1";
    run->Settings().Port = std::to_string(ntohs(a.sin_port));
    run->Add("g1", "anna@example.org");
    run->Start();
    run->Idle(500);
    const auto start = std::chrono::steady_clock::now();
    // Destroying MailRun stops the thread, and the stop has to break the wait well before any read
    // time-out would.
    run.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    close(listener);
}

TEST(SmtpThread, AbortStopsTheMailInFlightAndTheNextOneGoesOut)
{
    // A server that accepts the connection and then says nothing.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    TMailSettings silent;
    silent.Host = "127.0.0.1";
    silent.Port = std::to_string(ntohs(a.sin_port));

    SmtpServer server;
    MailRun run;
    PointAt(run, server);
    // Only this greeting goes to the silent server; the next uses the working one set by PointAt.
    run.Add("stuck", "anna@example.org", u"Текст", u"Subject", "me@example.com", silent);
    run.Add("next", "boris@example.org");
    run.Start();
    run.Idle(500);  // the first mail waits for the silent server's greeting
    run.Thread().Abort();
    // The longer wait covers the abort ending the stuck conversation and the outcome being handed
    // back.
    MailRun::Outcome stuck = run.WaitFor("stuck", 10000);
    EXPECT_EQ(stuck.status, GreetingFailed);
    EXPECT_NE(stuck.error.find("The operation was aborted"), std::string::npos) << stuck.error;
    // The sender is not left dead: the next mail goes out.
    MailRun::Outcome next = run.WaitFor("next");
    EXPECT_EQ(next.status, GreetingSent) << next.error;
    EXPECT_TRUE(server.WaitForMessages(1));
    close(listener);
}

TEST(SmtpMessage, DataIsDotStuffedAndSentInBlocksUnder1500Characters)
{
    std::vector<std::string> lines;
    // Forty lines of 97 letters, every third with a leading dot. Stuffed and ended with CR LF, a
    // line is 99 or 101 bytes.
    for (int i = 0; i < 40; ++i)
        lines.push_back(std::string(i % 3 == 0 ? "." : "") + std::string(97, 'a' + i % 26));
    // The content's own lone "." must go out as "..", or the server would take it for the end of
    // the data.
    lines.push_back(".");
    const auto blocks = TSMTPSend::DataBlocks(lines);
    std::string joined;
    ASSERT_GE(blocks.size(), 4u);
    // The last block is the terminator alone and is left out of the size checks.
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        EXPECT_LT(blocks[i].size(), TSMTPSend::kDataBlock);
        // Every block but the one before the terminator was full enough that another line of up to
        // 101 bytes would have reached the limit.
        if (i + 2 < blocks.size()) {
            EXPECT_GT(blocks[i].size() + 101, TSMTPSend::kDataBlock) << "a block was sent before it had to be";
        }
        joined += blocks[i];
    }
    EXPECT_EQ(blocks.back(), ".\r\n");
    std::string expected;
    for (const auto& l : lines)
        expected += (l[0] == '.' ? "." : "") + l + "\r\n";
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(joined.substr(joined.size() - 4), "..\r\n");
    // Empty input still gives the terminating dot line, so DATA is always closed.
    EXPECT_EQ(TSMTPSend::DataBlocks({}), std::vector<std::string>{".\r\n"});
}

TEST(SmtpMessage, SubjectsAreEncodedWhenNotPlainAscii)
{
    EXPECT_EQ(TSMTPThread::SubjectLines(u"Happy birthday!"), std::vector<std::string>{"Subject: Happy birthday!"});
    // A CR LF in the subject becomes two spaces, so it cannot start a header of its own.
    EXPECT_EQ(TSMTPThread::SubjectLines(u"Two\r\nlines"), std::vector<std::string>{"Subject: Two  lines"});

    const std::u16string long16 = u"Поздравляю с днём рождения и желаю всего самого доброго и светлого в новом году жизни!";
    const auto lines = TSMTPThread::SubjectLines(long16);
    ASSERT_GT(lines.size(), 1u);
    std::string decoded;
    const std::string open = "=?windows-1251?B?", close = "?=";
    // The first line starts with "Subject: " and each line after it with one space, the folding
    // that joins them into one header; each line is at most 76 bytes.
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 76u);
        const std::string prefix = i == 0 ? "Subject: " : " ";
        ASSERT_EQ(lines[i].compare(0, prefix.size() + open.size(), prefix + open), 0) << lines[i];
        ASSERT_EQ(lines[i].compare(lines[i].size() - close.size(), close.size(), close), 0) << lines[i];
        const std::string word = lines[i].substr(prefix.size() + open.size(),
                                                 lines[i].size() - prefix.size() - open.size() - close.size());
        // Each word's content is checked to be only the Base64 alphabet, so nothing can break out
        // of the encoded word.
        EXPECT_EQ(word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        decoded += Base64Decode(word);
    }
    EXPECT_EQ(decoded, Cp(long16));
}

TEST(SmtpMessage, DateHeader)
{
    // The offset is a fraction of a day: 3.0 / 24 is three hours, giving +0300, and -5.5 / 24
    // gives -0530.
    EXPECT_EQ(TSMTPThread::MailDate(EncodeDateTime(2024, 3, 5, 10, 0, 7), 3.0 / 24), "Tue, 05 Mar 2024 10:00:07 +0300");
    EXPECT_EQ(TSMTPThread::MailDate(EncodeDateTime(2023, 12, 31, 23, 59, 59), -5.5 / 24), "Sun, 31 Dec 2023 23:59:59 -0530");
    EXPECT_EQ(TSMTPThread::MailDate(EncodeDateTime(2024, 1, 1, 0, 0, 0), 0), "Mon, 01 Jan 2024 00:00:00 +0000");
}

namespace {

std::string Fingerprint(const std::string& certFile)
{
    std::string out;
    // Runs the openssl tool and reads its fingerprint line. If the tool cannot run, the output
    // stays empty and the caller's ASSERT_FALSE stops the test.
    if (FILE* pipe = ::popen(("openssl x509 -noout -fingerprint -sha256 -in '" + certFile + "'").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    const size_t eq = out.find('=');
    // The value after '=' is the colon-separated hex fingerprint, and the trailing line end is
    // then stripped.
    out = eq == std::string::npos ? std::string() : out.substr(eq + 1);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Drives the sender object directly, without the thread, so Login's result and the socket's error
// text can be read at once.
void LoginTo(TSMTPSend& smtp, const SmtpServer& server, const std::string& security, const std::string& trust = {})
{
    smtp.TargetHost = "127.0.0.1";
    smtp.TargetPort = server.PortText();
    smtp.UserName = "sender@example.com";
    smtp.Password = "pa55";
    smtp.Security = security;
    // An empty fingerprint means only certificates that verify normally are accepted.
    smtp.TrustedFingerprint = trust;
    smtp.Timeout = 10000;
}

} // namespace

TEST(SmtpSecurity, AnUntrustedCertificateIsNamedTrustedByItsFingerprintAndRefusedWhenItChanges)
{
    SmtpServer::Options options;
    options.tls = true;
    options.starttls = true;
    options.users = {"sender@example.com:pa55"};
    SmtpServer office(options);  // its certificate verifies against nothing the client trusts
    const std::string fingerprint = Fingerprint(office.CA()->CertFile);
    ASSERT_FALSE(fingerprint.empty());

    TSMTPSend refused;
    LoginTo(refused, office, "auto");
    EXPECT_FALSE(refused.Login());
    const std::string why = refused.Sock().LastErrorDesc();
    EXPECT_NE(why.find("was not accepted"), std::string::npos) << why;
    // The refusal names the certificate's fingerprint, so a user can compare it and choose to
    // trust it.
    EXPECT_NE(why.find(fingerprint), std::string::npos) << why;
    // The guard keeps back() off an empty list, and no AUTH shows the refusal came before the
    // password.
    EXPECT_EQ(Count(office.Transcripts().empty() ? std::string() : office.Transcripts().back(), "AUTH"), 0u);

    TSMTPSend trusted;
    LoginTo(trusted, office, "auto", fingerprint);
    EXPECT_TRUE(trusted.Login()) << trusted.Sock().LastErrorDesc();
    // A trusted fingerprint lets the upgrade and the login both finish on the same certificate
    // that was refused before.
    EXPECT_TRUE(trusted.StartTLSDone());
    EXPECT_TRUE(trusted.AuthDone());
    trusted.Logout();

    // The same trust on a server with another certificate: refused again.
    SmtpServer changed(options);
    TSMTPSend again;
    LoginTo(again, changed, "auto", fingerprint);
    EXPECT_FALSE(again.Login());
    EXPECT_NE(again.Sock().LastErrorDesc().find("was not accepted"), std::string::npos);
}

TEST(SmtpSecurity, ThePasswordNeverCrossesAPlainConnectionUnlessTheAccountSaysSo)
{
    SmtpServer::Options options;
    options.users = {"sender@example.com:pa55"};
    SmtpServer plain(options);  // offers no STARTTLS
    struct Case {
        const char* security;
        bool loggedIn;
    } cases[] = {{"auto", false}, {"starttls", false}, {"none", true}};
    for (const Case& c : cases) {
        TSMTPSend smtp;
        LoginTo(smtp, plain, c.security);
        EXPECT_EQ(smtp.Login(), c.loggedIn) << c.security << ": " << smtp.Sock().LastErrorDesc();
        smtp.Logout();
    }
    // Only the "none" account's login reached the server.
    std::string all;
    for (const auto& t : plain.Transcripts())
        all += t;
    // One AUTH across all connections proves the refusing modes stopped before the password was
    // sent.
    EXPECT_EQ(Count(all, "AUTH "), 1u) << all;
}

TEST(SmtpThread, FromCarriesTheSendersNameWhenOneIsSet)
{
    EXPECT_EQ(TSMTPThread::FromLine("me@example.com", ""), "From: me@example.com");
    // A name of blanks counts as no name, so the header holds the bare address.
    EXPECT_EQ(TSMTPThread::FromLine("me@example.com", "  "), "From: me@example.com");
    // A name in ASCII is quoted, with its inner quotes escaped by backslashes, and the address
    // follows in angle brackets.
    EXPECT_EQ(TSMTPThread::FromLine("me@example.com", "Anna \"Ann\" Smith"),
              "From: \"Anna \\\"Ann\\\" Smith\" <me@example.com>");
    // A name beyond ASCII becomes a Windows-1251 encoded word, followed by the address in angle
    // brackets.
    EXPECT_EQ(TSMTPThread::FromLine("me@example.com", Cp(u"Анна Петрова")),
              "From: =?windows-1251?B?" + Base64Encode(Cp(u"Анна Петрова")) + "?= <me@example.com>");
    // A line break typed into the name cannot start a header of its own.
    EXPECT_EQ(TSMTPThread::FromLine("me@example.com", "Anna\r\nBcc: x@example.org"),
              "From: \"AnnaBcc: x@example.org\" <me@example.com>");
}
