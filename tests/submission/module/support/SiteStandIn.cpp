#include "support/SiteStandIn.h"

#include "core/Windows1251.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace orlinda::test {

int FreeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

SiteStandIn::SiteStandIn(const QString& site, const QString& login, const QString& password)
{
    port_ = FreeLoopbackPort();
    QStringList args{QStringLiteral(ORLINDA_SOURCE_DIR "/tests/servers/social_sites.py"),
                     QStringLiteral("--site"), site, QStringLiteral("--port"), QString::number(port_),
                     QStringLiteral("--state"), state_.path()};
    if (!login.isNull())
        args << QStringLiteral("--login") << login << QStringLiteral("--password") << password;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_.waitForStarted(5000))
        return;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
        if (socket.waitForConnected(200)) {
            started_ = true;
            return;
        }
        QThread::msleep(50);
    }
}

SiteStandIn::~SiteStandIn()
{
    process_.terminate();
    if (!process_.waitForFinished(3000))
        process_.kill();
    process_.waitForFinished(3000);
}

QList<QJsonObject> SiteStandIn::Posts() const
{
    QList<QJsonObject> result;
    QFile file(state_.filePath(QStringLiteral("posts.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            result.push_back(QJsonDocument::fromJson(line).object());
    }
    return result;
}

QList<QJsonObject> SiteStandIn::Posts(const QString& event) const
{
    QList<QJsonObject> result;
    for (const auto& post : Posts()) {
        if (post.value(QStringLiteral("event")).toString() == event)
            result.push_back(post);
    }
    return result;
}

bool SiteStandIn::WaitForPost(const QString& event, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!Posts(event).isEmpty())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return !Posts(event).isEmpty();
}

} // namespace orlinda::test
