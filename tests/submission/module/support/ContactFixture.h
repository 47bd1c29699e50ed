#pragma once
// A module window in the test process, with its browser profile in a private data folder
// and its outcomes recorded, and the command records the main program would send.
#include "core/OptionsList.h"
#include "core/Scramble.h"
#include "core/Utf8.h"
#include "core/Windows1251.h"
#include "submission/module/FrmMain.h"
#include "support/SiteStandIn.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <memory>

namespace orlinda::test {

// Points XDG_DATA_HOME at a folder of its own while it lives.
class DataFolder {
public:
    DataFolder() { qputenv("XDG_DATA_HOME", dir_.path().toUtf8()); }
    // The browser leaves read-only files behind; make them removable.
    ~DataFolder() { QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwX"), dir_.path()}); }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

inline std::string Cp1251Of(const QString& text)
{
    return Utf16ToCp1251(text.toStdU16String());
}

// A command record for one greeting, as the submission worker writes it.
inline TOptionsList GreetingCommand(uint32_t tick, int type, const QString& recipient, const QString& text,
                                    const QString& login, const QString& password,
                                    const QString& subject = QStringLiteral("С праздником"))
{
    TOptionsList c;
    const bool vk = type == 1 || type == 2;
    c.SetValue(vk ? "VkontakteEmail" : "OdnoklassnikiLogin", Cp1251Of(login));
    c.SetValue(vk ? "Shortcut3" : "Shortcut4", password.isEmpty() ? std::string() : Scramble(Cp1251Of(password), kPasswordKey));
    c.SetValue("Skin", "Office2007 Blue (internal)");
    c.SetBool("Interactive", false);
    c.SetBool("UseProxy", false);
    c.SetBool("Terminate", false);
    c.SetValue("CommandTick", std::to_string(tick));
    c.SetValue("FText", Utf8EncodeWide(text.toStdU16String()));
    c.SetValue("FSubject", Utf8EncodeWide(subject.toStdU16String()));
    c.SetValue("FRecipient", Cp1251Of(recipient));
    c.SetValue("FType", std::to_string(type));
    c.SetValue("FStatus", "1");
    return c;
}

class ContactWindow {
public:
    ContactWindow()
    {
        TOptionsList options;
        options.SetValue("Skin", "Office2007 Blue (internal)");
        form = std::make_unique<TfrmMain>(options, &sink, false);
    }
    ~ContactWindow()
    {
        form->Closing = true;
        form.reset();
    }

    // Hands the command over and waits for its outcome (at most timeoutMs).
    bool Run(const TOptionsList& command, int timeoutMs = 60000)
    {
        const size_t before = sink.outcomes.size();
        form->OnCommand(command);
        return QTest::qWaitFor([&] { return sink.outcomes.size() > before; }, timeoutMs);
    }
    const Outcome& Last() const { return sink.outcomes.back(); }

    RecordingSink sink;
    std::unique_ptr<TfrmMain> form;
};

} // namespace orlinda::test
