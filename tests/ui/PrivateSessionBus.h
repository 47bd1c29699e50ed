#pragma once
// A D-Bus session of a test's own: dbus-daemon with a configuration that starts no
// services, its address put in DBUS_SESSION_BUS_ADDRESS (before the program first opens
// the session bus), and stand-ins from tests/servers run against it. Everything stops with
// the object.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <vector>

namespace orlinda::test {

class TPrivateSessionBus {
public:
    TPrivateSessionBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !QFile::exists(QStringLiteral("/usr/bin/python3")))
            return;
        const QString config = dir_.filePath(QStringLiteral("session.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                               "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                    .arg(dir_.path())
                    .toUtf8());
        f.close();
        daemon_.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
            return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (!address_.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }

    ~TPrivateSessionBus()
    {
        for (auto& p : standIns_) {
            p->terminate();
            p->waitForFinished(5000);
        }
        standIns_.clear();
        daemon_.terminate();
        daemon_.waitForFinished(3000);
    }

    bool Ready() const { return !address_.isEmpty(); }

    // Starts tests/servers/<script> with these arguments and waits until it owns the name.
    QProcess* StartStandIn(const QString& script, const QStringList& arguments, const QString& busName)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(ORLINDA_SOURCE_DIR "/tests/servers/") + script} + arguments);
        if (!p->waitForStarted(5000))
            return nullptr;
        QElapsedTimer clock;
        clock.start();
        while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(busName)) {
            if (clock.elapsed() > 15000 || p->state() == QProcess::NotRunning)
                return nullptr;
            QThread::msleep(20);
        }
        standIns_.push_back(std::move(p));
        return standIns_.back().get();
    }

    // Stops a stand-in and waits until its name is gone.
    void Stop(QProcess* standIn)
    {
        for (auto it = standIns_.begin(); it != standIns_.end(); ++it)
            if (it->get() == standIn) {
                standIn->terminate();
                standIn->waitForFinished(5000);
                standIns_.erase(it);
                return;
            }
    }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    std::vector<std::unique_ptr<QProcess>> standIns_;
};

} // namespace orlinda::test
