#pragma once
// The stand-in sites of tests/servers/social_sites.py on a free loopback port, a private
// data folder for the module's browser profile, and a recorder of the module's outcomes.
#include "submission/module/OutcomeSink.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace orlinda::test {

int FreeLoopbackPort();

class SiteStandIn {
public:
    // site: "vk" or "ok"; login and password of the one account the site knows.
    SiteStandIn(const QString& site, const QString& login, const QString& password);
    ~SiteStandIn();

    bool Started() const { return started_; }
    QString Root() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // The posts.jsonl lines as objects, in order.
    QList<QJsonObject> Posts() const;
    // The posts of one event ("message", "wall", "forum", "login", "logout").
    QList<QJsonObject> Posts(const QString& event) const;
    // True once a post of that event arrived within timeoutMs.
    bool WaitForPost(const QString& event, int timeoutMs) const;

private:
    QTemporaryDir state_;
    QProcess process_;
    int port_ = 0;
    bool started_ = false;
};

struct Outcome {
    bool done = false;
    std::string message;  // UTF-8
    bool fatal = false;
    uint32_t tick = 0;
};

class RecordingSink : public IOutcomeSink {
public:
    void Done(uint32_t tick) override { outcomes.push_back({true, {}, false, tick}); }
    void Failed(const std::string& message, bool fatal, uint32_t tick) override
    {
        outcomes.push_back({false, message, fatal, tick});
    }
    std::vector<Outcome> outcomes;
};

} // namespace orlinda::test
