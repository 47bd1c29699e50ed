// orlinda-cli send-mail: one e-mail greeting through the program's e-mail sender.
#include "Cli.h"
#include "OneGreeting.h"

#include "core/Clock.h"
#include "core/OptionsList.h"
#include "core/Scramble.h"
#include "core/Unicode.h"
#include "greetings/SmtpThread.h"
#include "model/SettingsKeys.h"
#include "model/SmtpPresets.h"

#include <iostream>

namespace orlinda::cli {

namespace {

// Returns the usage text for send-mail; the status numbers it quotes are the GreetingSent and
// GreetingFailed values that StatusName names.
std::string Help()
{
    return "Usage: orlinda-cli send-mail --host H --port P [--security S] [--ssl] [--trust SHA256]\n"
           "                             [--user U] [--pass P] --from A --to B --subject S --text T\n\n"
           "Queues one e-mail greeting the way the greeting chooser does and lets Orlinda's\n"
           "e-mail sender deliver it through the mail server H:P. Prints the greeting's\n"
           "final status (2 sent, 3 failed) and, for a failure, the error text. The exit\n"
           "code is 0 when the greeting was sent and 1 otherwise.\n\n"
           "Options:\n"
           "  --host H        the mail server\n"
           "  --port P        its port (25, 465 with --ssl, 587, ...)\n"
           "  --security S    auto (STARTTLS when the server offers it; the default),\n"
           "                  starttls (required), ssl (TLS from the first byte), none (plain)\n"
           "  --ssl           the same as --security ssl\n"
           "  --trust SHA256  accept the server's certificate with this SHA-256 fingerprint\n"
           "                  although it does not verify (an office server's own)\n"
           "  --user U        log in as U (with --pass)\n"
           "  --pass P        the password\n"
           "  --from A        the sender's address\n"
           "  --to B          the recipient's address\n"
           "  --subject S     the subject (UTF-8)\n"
           "  --text T        the text (UTF-8; line breaks as typed)\n\n"
           "Certificates of TLS servers are checked against the system's trusted\n"
           "authorities and those in the file named by ORLINDA_CA_FILE; a refused one is\n"
           "named with its reason and fingerprint. The password never goes over a plain\n"
           "connection unless --security none is given.\n";
}

// GreetingFailed and GreetingFailedFatally both print "failed", and GreetingUnconfirmed has its
// own name; any other value prints "unknown".
const char* StatusName(int status)
{
    switch (status) {
    case GreetingWaiting: return "waiting";
    case GreetingSending: return "not finished";
    case GreetingSent: return "sent";
    case GreetingFailed: return "failed";
    case GreetingFailedFatally: return "failed";
    case GreetingUnconfirmed: return "not confirmed";
    default: return "unknown";
    }
}

int Run(Context& context)
{
    // All options take a value except --ssl, which is a flag.
    ParsedArgs parsed =
        ParseArgs(context.args, {"--host", "--port", "--user", "--pass", "--from", "--to", "--subject", "--text",
                                 "--security", "--trust"},
                  {"--ssl"});
    ExpectPositional(parsed, 0, "");
    // --user, --pass, --security and --trust are optional and are not checked here.
    for (const char* required : {"--host", "--port", "--from", "--to", "--subject", "--text"})
        if (!parsed.Has(required))
            throw UsageError(std::string("option ") + required + " is required");

    // The settings are built in memory from the arguments alone; no settings file is read or
    // written.
    TOptionsList settings;
    settings.SetValue(SettingsKey::SMTPHost, parsed.Get("--host"));
    settings.SetValue(SettingsKey::SMTPPort, parsed.Get("--port"));
    settings.SetValue(SettingsKey::SMTPUser, parsed.Get("--user"));
    // The password is stored scrambled with kPasswordKey, in the form the SMTPPass setting holds.
    settings.SetValue(SettingsKey::SMTPPass, Scramble(parsed.Get("--pass"), kPasswordKey));
    // --security overrides --ssl: "--ssl --security starttls" ends as starttls, with SMTPSSL
    // false.
    std::string security = parsed.Has("--ssl") ? "ssl" : "auto";
    if (parsed.Has("--security")) {
        security = parsed.Get("--security");
        if (!IsSmtpSecurity(security))
            throw UsageError("--security must be auto, starttls, ssl or none, not \"" + security + "\"");
    }
    // Both keys are written so that SMTPSSL is true exactly when SMTPSecurity is "ssl".
    settings.SetBool(SettingsKey::SMTPSSL, security == "ssl");
    settings.SetValue(SettingsKey::SMTPSecurity, security);
    settings.SetValue(SettingsKey::SMTPTrust, parsed.Get("--trust"));

    auto greeting = std::make_unique<TGreeting>();
    greeting->FName = "send-mail";
    greeting->FType = GreetingEmail;
    greeting->FStatus = GreetingWaiting;
    greeting->FSender = parsed.Get("--from");
    greeting->FRecipient = parsed.Get("--to");
    // The subject and text are converted from UTF-8 to UTF-16, while the sender and recipient
    // addresses are stored as given.
    greeting->FSubject = Utf8ToUtf16(parsed.Get("--subject"));
    greeting->FText = Utf8ToUtf16(parsed.Get("--text"));
    greeting->FDate = Now();

    TOneGreetingRun run;
    run.scratchPrefix = "orlinda-send-mail";
    // The factory creates only the mail worker, which is the only kind an e-mail greeting needs.
    run.workers = [] {
        TProjectWorkers workers;
        workers.mail = [] { return std::make_unique<TSMTPThread>(); };
        return workers;
    };
    run.statusName = &StatusName;
    // SendOneGreeting's result becomes the command's exit code.
    return SendOneGreeting(run, settings, std::move(greeting));
}

const CommandRegistrar registrar({"send-mail", "send one e-mail greeting through the e-mail sender", &Help, &Run});

} // namespace

} // namespace orlinda::cli
