#pragma once
// Radicale from Debian's packages as a CardDAV server on a free loopback port, with a folder
// and users of its own (alice, password "secret"; bob, "other"), over HTTP or, with the test
// certificate authority, over HTTPS. Stopped by its destructor.
#include "support/LoopbackPeers.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orlinda::test {

inline constexpr const char* kPython = "/usr/bin/python3";

inline bool HaveRadicale()
{
    return ::access(kPython, X_OK) == 0 && std::system("/usr/bin/python3 -c 'import radicale' 2>/dev/null") == 0;
}


class Radicale {
public:
    explicit Radicale(bool tls = false)
    {
        port_ = FreePort();
        std::string tlsLines;
        if (tls) {
            ca_ = std::make_unique<TestCA>(dir_.Path());
            tlsLines = "ssl = True\ncertificate = " + ca_->CertFile + "\nkey = " + ca_->KeyFile + "\n";
        }
        WriteFile(dir_.File("users"), "alice:secret\nbob:other\n");
        WriteFile(dir_.File("config"), "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) + "\n" + tlsLines +
                                           "[auth]\ntype = htpasswd\nhtpasswd_filename = " + dir_.File("users") +
                                           "\nhtpasswd_encryption = plain\ndelay = 0\n[storage]\nfilesystem_folder = " +
                                           dir_.File("collections") + "\n[rights]\ntype = owner_only\n"
                                           "[logging]\nlevel = warning\n");
        process_ = std::make_unique<Process>(std::vector<std::string>{kPython, "-m", "radicale", "--config", dir_.File("config")},
                                             dir_.File("radicale.log"));
        if (!WaitForPort(port_, 20000))
            throw std::runtime_error("Radicale did not start: " + ReadFile(dir_.File("radicale.log")));
    }
    std::string Url(const std::string& path = "/") const
    {
        return (ca_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_) + path;
    }
    const TestCA* CA() const { return ca_.get(); }
    std::string Storage(const std::string& path) const { return dir_.File("collections/collection-root" + path); }

    void Curl(const std::string& args) const
    {
        RunCommand("curl -sS -f -o /dev/null -u alice:secret " + CaOption() + args);
    }
    void MakeBook(const std::string& name) const
    {
        Curl("-X MKCOL -H 'Content-Type: application/xml' --data '<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" "
             "xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><set><prop><resourcetype><collection/><C:addressbook/>"
             "</resourcetype><displayname>" + name + "</displayname></prop></set></mkcol>' " + ShellQuote(Url("/alice/" + name + "/")));
    }
    void PutCard(const std::string& book, const std::string& file, const std::string& vcard) const
    {
        WriteFile(dir_.File("card.vcf"), vcard);
        Curl("-X PUT -H 'Content-Type: text/vcard' --data-binary @" + ShellQuote(dir_.File("card.vcf")) + " " +
             ShellQuote(Url("/alice/" + book + "/" + file)));
    }
    // The named address books of alice in the order the server lists them.
    std::vector<std::string> Books(const std::vector<std::string>& names) const
    {
        RunCommand("curl -sS -f -u alice:secret " + CaOption() + "-X PROPFIND -H 'Depth: 1' -o " +
                   ShellQuote(dir_.File("listing.xml")) + " " + ShellQuote(Url("/alice/")));
        const std::string listing = ReadFile(dir_.File("listing.xml"));
        std::vector<std::pair<size_t, std::string>> found;
        for (const std::string& book : names)
            found.emplace_back(listing.find("/alice/" + book + "/"), book);
        std::sort(found.begin(), found.end());
        std::vector<std::string> order;
        for (const auto& [at, book] : found)
            order.push_back(book);
        return order;
    }
    void DeleteCard(const std::string& book, const std::string& file) const
    {
        Curl("-X DELETE " + ShellQuote(Url("/alice/" + book + "/" + file)));
    }

private:
    std::string CaOption() const { return ca_ ? "--cacert " + ShellQuote(ca_->CAFile) + " " : std::string(); }

    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<TestCA> ca_;
    std::unique_ptr<Process> process_;
};

} // namespace orlinda::test
