// orlinda-cli fetch URL: one request through the program's HTTP client.
#include "Cli.h"

#include "core/FileStream.h"
#include "net/HttpClient.h"
#include "net/ResultText.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

namespace orlinda::cli {

namespace {

std::string Help()
{
    return "Usage: orlinda-cli fetch [options] URL\n\n"
           "Sends one request through Orlinda's HTTP client. The response body goes to\n"
           "standard output (or to --output FILE), the status line and the response\n"
           "headers to standard error. The exit code is 0 when a response was received,\n"
           "whatever its status, and 1 on a failure, whose text goes to standard error.\n\n"
           "Options:\n"
           "  --method M          request method (default GET, or POST with --data)\n"
           "  --data FILE         send the bytes of FILE (\"-\": standard input) as the body\n"
           "  --proxy HOST:PORT   through this HTTP proxy (https: as a CONNECT tunnel)\n"
           "  --proxy-user U      proxy user name (Basic credentials)\n"
           "  --proxy-pass P      proxy password\n"
           "  --range-start N     first byte wanted\n"
           "  --range-end N       last byte wanted\n"
           "  --protocol V        HTTP version of the request: 1.0 (default) or 1.1\n"
           "  --gzip              send the body gzip-compressed\n"
           "  --accept-gzip       ask for a gzip response and unpack it\n"
           "  --keep-alive        do not ask the server to close the connection\n"
           "  --timeout MS        time-out of connecting and of each wait for data\n"
           "                      (default 90000)\n"
           "  --output FILE       write the body to FILE as it arrives (a gzip body is\n"
           "                      written as it came) instead of holding it in memory\n\n"
           "Credentials in the URL (http://user:password@host/) are sent as Basic\n"
           "authorization. Certificates of https servers are checked against the\n"
           "system's trusted authorities and those in the file named by ORLINDA_CA_FILE.\n";
}

int64_t NumberOption(const ParsedArgs& parsed, const char* name)
{
    std::string text = parsed.Get(name);
    int64_t value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 0)
        throw UsageError(std::string("option ") + name + " needs a number of 0 or more, not \"" + text + "\"");
    return value;
}

std::string ReadBody(const std::string& file)
{
    if (file == "-")
        return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return ReadWholeFile(file);
}

void PrintHead(THTTPClient& client)
{
    std::string head;
    for (const std::string& line : client.Headers())
        head += line + "\r\n";
    std::fwrite(head.data(), 1, head.size(), stderr);
    std::fflush(stderr);
}

int Run(Context& context)
{
    ParsedArgs parsed = ParseArgs(context.args,
                                  {"--method", "--data", "--proxy", "--proxy-user", "--proxy-pass", "--range-start",
                                   "--range-end", "--protocol", "--timeout", "--output"},
                                  {"--gzip", "--accept-gzip", "--keep-alive"});
    ExpectPositional(parsed, 1, "URL");
    const std::string url = parsed.positional[0];

    // The tool's global --data (a data folder) takes the option wherever it stands;
    // fetch has no use for a data folder, so there it names the body's file.
    std::string dataFile = parsed.Has("--data") ? parsed.Get("--data") : context.dataDir;

    THTTPClient client(65536, -1, 65536);
    client.Reset(true);
    client.SetKeepAlive(parsed.Has("--keep-alive"));
    if (parsed.Has("--protocol")) {
        std::string v = parsed.Get("--protocol");
        if (v != "1.0" && v != "1.1")
            throw UsageError("option --protocol takes 1.0 or 1.1, not \"" + v + "\"");
        client.SetProtocol(v);
    }
    if (parsed.Has("--timeout")) {
        int64_t ms = NumberOption(parsed, "--timeout");
        client.SetTimeout(static_cast<int>(std::min<int64_t>(ms, 0x7FFFFFFF)));
    }
    if (parsed.Has("--proxy")) {
        std::string proxy = parsed.Get("--proxy");
        size_t colon = proxy.rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == proxy.size())
            throw UsageError("option --proxy needs HOST:PORT, not \"" + proxy + "\"");
        std::string host = proxy.substr(0, colon);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        client.SetProxyHost(host);
        client.SetProxyPort(proxy.substr(colon + 1));
    }
    client.SetProxyUser(parsed.Get("--proxy-user"));
    client.SetProxyPass(parsed.Get("--proxy-pass"));
    if (parsed.Has("--accept-gzip"))
        client.SetAcceptCompression(THTTPCompression::httpcGzip);
    if (parsed.Has("--gzip"))
        client.SetCompression(THTTPCompression::httpcGzip);
    if (parsed.Has("--range-start"))
        client.SetRangeStart(NumberOption(parsed, "--range-start"));
    if (parsed.Has("--range-end"))
        client.SetRangeEnd(NumberOption(parsed, "--range-end"));

    std::string method = parsed.Has("--method") ? parsed.Get("--method") : (dataFile.empty() ? "GET" : "POST");
    if (!dataFile.empty()) {
        std::string body = ReadBody(dataFile);
        client.SetMimeType("application/octet-stream");
        client.Document().Write(body);
    }

    // --output: the body streams to the file block by block.
    std::unique_ptr<TFileStream> output;
    std::string writeError;
    if (parsed.Has("--output")) {
        output = std::make_unique<TFileStream>(parsed.Get("--output"), TFileStream::Mode::Create);
        client.SetOnSaveData([&](THTTPClient& sender, int, int64_t, const char* data, int size) {
            if (!writeError.empty())
                return;
            if (output->Write(data, size) != size) {
                writeError = "cannot write \"" + output->FileName() + "\": " + std::strerror(errno ? errno : ENOSPC);
                sender.Abort();
            }
        });
    }

    bool ok = client.SendRequest(method, url);
    // Before a response arrives, Headers still hold the request's own head.
    if (ok || (client.ResultCode() != -1 && client.ResultCode() != 2))
        PrintHead(client);
    if (!writeError.empty()) {
        std::cerr << "orlinda-cli: fetch: " << writeError << "\n";
        return ExitFailure;
    }
    if (!ok) {
        int kind, number;
        std::string detail;
        TTCPBlockSocket& sock = client.Sock();
        if (client.ResultCode() == 2) {
            kind = ResultKind::General;
            number = 2;
        } else if (sock.LastError() != 0) {
            kind = ResultKind::Socket;
            number = sock.LastError();
            if (sock.LastErrorDesc() != SocketErrorText(number))
                detail = sock.LastErrorDesc();
        } else {
            kind = ResultKind::General;
            number = -1;
            detail = client.ResultString();
        }
        std::cerr << "orlinda-cli: fetch: " << ResultText(kind, number);
        if (!detail.empty())
            std::cerr << " (" << detail << ")";
        std::cerr << "\n";
        return ExitFailure;
    }
    if (!output)
        WriteOut(client.Document().DataString());
    return ExitOk;
}

const CommandRegistrar registrar({"fetch", "send one HTTP request and print the response", &Help, &Run});

} // namespace

} // namespace orlinda::cli
