/*
 * Runs HTTP/1.x exchanges over a blocking TCP socket. SendRequest resets the counters of one
 * exchange, finishes any directly compressed body and calls DoRequest. DoRequest checks the URL,
 * gzips the body if asked and builds the head by inserting lines before the caller's own in
 * headers_. It then reuses a kept-alive connection or opens a new one, handles 100-continue, and
 * reads the status line, the header lines and the body. The body is framed by length, by chunks or
 * by the connection's end, and goes into document_ or, through saveBuffer_, to the onSaveData_
 * handler. headers_ and document_ first hold the request; once it is sent, ResetState empties them
 * and they take the response, after which cookies are kept and a gzip body may be unpacked.
 */
#include "net/HttpClient.h"

#include "core/Base64.h"
#include "core/Digest.h"
#include "core/Error.h"
#include "core/TextUtils.h"
#include "net/GzipStream.h"
#include "net/Url.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace orlinda {

namespace {

// Counts the status line plus each header line with two bytes for its line end; past 1,048,576
// bytes the connection is closed and the request fails with BadResponse.
constexpr size_t MaxHeadBytes = 1 << 20;  // a head larger than this is not a real server's

// ASCII-only and locale-free: 8-bit bytes stay as they are, and the length never changes, so
// offsets found in the result hold for the original text (Realm relies on this).
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Same as Upper in the other direction; used on Content-Encoding so that "GZIP" compares equal to
// "gzip".
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Without the characters up to the space at both ends.

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    // Only the text is uppercased, so the prefix must be written in capitals: "content-length: 5"
    // matches "CONTENT-LENGTH:", but a lowercase prefix would never match a letter.
    size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The trimmed value after the header's colon.
std::string HeaderValue(const std::string& line)
{
    // Splits at the first colon only, so "Host: a:80" gives "a:80"; a line without a colon gives
    // an empty value.
    size_t colon = line.find(':');
    return colon == std::string::npos ? std::string() : Trim(line.substr(colon + 1));
}

// A decimal number, or fallback when the text is not one.
int64_t ToInt64(const std::string& text, int64_t fallback)
{
    // The whole text must be digits with an optional leading minus: "12" gives 12, while "12a",
    // "+12", " 12", "" and values that overflow int64_t give fallback.
    int64_t value = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e && b != e ? value : fallback;
}

// An empty string passes, so callers check for emptiness separately. Rejecting blanks, control
// bytes and 8-bit bytes keeps a host, port or method from splitting or adding a line of the head.
bool IsPlainText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u > ' ' && u != 0x7F;
    });
}

// Bytes that cannot stand in a request line (blanks, control and 8-bit characters) are
// sent percent-encoded; the server decodes them to the same bytes.
std::string EncodeRequestUri(const std::string& uri)
{
    // A '%' already in the URI passes through unchanged, so escapes the caller wrote are kept.
    // Each other byte that is blank, a control, DEL or 8-bit becomes '%' followed by its hex from
    // AppendHexByte.
    std::string out;
    out.reserve(uri.size());
    for (char c : uri) {
        auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u >= 0x7F) {
            out += '%';
            AppendHexByte(out, u);
        } else {
            out += c;
        }
    }
    return out;
}

// "HTTP/1.1 200 OK": the trimmed text after the first space, and its first word as the
// status code (0 when it is not a number). The reason phrase follows the next space.
std::string AfterFirstSpace(const std::string& line)
{
    // A line without a space gives an empty string, which StatusCodeOf then reads as code 0.
    size_t space = line.find(' ');
    return space == std::string::npos ? std::string() : Trim(line.substr(space + 1));
}

// "HTTP/1.1 404 Not Found" gives rest "404 Not Found", first word "404" and so 404. "HTTP/1.1 OK"
// gives 0, as does a value below 0 or above 999999, which keeps the int conversion in range.
int StatusCodeOf(const std::string& line)
{
    std::string rest = AfterFirstSpace(line);
    int64_t code = ToInt64(rest.substr(0, rest.find(' ')), 0);
    return code < 0 || code > 999999 ? 0 : static_cast<int>(code);
}

// Reads a block of memory.
class TByteSource : public TStream {
public:
    // Does not own data: the buffer must outlive the source, as the packed copy does in
    // UnpackDocument.
    TByteSource(const char* data, int64_t size) : data_(data), size_(size) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        // With the position at or past the end, n is 0, and a read of 0 means end of data to the
        // gzip reader.
        int64_t n = std::clamp<int64_t>(size_ - pos_, 0, count);
        std::memcpy(buffer, data_ + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    // Writes are refused by reporting that no byte was taken.
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override
    {
        // Any other origin counts from the end; the result is clamped to [0, size], so Seek(-5,
        // End) on 3 bytes lands on 0.
        int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos_ : size_;
        pos_ = std::clamp<int64_t>(base + offset, 0, size_);
        return pos_;
    }
    int64_t Size() override { return size_; }

private:
    const char* data_;
    int64_t size_;
    int64_t pos_ = 0;
};

} // namespace

// Sets up the socket and the body stream, then ResetState(false) puts the per-response fields in
// their starting state, with "text/html" as the mime type.
THTTPClient::THTTPClient(int64_t initialCapacity, int64_t maxSize, int64_t growthStep)
    : sock_(std::make_unique<TTCPBlockSocket>()),
      document_(std::make_unique<TMemoryStream>(initialCapacity, maxSize, growthStep)),
      saveBuffer_(SaveBufferSize)
{
    sock_->SetConvertLineEnd(true);
    sock_->SetSizeRecvBuffer(65536);
    sock_->SetSizeSendBuffer(65536);
    ResetState(false);
}

// Both gzip streams hold references to document_ and go first, while it still exists; dropping the
// writer writes the end of its gzip data into document_.
THTTPClient::~THTTPClient()
{
    gzipWriter_.reset();
    gzipReader_.reset();
}

void THTTPClient::SetResultString(const std::string& text)
{
    // The result text is only ever read or written under this mutex; Abort sets it too.
    std::lock_guard<std::mutex> lock(resultStringMutex_);
    resultString_ = text;
}

std::string THTTPClient::ResultString() const
{
    std::lock_guard<std::mutex> lock(resultStringMutex_);
    return resultString_;
}

// Dropping an old writer ends its gzip data in document_, which is then cleared, so any body
// written earlier is lost; the compression mode is chosen before the body is written. With direct
// compression a new writer starts at once on the empty document.
void THTTPClient::SetCompression(THTTPCompression v)
{
    gzipWriter_.reset();
    document_->Clear();
    compression_ = v;
    if (v == THTTPCompression::httpcGzip && directCompression_)
        gzipWriter_ = std::make_unique<TGzipWriter>(*document_);
}

// In direct gzip mode the caller writes through the writer, which compresses as bytes arrive. It
// is made here when missing, for instance after SendRequest dropped it. Otherwise raw bytes go to
// document_ and, with gzip chosen, DoRequest compresses them just before sending.
TStream& THTTPClient::PostData()
{
    if (compression_ == THTTPCompression::httpcGzip && directCompression_) {
        if (!gzipWriter_)
            gzipWriter_ = std::make_unique<TGzipWriter>(*document_);
        return *gzipWriter_;
    }
    return *document_;
}

// After a gzip response with direct decompression, reading goes through the reader, which unpacks
// the packed bytes kept in document_; otherwise document_ is read as is.
TStream& THTTPClient::Response()
{
    if (gzipReader_)
        return *gzipReader_;
    return *document_;
}

// The search runs on an uppercased copy, but the realm is cut from the original line at the same
// offset, so it keeps its case. 'WWW-Authenticate: Basic realm="Files"' gives "Files", and a
// Proxy-Authenticate line matches as well.
std::string THTTPClient::Realm() const
{
    static const std::string marker = "-AUTHENTICATE: BASIC REALM=\"";
    for (const std::string& line : headers_) {
        size_t at = Upper(line).find(marker);
        if (at == std::string::npos)
            continue;
        std::string rest = line.substr(at + marker.size());
        if (!rest.empty())
            rest.pop_back();  // the closing quote
        return rest;
    }
    return std::string();
}

// Clears what describes one response: sizes, range, gzip streams, body, head and, if asked,
// cookies. Because it also empties headers_, any lines the caller added for the request are gone
// after each exchange.
void THTTPClient::ResetState(bool clearCookies)
{
    maxSizeExceeded_ = false;
    downloadSize_ = 0;
    uploadSize_ = 0;
    realSize_ = -1;
    rangeStart_ = 0;
    rangeEnd_ = 0;
    gzipWriter_.reset();
    gzipReader_.reset();
    document_->Clear();
    headers_.clear();
    if (clearCookies)
        cookies_.clear();
    mimeType_ = "text/html";
}

// Clearing the socket's stop flag is what lets a cancelled client work again; without it
// SendRequest reports "Cancelled" without sending.
void THTTPClient::Reset(bool clearCookies)
{
    sock_->ResetStop();
    ResetState(clearCookies);
}

// Code 2 with "Cancelled" is the same result SendRequest gives when it sees the stop flag.
void THTTPClient::Abort()
{
    sock_->Abort();
    resultCode_ = 2;
    SetResultString("Cancelled");
}

// The socket's error is saved across CloseConnection and set back, so the caller sees the error
// that ended the exchange. Always returns false, so callers can return its result directly.
bool THTTPClient::DropConnectionKeepingError()
{
    const int code = sock_->LastError();
    const std::string desc = sock_->LastErrorDesc();
    CloseConnection();
    sock_->SetLastError(code, desc);
    return false;
}

// Emptying keptHost_ and keptPort_ makes the next request open a new connection, since reuse needs
// a non-empty kept host that matches.
void THTTPClient::CloseConnection()
{
    sock_->CloseSocket();
    keptHost_.clear();
    keptPort_.clear();
}

// Returns true only when DoRequest succeeded and no stop was raised. The result code stays -1
// until a status line is parsed.
bool THTTPClient::SendRequest(const std::string& method, const std::string& url)
{
    resultCode_ = -1;
    SetResultString("");
    delivered_ = 0;
    bodyTaken_ = 0;
    saveFill_ = 0;
    realSize_ = -1;
    uploadSize_ = 0;
    downloadSize_ = 0;
    maxSizeExceeded_ = false;
    // Freeing the writer of a directly compressed body completes it in Document.
    if (gzipWriter_) {
        // Finish writes the end of the gzip data so the body is complete before its size is taken;
        // a failure gives code 100 with the error's text and sends nothing.
        try {
            gzipWriter_->Finish();
        } catch (const std::exception& e) {
            gzipWriter_.reset();
            resultCode_ = 100;
            SetResultString(e.what());
            return false;
        }
    }
    gzipWriter_.reset();
    gzipReader_.reset();

    bool ok = sock_->StopFlag() ? false : DoRequest(method, url);
    if (sock_->StopFlag()) {
        CloseConnection();
        // An error the socket already holds is kept; otherwise the abort itself becomes the error.
        if (sock_->LastError() == 0)
            sock_->SetLastError(ECONNABORTED, "The operation was aborted");
        resultCode_ = 2;
        SetResultString("Cancelled");
        return false;
    }
    return ok;
}

void THTTPClient::ParseStatusLine(const std::string& line)
{
    // "HTTP/1.1 404 Not Found" gives code 404 and text "Not Found"; "HTTP/1.1 200" gives an empty
    // text.
    resultCode_ = StatusCodeOf(line);
    std::string rest = AfterFirstSpace(line);
    size_t next = rest.find(' ');
    SetResultString(next == std::string::npos ? std::string() : Trim(rest.substr(next + 1)));
}

bool THTTPClient::DoRequest(const std::string& method, const std::string& url)
{
    // The URL and its credentials.
    TURL u = ParseURL(url);
    // An empty port becomes "80", which is later left out of the Host line.
    std::string port = u.Port.empty() ? "80" : u.Port;
    lastHost_ = u.Host;
    std::string user = u.User;
    std::string pass = u.Pass;
    // With hashPassword_ the password is replaced by its MD5 hex before Basic authorization; an
    // empty password stays empty.
    if (hashPassword_ && !pass.empty())
        pass = Md5Hex(pass);

    if (u.Host.empty() || !IsPlainText(u.Host) || !IsPlainText(port)) {
        sock_->SetLastError(SocketError::InvalidRequest, "The URL \"" + url + "\" names no valid host");
        return false;
    }
    if (method.empty() || !IsPlainText(method)) {
        sock_->SetLastError(SocketError::InvalidRequest, "The method \"" + method + "\" is not valid");
        return false;
    }

    // HTTPS goes through the proxy as a CONNECT tunnel; plain HTTP as absolute URIs.
    bool https = Upper(u.Prot) == "HTTPS";
    // A tunnel is used only for HTTPS with a proxy set. For plain HTTP the tunnel fields are
    // cleared, so settings from an earlier HTTPS request do not carry over.
    bool tunnel = false;
    if (https) {
        sock_->HTTPTunnelIP = proxyHost_;
        sock_->HTTPTunnelPort = proxyPort_;
        sock_->HTTPTunnelUser = proxyUser_;
        sock_->HTTPTunnelPass = proxyPass_;
        tunnel = !proxyHost_.empty();
    } else {
        sock_->HTTPTunnelIP.clear();
        sock_->HTTPTunnelPort.clear();
        sock_->HTTPTunnelUser.clear();
        sock_->HTTPTunnelPass.clear();
    }
    // Plain HTTP through a proxy connects to the proxy and names the full URL in the request line.
    bool viaProxy = !proxyHost_.empty() && !tunnel;

    // The body, compressed in place when asked.
    bool body = document_->Size() > 0;
    // Without direct compression the raw body is copied into a scratch stream with no limit (-1),
    // then compressed back into the emptied document_. Any failure gives code 100 and the request
    // is not sent.
    if (body && compression_ == THTTPCompression::httpcGzip && !directCompression_) {
        try {
            int64_t size = document_->Size();
            TMemoryStream scratch(size, -1, 4096);
            if (scratch.Write(document_->Data(), size) != size)
                throw Error("Stream write error");
            document_->Clear();
            TGzipWriter writer(*document_);
            writer.Write(scratch.Data(), size);
            writer.Finish();
        } catch (const std::exception& e) {
            resultCode_ = 100;
            SetResultString(e.what());
            return false;
        }
    }
    // Taken after compression, so Content-Length and the bytes sent match what is on the wire.
    const int64_t bodySize = document_->Size();

    // The head: each line is inserted at the top, so the caller's own lines stay last.
    auto insert = [this](std::string line) { headers_.insert(headers_.begin(), std::move(line)); };
    // Expect is sent only over HTTP/1.1, with a body, and when status100_ is set.
    bool expectContinue = status100_ && body && protocol_ == "1.1";
    if (expectContinue)
        insert("Expect: 100-continue");
    // Any body is framed, or the server would take it for the next request.
    if (Upper(method) == "POST" || body)
        insert("Content-Length: " + std::to_string(bodySize));
    // Gzip mode always compresses the body (directly or in the step above), so the header is added
    // whenever there is one.
    if (body && compression_ == THTTPCompression::httpcGzip)
        insert("Content-Encoding: gzip");
    if (body && !mimeType_.empty())
        insert("Content-Type: " + mimeType_);
    if (acceptCompression_ == THTTPCompression::httpcGzip)
        insert("Accept-Encoding: gzip");
    if (!userAgent_.empty())
        insert("User-Agent: " + userAgent_);
    // Start 100 with end 0 gives "bytes=100-", start 100 with end 199 gives "bytes=100-199", and
    // start 0 with end 499 gives "bytes=0-499"; both 0 sends no Range.
    if (rangeStart_ > 0) {
        if (rangeStart_ > rangeEnd_)
            insert("Range: bytes=" + std::to_string(rangeStart_) + "-");
        else
            insert("Range: bytes=" + std::to_string(rangeStart_) + "-" + std::to_string(rangeEnd_));
    } else if (rangeEnd_ > 0) {
        insert("Range: bytes=0-" + std::to_string(rangeEnd_));
    }
    // Kept cookies go out with every request, whatever the host, joined as "a=1; b=2".
    if (!cookies_.empty()) {
        std::string line = "Cookie: ";
        for (size_t i = 0; i < cookies_.size(); ++i)
            line += (i ? "; " : "") + cookies_[i];
        insert(line);
    }
    if (!keepAlive_)
        insert("Connection: Close");
    if (!user.empty())
        insert("Authorization: Basic " + Base64Encode(user + ":" + pass));
    // Over a tunnel the proxy credentials travel in the socket's tunnel settings instead of this
    // line.
    if (!proxyHost_.empty() && !proxyUser_.empty() && !tunnel)
        insert("Proxy-Authorization: Basic " + Base64Encode(proxyUser_ + ":" + proxyPass_));
    // Port 80 is left out, so a host with port 8080 gives "host:8080".
    std::string hostPort = UrlHost(u.Host) + (port != "80" ? ":" + port : "");
    insert("Host: " + hostPort);
    std::string uri = EncodeRequestUri(u.URI);
    if (viaProxy)
        uri = u.Prot + "://" + hostPort + uri;
    if (uri == "/*")
        uri = "*";
    // Inserted last, the request line ends up first. HTTP/0.9 has no version in it, and only that
    // line is sent.
    if (protocol_ == "0.9")
        insert(Upper(method) + " " + uri);
    else
        insert(Upper(method) + " " + uri + " HTTP/" + protocol_);
    // headers_ holds at least the request line here; the blank line that ends the head is added
    // unless the caller already put one last.
    if (!headers_.back().empty())
        headers_.push_back("");

    std::string headText;
    if (protocol_ == "0.9") {
        headText = headers_.front() + "\r\n";
    } else {
        for (const std::string& line : headers_)
            headText += line + "\r\n";
    }

    // Through a proxy the connection goes to the proxy, on port 8080 by default. For a tunnel or a
    // direct request it goes to the URL's host and port.
    targetHost_ = viaProxy ? proxyHost_ : u.Host;
    targetPort_ = viaProxy ? (proxyPort_.empty() ? "8080" : proxyPort_) : port;
    const int wait = Wait();
    sock_->SetTimeout(timeout_);
    // Whatever way this exchange ends, no limit of its stays on the socket.
    const TTCPBlockSocket::TDeadlineScope deadline{*sock_};

    // keptStatus holds a final status the server sent in place of 100 Continue. closeAfter starts
    // true for any protocol other than 1.1, and mayRetry allows a single retry.
    std::string keptStatus;
    bool haveKeptStatus = false;
    bool closeAfter = protocol_ != "1.1";
    bool mayRetry = true;
    bool stateReset = false;
    std::string statusLine;
    // Runs at most twice: a retry clears mayRetry, so the second pass always opens a new
    // connection.
    for (;;) {
        // A kept-alive connection to the same target is reused unless its peer has gone.
        bool sent = false;
        bool reused = false;
        // Reuse needs a live socket that was connected to exactly this target.
        if (mayRetry && sock_->Connected() && !keptHost_.empty() && keptHost_ == targetHost_ && keptPort_ == targetPort_) {
            bool alive = true;
            // Readable before a request means either the peer closed (a read of 0 with an error
            // other than a time-out) or stray bytes are left over, which are purged.
            if (sock_->CanRead(0)) {
                char probe;
                if (sock_->RecvBufferEx(&probe, 1, 0) == 0 && sock_->LastError() != ETIMEDOUT)
                    alive = false;
                else
                    sock_->Purge();
            }
            // If sending on the reused connection fails, the code below closes it and connects
            // anew.
            if (alive && sock_->SendString(headText)) {
                sent = true;
                reused = true;
            }
        }
        // Binding to port "0" leaves the local port to the system. The TLS handshake follows only
        // for HTTPS, and the target is remembered only once connected.
        if (!sent) {
            CloseConnection();
            sock_->Bind(ipInterface_, "0");
            bool connected = sock_->Connect(targetHost_, targetPort_) && (!https || sock_->SSLDoConnect());
            if (connected) {
                keptHost_ = targetHost_;
                keptPort_ = targetPort_;
            }
            if (!connected || !sock_->SendString(headText))
                return DropConnectionKeepingError();
        }

        // 100-continue: the server either lets the body come or answers at once.
        bool sendBody = body;
        // Blank lines are skipped until the first status line. A 1xx is followed by its own head,
        // which is read to its blank line and dropped; any other code is kept as the final answer
        // and the body is not sent.
        if (expectContinue) {
            std::string line;
            do {
                line = sock_->RecvString(wait);
                if (sock_->LastError()) {
                    CloseConnection();
                    return false;
                }
            } while (line.empty());
            int64_t code = StatusCodeOf(line);
            if (code >= 100 && code <= 199) {
                for (;;) {
                    std::string drop = sock_->RecvString(wait);
                    if (sock_->LastError()) {
                        CloseConnection();
                        return false;
                    }
                    if (drop.empty())
                        break;
                }
            } else {
                keptStatus = line;
                haveKeptStatus = true;
                sendBody = false;
                // The server may still wait for the body it declined: never reuse this.
                closeAfter = true;
            }
        }
        // uploadSize_ is non-zero only while the body is being sent.
        if (sendBody) {
            uploadSize_ = bodySize;
            bool ok = sock_->SendBuffer(document_->Data(), static_cast<size_t>(bodySize));
            uploadSize_ = 0;
            if (!ok) {
                CloseConnection();
                return false;
            }
        }

        // Once the request is out, its head lines and body leave headers_ and document_, which
        // will take the response. A retry runs only without a body, because document_ has been
        // cleared here.
        if (!stateReset) {
            ResetState(false);
            stateReset = true;
        }
        // Until a header says otherwise, the body runs to the end of the connection.
        framing_ = Framing::UntilClose;

        // A final status already read during 100-continue stands as the status line.
        if (haveKeptStatus) {
            statusLine = keptStatus;
            break;
        }
        // The status line and the head within the time-out altogether.
        if (timeout_ > 0)
            sock_->SetDeadline(timeout_);
        // Blank lines before the status line, such as a line end left over from an earlier body,
        // are skipped.
        do {
            statusLine = sock_->RecvString(wait);
        } while (statusLine.empty() && sock_->LastError() == 0);
        if (sock_->LastError() == 0)
            break;
        // A kept-alive connection that the server closed just as the request went out:
        // nothing was answered, so the request is sent once more on a new connection.
        if (reused && !body && sock_->LastError() == ECONNRESET && !sock_->StopFlag()) {
            // Only a reused connection, a request without a body and a reset count as "closed
            // before answering".
            CloseConnection();
            mayRetry = false;
            continue;
        }
        return DropConnectionKeepingError();
    }

    // Status line, or a response without head.
    if (StartsWithNoCase(statusLine, "HTTP/")) {
        // headers_ is empty after ResetState, so the status line becomes the first line of the
        // response head.
        headers_.push_back(statusLine);
        ParseStatusLine(statusLine);
    } else {
        // Without an "HTTP/" start the answer has no head: code 0, and the line with its line end
        // put back is the body's first bytes. headers_ stays empty, so the header loop below is
        // skipped.
        resultCode_ = 0;
        std::string start = statusLine + "\r\n";
        bodyTaken_ = 0;
        if (onSaveData_) {
            size_t at = 0;
            while (at < start.size()) {
                // Copied in pieces no larger than the room left in the save buffer, which is
                // flushed each time it fills.
                size_t n = std::min(start.size() - at, static_cast<size_t>(SaveBufferSize - saveFill_));
                std::memcpy(saveBuffer_.data() + saveFill_, start.data() + at, n);
                saveFill_ += static_cast<int>(n);
                at += n;
                if (saveFill_ == SaveBufferSize)
                    FlushSaveBuffer();
            }
            bodyTaken_ = static_cast<int64_t>(start.size());
        } else {
            AppendToDocument(start.data(), static_cast<int64_t>(start.size()));
        }
    }

    // Header lines. An HTTP/1.0 server closes the connection after its answer unless it
    // says keep-alive: such a connection is never used again (a request with a body sent
    // over it would be lost).
    const bool http10 = StartsWithNoCase(statusLine, "HTTP/1.0");
    // The response's Content-Encoding; only "gzip" leads to unpacking below.
    bool keepAliveSaid = false;
    std::string encoding;
    int64_t contentLength = -1;
    if (!headers_.empty()) {
        // The status line is counted without its line end; each header line adds its length plus
        // 2.
        size_t headBytes = statusLine.size();
        for (;;) {
            std::string line = sock_->RecvString(wait);
            if (sock_->LastError())
                return DropConnectionKeepingError();
            headers_.push_back(line);
            headBytes += line.size() + 2;
            if (headBytes > MaxHeadBytes) {
                CloseConnection();
                sock_->SetLastError(SocketError::BadResponse, "The response's head is too large");
                return false;
            }
            if (line.empty())
                break;
            // "Content-Range: bytes 100-199/1000" leaves " 100-199/1000" after 20 characters. It
            // gives delivered_ 100, the offset passed to the save handler, and realSize_ 1000; "*"
            // or no slash gives -1.
            if (StartsWithNoCase(line, "CONTENT-RANGE: BYTES")) {
                std::string range = line.substr(20);
                delivered_ = std::max<int64_t>(ToInt64(Trim(range.substr(0, range.find('-'))), 0), 0);
                size_t slash = range.find('/');
                realSize_ = slash == std::string::npos ? -1 : ToInt64(Trim(range.substr(slash + 1)), -1);
            } else if (StartsWithNoCase(line, "CONTENT-LENGTH:")) {
                // An invalid or negative length gives -1 and leaves the framing alone. For a 206
                // response, realSize_ comes from Content-Range only. Framing follows whichever of
                // Content-Length and chunked Transfer-Encoding comes last.
                int64_t value = ToInt64(HeaderValue(line), -1);
                if (value < -1)
                    value = -1;
                if (value != -1) {
                    framing_ = Framing::Length;
                    contentLength = value;
                }
                if (resultCode_ != 206)
                    realSize_ = value;
            } else if (StartsWithNoCase(line, "CONTENT-TYPE:")) {
                mimeType_ = HeaderValue(line);
            } else if (StartsWithNoCase(line, "CONTENT-ENCODING:")) {
                // Lowercased so it can be compared to "gzip" exactly.
                encoding = Lower(HeaderValue(line));
            } else if (StartsWithNoCase(line, "TRANSFER-ENCODING:")) {
                // Substring checks: "keep-alive, close" sets both flags, and closeAfter wins.
                if (Upper(HeaderValue(line)).find("CHUNKED") != std::string::npos)
                    framing_ = Framing::Chunked;
            } else if (StartsWithNoCase(line, "CONNECTION:")) {
                if (Upper(HeaderValue(line)).find("CLOSE") != std::string::npos)
                    closeAfter = true;
                if (Upper(HeaderValue(line)).find("KEEP-ALIVE") != std::string::npos)
                    keepAliveSaid = true;
            }
        }
    }
    // An HTTP/1.0 answer without keep-alive closes the connection after the body.
    if (http10 && !keepAliveSaid)
        closeAfter = true;

    // The body: the time-out, and a second more for every KiB that arrives, so a long
    // download at a fair rate goes on while a drip of bytes ends.
    if (timeout_ > 0)
        sock_->SetDeadline(timeout_, 1000);
    // Stays true when no body is read.
    bool bodyRead = true;
    // HEAD, 204 and 304 answers have no body, whatever their head says; the method is compared as
    // given.
    if (method != "HEAD" && resultCode_ != 204 && resultCode_ != 304) {
        switch (framing_) {
        case Framing::Length:
            downloadSize_ = contentLength;
            bodyRead = ReadBytes(contentLength);
            break;
        case Framing::Chunked:
            bodyRead = ReadChunked();
            break;
        case Framing::UntilClose:
            ReadUntilClose();
            break;
        }
    }

    // A connection that is not closed stays open with its kept host and port for the next request.
    if (closeAfter)
        CloseConnection();
    // Cookies come from the response's Set-Cookie lines in headers_.
    ParseCookies();

    // Rewound so the caller reads the body from its start.
    document_->Seek(0, SeekOrigin::Begin);
    // With a save handler, the rest of the buffer is handed over unless stopped, and a gzip body
    // reaches the handler still packed.
    if (onSaveData_) {
        if (!sock_->StopFlag())
            FlushSaveBuffer();
    } else if (bodyRead && encoding == "gzip" && document_->Size() > 0) {
        // Direct decompression leaves document_ packed and unpacks it only as Response() is read;
        // unpacking applies only to a fully read body.
        if (directDecompression_) {
            gzipReader_ = std::make_unique<TGzipReader>(*document_);
        } else if (!UnpackDocument()) {
            return false;
        }
    }
    return bodyRead;
}

bool THTTPClient::UnpackDocument()
{
    // The packed bytes move aside and the unpacked ones go straight into Document in
    // large blocks: no scratch stream the size of the body, whose fresh memory would
    // cost more than unpacking itself. A failure puts the packed bytes back.
    const int64_t packedSize = document_->Size();
    // The packed bytes are copied aside because document_ is emptied and refilled with the
    // unpacked ones.
    std::vector<char> packed(document_->Data(), document_->Data() + packedSize);
    try {
        TByteSource source(packed.data(), packedSize);
        TGzipReader reader(source);
        // The gzip trailer tells the unpacked size (of the last member): reserving it at
        // once spares the copies of growing step by step. Only a hint, so it is bounded.
        if (packedSize >= 18) {
            // 18 bytes is the least a gzip member holds: a 10-byte header and an 8-byte trailer.
            // The last 4 bytes are the member's unpacked size in little-endian order, so bytes 00
            // 10 00 00 give 4096.
            const auto* t = reinterpret_cast<const unsigned char*>(packed.data() + packedSize - 4);
            int64_t hint = int64_t(t[0]) | int64_t(t[1]) << 8 | int64_t(t[2]) << 16 | int64_t(t[3]) << 24;
            // A hint of 1,000,000 for 1000 packed bytes is cut to 32,000, then to the document's
            // limit when there is one.
            hint = std::min(hint, packedSize * 32);
            if (document_->Limit() >= 0)
                hint = std::min(hint, document_->Limit());
            if (hint > document_->Capacity())
                document_->SetSize(hint);
        }
        // The body is emptied for the unpacked bytes; any size reserved just before stays as room
        // to write into.
        document_->Clear();
        std::vector<char> block(256 * 1024);
        for (;;) {
            int64_t n = reader.Read(block.data(), static_cast<int64_t>(block.size()));
            if (n <= 0)
                break;
            // A short write means the document's limit was reached. The body is cut,
            // maxSizeExceeded_ is set, and the call still succeeds.
            if (document_->Write(block.data(), n) != n) {
                maxSizeExceeded_ = true;
                break;
            }
        }
        document_->Seek(0, SeekOrigin::Begin);
        return true;
    } catch (const std::exception& e) {
        // Corrupt or cut gzip data puts the packed body back, rewound, with code 100 and the
        // error's text.
        document_->Clear();
        document_->Write(packed.data(), packedSize);
        document_->Seek(0, SeekOrigin::Begin);
        resultCode_ = 100;
        SetResultString(e.what());
        return false;
    }
}

bool THTTPClient::AppendToDocument(const char* data, int64_t count)
{
    // Always writes at the end, whatever position the stream has.
    document_->Seek(0, SeekOrigin::End);
    int64_t written = document_->Write(data, count);
    bodyTaken_ += written;
    // bodyTaken_ counts only what was written; a partial write marks the size as exceeded.
    if (written < count) {
        maxSizeExceeded_ = true;
        return false;
    }
    return true;
}

void THTTPClient::FlushSaveBuffer()
{
    // Does nothing without a handler or with an empty buffer.
    if (!onSaveData_ || saveFill_ == 0)
        return;
    try {
        onSaveData_(*this, resultCode_.load(), delivered_, saveBuffer_.data(), saveFill_);
    } catch (...) {
        // The handler's failure is its own business; the transfer goes on.
    }
    // delivered_ advances even when the handler throws, so the next offset stays right.
    delivered_ += saveFill_;
    saveFill_ = 0;
}

bool THTTPClient::ReadBytes(int64_t count)
{
    // A negative limit means none.
    int64_t limit = document_->Limit();
    // With limit 1000, bodyTaken_ 900 and count 500, only 100 bytes are read. The rest stays
    // unread on the socket, which is why the connection is closed at the end.
    if (limit >= 0 && bodyTaken_ + count > limit) {
        maxSizeExceeded_ = true;
        count = std::max<int64_t>(limit - bodyTaken_, 0);
    }
    const int wait = Wait();
    bool ok = true;
    if (!onSaveData_) {
        char block[65536];
        while (count > 0 && ok) {
            int64_t want = std::min<int64_t>(count, sizeof block);
            // Each receive asks for a whole block; fewer bytes than asked means an error or
            // time-out, and the exchange fails.
            int64_t got = sock_->RecvBufferEx(block, want, wait);
            if (got > 0 && !AppendToDocument(block, got)) {
                // Document can hold no more (it cannot grow): the rest is cut like at
                // the maximum size.
                break;
            }
            // When the document refuses bytes, the loop breaks with ok still true: the body is
            // kept cut and the call succeeds.
            ok = got == want;
            count -= got;
        }
    } else {
        while (count > 0 && ok) {
            // Fills only the room left in the save buffer, handing it over each time it is full.
            int64_t want = std::min<int64_t>(count, SaveBufferSize - saveFill_);
            int64_t got = sock_->RecvBufferEx(saveBuffer_.data() + saveFill_, want, wait);
            saveFill_ += static_cast<int>(got);
            bodyTaken_ += got;
            count -= got;
            ok = got == want;
            if (saveFill_ == SaveBufferSize)
                FlushSaveBuffer();
        }
    }
    // A failed receive fails the request and closes the connection with the socket's error kept.
    if (!ok)
        return DropConnectionKeepingError();
    // A cut body leaves bytes on the wire, so the connection cannot be reused.
    if (maxSizeExceeded_)
        CloseConnection();
    return true;
}

bool THTTPClient::ReadChunked()
{
    const int wait = Wait();
    for (;;) {
        // Every line read here is a chunk size line or the blank line end after a chunk's data.
        std::string line = sock_->RecvString(wait);
        if (sock_->LastError())
            return DropConnectionKeepingError();
        line = Trim(line);
        // The blank line that ends each chunk's data is skipped.
        if (line.empty())
            continue;  // the line end after a chunk's data
        // Extensions after ';' and text after a space are dropped, so "1a;ext=1" gives "1a", which
        // is 26.
        std::string size = line.substr(0, line.find(' '));
        size = Trim(size.substr(0, size.find(';')));
        int64_t count = 0;
        const char* b = size.data();
        const char* e = b + size.size();
        auto r = std::from_chars(b, e, count, 16);
        // "0x1a" fails because parsing stops at 'x', and "-1" fails because it is below zero.
        if (r.ec != std::errc() || r.ptr != e || count < 0) {
            // A broken size line would silently cut the body: fail instead.
            CloseConnection();
            sock_->SetLastError(SocketError::BadResponse, "Invalid chunk size line \"" + line.substr(0, 64) + "\"");
            return false;
        }
        // The zero-size chunk ends the body; the lines after it are not read here.
        if (count == 0)
            return true;
        if (!ReadBytes(count))
            return false;
        // A cut body ends the reading of chunks, keeping what arrived.
        if (maxSizeExceeded_) {
            CloseConnection();
            return true;
        }
    }
}

void THTTPClient::ReadUntilClose()
{
    const int wait = Wait();
    // A negative limit means none.
    int64_t limit = document_->Limit();
    char block[65536];
    for (;;) {
        // Checked before every receive, so the body stops exactly at the limit.
        if (limit >= 0 && bodyTaken_ >= limit) {
            maxSizeExceeded_ = true;
            break;
        }
        if (onSaveData_) {
            // Asks for the room left in the save buffer, cut to what the limit still allows.
            int64_t want = SaveBufferSize - saveFill_;
            if (limit >= 0)
                want = std::min(want, limit - bodyTaken_);
            int64_t got = sock_->RecvPacket(saveBuffer_.data() + saveFill_, want, wait);
            if (got <= 0)
                break;
            saveFill_ += static_cast<int>(got);
            bodyTaken_ += got;
            if (saveFill_ == SaveBufferSize)
                FlushSaveBuffer();
        } else {
            int64_t want = sizeof block;
            if (limit >= 0)
                want = std::min(want, limit - bodyTaken_);
            // With limit 100000 and 90000 taken, only 10000 bytes are asked for; the next round
            // finds the limit reached.
            int64_t got = sock_->RecvPacket(block, want, wait);
            if (got <= 0)
                break;
            if (!AppendToDocument(block, got))
                break;
        }
    }
    // The end of the data is the end of the body, whatever ended it.
    sock_->SetLastError(0);
    // The connection's end is the body's end, so it is never kept after this framing.
    CloseConnection();
}

void THTTPClient::ParseCookies()
{
    for (const std::string& line : headers_) {
        if (!StartsWithNoCase(line, "SET-COOKIE:"))
            continue;
        // The colon exists, since the prefix matched. "Set-Cookie: id=42; Path=/" keeps "id=42":
        // attributes after the first ';' are ignored.
        std::string text = line.substr(line.find(':') + 1);
        // Only the part before the first ';' is kept.
        text = Trim(text.substr(0, text.find(';')));
        size_t eq = text.find('=');
        std::string name = Trim(text.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : Trim(text.substr(eq + 1));
        if (name.empty())
            continue;
        // The name must match exactly and be followed by '=', so "id" does not match "idx=1"; only
        // the first match is changed.
        auto it = std::find_if(cookies_.begin(), cookies_.end(), [&](const std::string& c) {
            return c.compare(0, name.size(), name) == 0 && c.size() > name.size() && c[name.size()] == '=';
        });
        // An empty value, as in "id=; Max-Age=0", removes the kept cookie of that name. Otherwise
        // the cookie is replaced or appended.
        if (value.empty()) {
            if (it != cookies_.end())
                cookies_.erase(it);
        } else if (it != cookies_.end()) {
            *it = name + "=" + value;
        } else {
            cookies_.push_back(name + "=" + value);
        }
    }
}

} // namespace orlinda
