#include "greetings/SmtpThread.h"

#include "core/TextUtils.h"
#include "model/MailAddress.h"

#include "core/Base64.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TimeZone.h"
#include "core/Unicode.h"
#include "core/Windows1251.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace orlinda {

namespace {

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string Cp(const char16_t* text)
{
    return Utf16ToCp1251(text);
}

// The lines of a text, split at CR LF, CR or LF; a final line break adds no empty line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

constexpr size_t kMaxLineBytes = 998;  // RFC 5322: a line of a message, CR LF not counted
constexpr size_t kQuotedLine = 76;     // RFC 2045: an encoded line, "=" of a soft break counted

// A body line as quoted-printable: bytes beyond ASCII, "=", and blanks at the line's end
// encoded; soft breaks ("=" at the end) keep every encoded line within 76 characters.
std::vector<std::string> QuotedPrintable(const std::string& line)
{
    std::vector<std::string> out(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        std::string piece(1, static_cast<char>(c));
        if (c == '=' || c >= 0x7F || (c < 0x20 && c != '\t') || ((c == ' ' || c == '\t') && last) ||
            (c == '.' && out.back().empty())) {
            piece = "=";
            AppendHexByte(piece, c);
        }
        // Room for the piece and, unless it ends the line, the "=" of a soft break.
        if (out.back().size() + piece.size() + (last ? 0 : 1) > kQuotedLine) {
            out.back() += '=';
            out.emplace_back();
        }
        out.back() += piece;
    }
    return out;
}

std::string RandomHex(int bytes)
{
    std::string raw(static_cast<size_t>(bytes), '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1)
        for (char& c : raw)
            c = static_cast<char>(RandomInt(256));
    return HexBytes(raw, true);
}

std::string NewMessageId(const std::string& sender)
{
    std::string domain;
    const size_t at = sender.rfind('@');
    if (at != std::string::npos)
        domain = sender.substr(at + 1);
    bool plain = !domain.empty();
    for (char c : domain)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
            plain = false;
    if (!plain)
        domain = "orlinda.localhost";
    return "<" + RandomHex(16) + "@" + domain + ">";
}

} // namespace

TSMTPThread::TSMTPThread()
{
    client_.Timeout = kTimeout;
    working_.FName.clear();
}

TSMTPThread::~TSMTPThread()
{
    Stop();
}

void TSMTPThread::Stop()
{
    Terminate();
    Abort();
    WaitFor();
}

void TSMTPThread::Abort()
{
    ++aborts_;
    client_.Abort();
}

bool TSMTPThread::IsValidAddress(const std::string& text)
{
    // Blanks around the address are dropped before it is sent.
    return IsValidMailbox(Trim(text));
}

std::string TSMTPThread::MailDate(TDateTime localNow, double utcOffset)
{
    static constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const CivilDate d = DecodeDate(localNow);
    CivilTime t = DecodeTime(localNow);
    if (t.hour > 23)  // rounding up to the next midnight
        t = CivilTime{23, 59, 59, 0};
    const long minutes = std::lround(utcOffset * 1440.0);
    const long a = minutes < 0 ? -minutes : minutes;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[(DayOfTheWeek(localNow) + 6) % 7], d.day, kMonths[(d.month + 11) % 12], d.year, t.hour,
                  t.minute, t.second, minutes < 0 ? '-' : '+', a / 60, a % 60);
    return buffer;
}

namespace {

// A header text that goes as it is: printable ASCII only.
bool IsPrintableAscii(const std::string& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E;
    });
}

// Windows-1251 bytes (or UTF-8 ones) as one encoded word (RFC 2047); at most 45 bytes
// keep it within 75 characters.
std::string EncodedWord(const std::string& bytes, bool utf8 = false)
{
    return (utf8 ? "=?utf-8?B?" : "=?windows-1251?B?") + Base64Encode(bytes) + "?=";
}

// Whether Windows-1251 holds every character of the text.
bool FitsCp1251(const std::u16string& text)
{
    return Cp1251ToUtf16(Utf16ToCp1251(text)) == text;
}

// How many bytes from pos make whole characters within at most `most` bytes: an encoded
// word holds whole characters only.
size_t WholeCharacters(const std::string& bytes, size_t pos, size_t most, bool utf8)
{
    size_t take = std::min(most, bytes.size() - pos);
    if (utf8 && pos + take < bytes.size())
        while (take > 0 && (static_cast<unsigned char>(bytes[pos + take]) & 0xC0) == 0x80)
            --take;
    return take == 0 ? std::min(most, bytes.size() - pos) : take;
}

} // namespace

std::vector<std::string> TSMTPThread::SubjectLines(const std::u16string& subject, bool utf8)
{
    // A line break in the subject would end the header.
    std::u16string clean = subject;
    for (char16_t& c : clean)
        if (c < 0x20)
            c = u' ';
    const std::string bytes = utf8 ? Utf16ToUtf8(clean) : Utf16ToCp1251(clean);
    if (IsPrintableAscii(bytes))
        return {"Subject: " + bytes};

    // Encoded words of at most 75 characters on lines of at most 76: 36 bytes of text
    // after "Subject: ", 42 on each continuation line (fewer in UTF-8 where a character
    // would be cut).
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t take = WholeCharacters(bytes, pos, lines.empty() ? 36 : 42, utf8);
        lines.push_back((lines.empty() ? "Subject: " : " ") + EncodedWord(bytes.substr(pos, take), utf8));
        pos += take;
    }
    return lines;
}

std::string TSMTPThread::FromLine(const std::string& address, const std::string& senderName)
{
    std::string name;
    for (char c : senderName)
        if (static_cast<unsigned char>(c) >= 0x20)  // no line break can end the header early
            name += c;
    name = Trim(name);
    if (name.empty())
        return "From: " + address;
    std::string phrase;
    if (IsPrintableAscii(name)) {
        phrase = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\')
                phrase += '\\';
            phrase += c;
        }
        phrase += '"';
    } else {
        for (size_t pos = 0; pos < name.size(); pos += 45)
            phrase += (pos ? " " : "") + EncodedWord(name.substr(pos, 45));
    }
    return "From: " + phrase + " <" + address + ">";
}

std::vector<std::string> TSMTPThread::BuildMessage(const TGreeting& greeting, TDateTime now, double utcOffset,
                                                   const std::string& messageId, const std::string& senderName)
{
    const std::string sender = Trim(greeting.FSender);
    const std::string recipient = Trim(greeting.FRecipient);
    // Windows-1251 while it holds every character of text and subject; UTF-8 when not (an
    // emoji, a letter of another alphabet): no character is ever replaced.
    const bool utf8 = !FitsCp1251(greeting.FText) || !FitsCp1251(greeting.FSubject);
    const std::vector<std::string> body =
        SplitLines(utf8 ? Utf16ToUtf8(greeting.FText) : Utf16ToCp1251(greeting.FText));
    // A line longer than a server takes (a paragraph typed without line breaks) goes
    // quoted-printable, in the same charset; other bodies go as they are.
    const bool quoted =
        std::any_of(body.begin(), body.end(), [](const std::string& l) { return l.size() > kMaxLineBytes; });
    std::vector<std::string> lines = {
        utf8 ? "Content-Type: text/plain; charset=utf-8" : "Content-Type: text/plain; charset=windows-1251",
        quoted ? "Content-Transfer-Encoding: quoted-printable" : "Content-Transfer-Encoding: 8bit",
        FromLine(sender, senderName),
        "To: " + recipient,
        "Reply-To: " + sender,
    };
    for (auto& l : SubjectLines(greeting.FSubject, utf8))
        lines.push_back(std::move(l));
    lines.push_back("Date: " + MailDate(now, utcOffset));
    lines.push_back("Message-ID: " + messageId);
    lines.push_back("MIME-Version: 1.0");
    lines.emplace_back();
    for (const auto& l : body) {
        if (!quoted) {
            lines.push_back(l);
            continue;
        }
        for (auto& encoded : QuotedPrintable(l))
            lines.push_back(std::move(encoded));
    }
    return lines;
}

std::string TSMTPThread::StepError()
{
    TTCPBlockSocket& sock = client_.Sock();
    if (sock.LastError() != 0)
        return std::to_string(sock.LastError()) + " - " + sock.LastErrorDesc();
    return std::to_string(client_.ResultCode()) + " - " + client_.ResultString();
}

void TSMTPThread::Fail(const std::string& message)
{
    // The error text is shown to the user on one line.
    std::string shown = Trim(working_.FRecipient);
    for (char& c : shown)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    working_.FErrorStr = "[" + shown + "] " + message;
    working_.FStatus = GreetingFailed;
    connected_ = false;
    Log("SMTPThread: " + message);
}

void TSMTPThread::Execute()
{
    while (!Terminated()) {
        try {
            Pass();
        } catch (const std::exception& e) {
            if (!working_.FName.empty() && working_.FStatus == GreetingSending)
                Fail(e.what());
        } catch (...) {
            if (!working_.FName.empty() && working_.FStatus == GreetingSending)
                Fail("Unknown error");
        }
    }
}

void TSMTPThread::Pass()
{
    bool handled = false;
    unsigned abortsSeen = 0;
    queueChanged_.store(false);
    Sync([this, &handled, &abortsSeen] {
        // Abort runs on this thread too: one after this call is meant for this greeting.
        abortsSeen = aborts_.load();
        try {
            if (onNextMail_)
                onNextMail_(working_, settings_);
            else
                working_.FName.clear();
            handled = true;
        } catch (...) {
        }
    });
    if (Terminated())
        return;
    // A handler that failed or did not run has not taken the outcome: the greeting must
    // not go out a second time.
    if (!handled)
        working_.FName.clear();

    if (working_.FName.empty()) {
        if (connected_) {
            client_.Logout();
            connected_ = false;
        }
        // Until the queue changes (or, to be safe, the pause ends).
        Pause(idleWait_.load(), [this] { return queueChanged_.load(); });
        return;
    }

    // An abort belongs to the exchange it stopped; this one starts afresh. Stop raises the
    // terminate flag before it aborts, so a shutdown is never cleared away here.
    client_.Sock().ResetStop();
    if (aborts_.load() != abortsSeen)
        client_.Sock().SetStopFlag();
    if (Terminated())
        return;

    working_.FStatus = GreetingSending;
    working_.FErrorStr.clear();
    const std::string recipient = Trim(working_.FRecipient);
    const std::string sender = Trim(working_.FSender);
    const std::vector<std::string> lines = BuildMessage(working_, Now(), UtcOffset(), NewMessageId(sender), settings_.SenderName);
    int64_t size = 0;
    for (const auto& l : lines)
        size += static_cast<int64_t>(l.size()) + 2;

    const bool loginNeeded = !connected_ || client_.TargetHost != settings_.Host ||
                             client_.TargetPort != settings_.Port || client_.UserName != settings_.User ||
                             client_.Password != settings_.Password || client_.FullSSL != settings_.SSL ||
                             client_.Security != settings_.Security ||
                             client_.TrustedFingerprint != settings_.TrustedFingerprint;
    client_.TargetHost = settings_.Host;
    client_.TargetPort = settings_.Port;
    client_.UserName = settings_.User;
    client_.Password = settings_.Password;
    client_.FullSSL = settings_.SSL;
    client_.Security = settings_.Security;
    client_.TrustedFingerprint = settings_.TrustedFingerprint;
    client_.Timeout = kTimeout;

    if (Trim(settings_.Host).empty())
        return Fail(Cp(SmtpText::NoHost));
    if (Trim(settings_.Port).empty())
        return Fail(Cp(SmtpText::NoPort));
    if (recipient.empty())
        return Fail(Cp(SmtpText::NoRecipient));
    if (sender.empty())
        return Fail(Cp(SmtpText::NoSender));
    if (!IsValidAddress(recipient) || HasLineBreak(recipient))
        return Fail(Cp(SmtpText::BadRecipient));
    if (!IsValidAddress(sender) || HasLineBreak(sender))
        return Fail(Cp(SmtpText::BadSender));

    if (loginNeeded) {
        if (!client_.Login())
            return Fail(StepError());
        connected_ = true;
    }

    if (Terminated())
        return;
    if (!client_.Reset()) {
        // The server may have closed the connection kept from the last greeting: one new
        // login before giving up.
        if (loginNeeded || client_.Sock().LastError() == 0)
            return Fail(StepError());
        if (Terminated())
            return;
        if (!client_.Login())
            return Fail(StepError());
        if (Terminated())
            return;
        if (!client_.Reset())
            return Fail(StepError());
    }
    if (Terminated())
        return;
    if (!client_.MailFrom(sender, size))
        return Fail(StepError());
    if (Terminated())
        return;
    if (!client_.MailTo(recipient))
        return Fail(StepError());
    if (Terminated())
        return;
    if (!client_.MailData(lines)) {
        Fail(StepError());
        if (client_.OutcomeUnknown())
            working_.FStatus = GreetingUnconfirmed;
        return;
    }
    working_.FStatus = GreetingSent;
}

} // namespace orlinda
