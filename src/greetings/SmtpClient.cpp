/*
 * Speaks the client side of SMTP over one socket. Login clears the session, connects, optionally
 * starts TLS at once and reads the greeting. It then says EHLO or HELO, upgrades by STARTTLS where
 * the setting and the server allow, and authenticates. MailFrom, MailTo and MailData send one
 * message after Login, which fills the capabilities they read. Each command goes through Command,
 * which sends one line and reads the reply code, text and lines. Fail records a reason in the
 * socket's last error for failures the socket itself does not report.
 */
#include "greetings/SmtpClient.h"

#include "core/Base64.h"
#include "core/TextUtils.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <unistd.h>

namespace orlinda {

namespace {

// A server that never ends its reply must not keep us reading forever.
constexpr int kMaxReplyLines = 1000;

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string LocalHostName()
{
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminator at its end even when the
    // name is cut short.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0)
        return "localhost";
    std::string host(name);
    // Any character other than a letter, digit, '-', '.' or '_' gives "localhost", so the name can
    // go into the EHLO line as it stands.
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'))
            return "localhost";
    return host;
}

bool HasLineBreak(const std::string& text)
{
    // The explicit length 3 keeps the NUL in the set: built from the literal alone, the string
    // would stop before it.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Lower-case hexadecimal HMAC-MD5, as CRAM-MD5 answers a challenge.
std::string HmacMd5Hex(const std::string& key, const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
              data.size(), digest, &length))
        return {};
    return HexBytes(std::string_view(reinterpret_cast<const char*>(digest), length), true);
}

} // namespace

TSMTPSend::TSMTPSend() : EHLOName(LocalHostName())
{
    sock_.SetConvertLineEnd(true);
}

bool TSMTPSend::Fail(int socketError, const std::string& text)
{
    // Callers read one place for why a step failed and can return this false directly.
    sock_.SetLastError(socketError, text);
    return false;
}

bool TSMTPSend::ReadResult()
{
    resultCode_ = 0;
    resultString_.clear();
    fullResult_.clear();
    // The whole reply, however many lines, within the time-out: a server that answers a
    // byte at a time does not hold the sender.
    sock_.SetDeadline(Timeout);
    const TTCPBlockSocket::TDeadlineScope deadline{sock_};
    // Continuation lines are kept in fullResult_, where Hello reads the capabilities. A reply
    // longer than kMaxReplyLines lines fails.
    for (int n = 0; n < kMaxReplyLines; ++n) {
        std::string line = sock_.RecvString(Timeout);
        if (sock_.LastError() != 0)
            return false;
        fullResult_.push_back(line);
        // "250-SIZE 100" continues the reply, while "250 OK" ends it with code 250 and text "OK".
        // A bare "250" ends it with empty text.
        const bool coded = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                           std::isdigit(static_cast<unsigned char>(line[1])) &&
                           std::isdigit(static_cast<unsigned char>(line[2])) && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        if (!coded)
            return Fail(SocketError::BadResponse, "The server's reply has no reply code");
        if (line.size() > 3 && line[3] == '-')
            continue;
        // Only the last line's code counts. The three digits were checked above, so stoi gets a
        // number.
        resultCode_ = std::stoi(line.substr(0, 3));
        resultString_ = line.size() > 4 ? line.substr(4) : std::string();
        return true;
    }
    return Fail(SocketError::BadResponse, "The server's reply does not end");
}

bool TSMTPSend::Command(const std::string& line)
{
    if (!sock_.SendString(line + "\r\n"))
        return false;
    return ReadResult();
}

bool TSMTPSend::FindCap(const std::string& word) const
{
    const std::string w = Upper(word);
    for (const auto& cap : capabilities_) {
        const std::string c = Upper(cap);
        // Matches whole words without regard to case: "size" matches "SIZE 35882577" or "SIZE=1",
        // not "SIZEX".
        if (c.compare(0, w.size(), w) == 0 && (c.size() == w.size() || c[w.size()] == ' ' || c[w.size()] == '='))
            return true;
    }
    return false;
}

std::vector<std::string> TSMTPSend::AuthMechanisms() const
{
    std::vector<std::string> mechanisms;
    for (const auto& cap : capabilities_) {
        const std::string c = Upper(cap);
        // Accepts "AUTH PLAIN LOGIN" and the "AUTH=LOGIN" form. The words after the fifth
        // character are split on spaces, and empty words from doubled spaces are skipped.
        if (c.size() < 5 || c.compare(0, 4, "AUTH") != 0 || (c[4] != ' ' && c[4] != '='))
            continue;
        size_t pos = 5;
        while (pos < c.size()) {
            size_t end = c.find(' ', pos);
            if (end == std::string::npos)
                end = c.size();
            if (end > pos)
                mechanisms.push_back(c.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    return mechanisms;
}

bool TSMTPSend::Login()
{
    // Every session field is cleared so that a Login on a used object keeps no capability, TLS or
    // login state from the session before.
    resultCode_ = 0;
    resultString_.clear();
    fullResult_.clear();
    capabilities_.clear();
    esmtp_ = false;
    hasSize_ = false;
    authDone_ = false;
    startTLSDone_ = false;
    authMechanism_.clear();

    sock_.CloseSocket();
    sock_.SetTimeout(Timeout);
    sock_.SetTrustedFingerprint(TrustedFingerprint);
    // FullSSL or "ssl" means TLS from the first byte, so the handshake comes before the server's
    // greeting is read.
    const bool implicitTls = FullSSL || Security == "ssl";
    if (!sock_.Connect(TargetHost, TargetPort))
        return false;
    if (implicitTls && !sock_.SSLDoConnect())
        return false;
    if (!ReadResult())
        return false;
    // A greeting other than 220 ends the login without setting any socket error.
    if (resultCode_ != 220)
        return false;

    if (!Hello())
        return false;
    // Any Security other than "none" uses STARTTLS when it is offered. Only "starttls" fails when
    // it is absent. Another value goes on unencrypted, and the password check below then refuses
    // to log in.
    if (!implicitTls && Security != "none") {
        if (FindCap("STARTTLS")) {
            if (!StartTLS())
                return false;
        } else if (Security == "starttls") {
            return Fail(SocketError::TlsFailed, "The server \"" + TargetHost + "\" does not offer STARTTLS");
        }
    }

    // Without a user name and a password, no authentication is tried.
    if (UserName.empty() && Password.empty())
        return true;
    // The password is never sent in clear unless the account says so.
    if (!sock_.UsingTLS() && Security != "none")
        return Fail(SocketError::TlsFailed,
                    "The connection to \"" + TargetHost + "\" is not encrypted, so the password is not sent; "
                    "choose \"Нет\" under \"Защита соединения\" to send it all the same");
    // CRAM-MD5 is preferred because it sends only an HMAC of the challenge, not the password.
    // LOGIN comes next, then PLAIN.
    bool cram = false, login = false, plain = false;
    for (const auto& m : AuthMechanisms()) {
        cram = cram || m == "CRAM-MD5";
        login = login || m == "LOGIN";
        plain = plain || m == "PLAIN";
    }
    // A server that offers no mechanism we know is tried without logging in: it says so
    // itself when it wants a login.
    if (cram)
        authDone_ = AuthCramMD5();
    else if (login)
        authDone_ = AuthLogin();
    else if (plain)
        authDone_ = AuthPlain();
    else
        return true;
    return authDone_;
}

bool TSMTPSend::Hello()
{
    capabilities_.clear();
    esmtp_ = false;
    // The reply lines after the first are capabilities, with "250-" or "250 " cut off. After HELO
    // the list stays empty, so SIZE, STARTTLS and AUTH go unused.
    if (Command("EHLO " + EHLOName) && resultCode_ == 250) {
        esmtp_ = true;
        for (size_t i = 1; i < fullResult_.size(); ++i)
            capabilities_.push_back(fullResult_[i].size() > 4 ? fullResult_[i].substr(4) : std::string());
    } else {
        // A socket error ends the greeting. Only a refusing reply code makes HELO the fallback.
        if (sock_.LastError() != 0)
            return false;
        if (!Command("HELO " + EHLOName) || resultCode_ != 250)
            return false;
    }
    hasSize_ = FindCap("SIZE");
    return true;
}

bool TSMTPSend::StartTLS()
{
    // A server that offers encryption and then refuses it, or whose certificate does not
    // hold, ends the login: the password never goes out in the clear.
    if (!Command("STARTTLS") || resultCode_ != 220)
        return false;
    // Whatever arrived before the handshake was sent in the clear by someone: it must not
    // be read as if it came over the encrypted connection.
    if (sock_.HasBufferedData())
        return Fail(SocketError::BadResponse, "The server sent data before the TLS handshake");
    if (!sock_.SSLDoConnect())
        return false;
    // The flag is set before the new greeting, so it stays true even when that EHLO fails.
    startTLSDone_ = true;
    // What the server said before the upgrade is forgotten; it says it again.
    return Hello();
}

bool TSMTPSend::AuthCramMD5()
{
    authMechanism_ = "CRAM-MD5";
    if (!Command("AUTH CRAM-MD5") || resultCode_ != 334)
        return false;
    // The 334 reply text is the base64 challenge. The answer is the user name, a space and the hex
    // HMAC keyed by the password, all in base64.
    const std::string challenge = Base64Decode(resultString_);
    const std::string answer = Base64Encode(UserName + " " + HmacMd5Hex(Password, challenge));
    return Command(answer) && resultCode_ == 235;
}

bool TSMTPSend::AuthLogin()
{
    authMechanism_ = "LOGIN";
    if (!Command("AUTH LOGIN") || resultCode_ != 334)
        return false;
    if (!Command(Base64Encode(UserName)) || resultCode_ != 334)
        return false;
    return Command(Base64Encode(Password)) && resultCode_ == 235;
}

bool TSMTPSend::AuthPlain()
{
    authMechanism_ = "PLAIN";
    // The credentials are NUL, user name, NUL and password, with no authorisation identity,
    // encoded in base64.
    const std::string credentials = Base64Encode(std::string(1, '\0') + UserName + std::string(1, '\0') + Password);
    if (!Command("AUTH PLAIN " + credentials))
        return false;
    // A server that wants the credentials on a line of their own asks with 334.
    if (resultCode_ == 334 && !Command(credentials))
        return false;
    return resultCode_ == 235;
}

bool TSMTPSend::Logout()
{
    // The socket is closed whether or not QUIT got 221.
    const bool ok = Command("QUIT") && resultCode_ == 221;
    sock_.CloseSocket();
    return ok;
}

bool TSMTPSend::Reset()
{
    return Command("RSET") && resultCode_ == 250;
}

bool TSMTPSend::MailFrom(const std::string& address, int64_t size)
{
    // Refused before sending, because a CR or LF would end the command line and begin another.
    if (HasLineBreak(address))
        return Fail(SocketError::InvalidRequest, "The sender's address holds a line break");
    std::string line = "MAIL FROM:<" + address + ">";
    // SIZE is sent only when the server announced it and the size is positive.
    if (hasSize_ && size > 0)
        line += " SIZE=" + std::to_string(size);
    return Command(line) && resultCode_ == 250;
}

bool TSMTPSend::MailTo(const std::string& address)
{
    if (HasLineBreak(address))
        return Fail(SocketError::InvalidRequest, "The recipient's address holds a line break");
    // 251: not local, the server forwards it; delivered all the same.
    return Command("RCPT TO:<" + address + ">") && (resultCode_ == 250 || resultCode_ == 251);
}

std::vector<std::string> TSMTPSend::DataBlocks(const std::vector<std::string>& lines)
{
    std::vector<std::string> blocks;
    std::string block;
    for (const auto& line : lines) {
        std::string l;
        // A line starting with '.' gets one more, so the server does not take it for the end of
        // the data: ".x" goes as "..x".
        if (!line.empty() && line[0] == '.')
            l = ".";
        l += line;
        l += "\r\n";
        // Blocks are kept below kDataBlock bytes, but a single longer line still goes whole, as a
        // block of its own.
        if (!block.empty() && block.size() + l.size() >= kDataBlock) {
            blocks.push_back(std::move(block));
            block.clear();
        }
        block += l;
    }
    if (!block.empty())
        blocks.push_back(std::move(block));
    // This end line is not sent with the blocks. MailData sends it as the final Command, which
    // adds the CRLF itself.
    blocks.push_back(".\r\n");
    return blocks;
}

bool TSMTPSend::MailData(const std::vector<std::string>& lines)
{
    outcomeUnknown_ = false;
    if (!Command("DATA") || resultCode_ != 354)
        return false;
    const std::vector<std::string> blocks = DataBlocks(lines);
    // The last block, the end line, is skipped here.
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
        if (!sock_.SendString(blocks[i]))
            return false;
    // From the end line on the server may take the message: only its reply tells.
    outcomeUnknown_ = true;
    // outcomeUnknown_ stays true only when the end line may have gone out but no reply was read. A
    // refusing code is a known outcome and clears it.
    const bool replied = Command(".");
    if (replied)
        outcomeUnknown_ = false;
    return replied && resultCode_ == 250;
}

void TSMTPSend::Abort()
{
    // Only the socket is aborted; the session fields keep their values.
    sock_.Abort();
}

} // namespace orlinda
