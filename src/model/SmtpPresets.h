#pragma once
// The SMTP presets of the e-mail settings (smtp.dat: one section per preset, named after
// it, defining any of SMTPHost, SMTPPort, SMTPUser, SMTPPass (scrambled) and SMTPSSL) and
// how choosing one of them sets the mail server settings.
#include "core/MultiOptions.h"
#include "core/OptionsList.h"

#include <string>
#include <vector>

namespace orlinda {

// What the mail page shows after a preset is applied: each value, and whether the preset
// fixes it (its box and caption are then disabled).
struct TSmtpFields {
    std::string host, port, user, password;  // password in plain text
    bool ssl = false;
    bool hostFixed = false, portFixed = false, userFixed = false, passwordFixed = false, sslFixed = false;
    // The entry chosen in the list: a preset's index, or presets' count for the manual entry.
    int selected = 0;
    bool AnyFixed() const { return hostFixed || portFixed || userFixed || passwordFixed || sslFixed; }
};

class TSmtpPresets {
public:
    // Reads the file; a missing or unreadable file leaves no presets.
    void Load(const std::string& fileName);
    void SetText(const std::string& text);

    int Count() const { return sections_.Count(); }
    // The preset names in file order.
    std::vector<std::string> Names() const;
    // The preset of that name (exactly so), or null.
    const TOptionsList* Find(const std::string& name) const;

    // Applies the preset of that name to the settings: for each of host, port, user,
    // password and SSL, the preset's value when it defines the key, else the stored one;
    // then SMTPProf := the name and the five keys := the values shown (the password
    // scrambled). An empty or unknown name is the manual entry: SMTPProf := empty, nothing
    // fixed, the stored values shown. Does not save.
    TSmtpFields Apply(const std::string& name, TOptionsList& settings) const;

private:
    TMultiOptions sections_;
};

// Stores the mail server boxes as the mail page does when one of them changes: SMTPHost,
// SMTPPort, SMTPUser, SMTPPass (scrambled) and SMTPSSL.
void StoreSmtpFields(TOptionsList& settings, const TSmtpFields& fields);

// The protection of the mail connection, as "SMTPSecurity" holds it, in the order the mail
// page lists them: STARTTLS when offered, STARTTLS required, TLS from the first byte, none.
inline constexpr const char* kSmtpSecurityValues[] = {"auto", "starttls", "ssl", "none"};
bool IsSmtpSecurity(const std::string& value);
// The account's protection; an account from before the choice (or with a value not known)
// takes "ssl" when its SMTPSSL box is ticked, else "auto".
std::string SmtpSecurityOf(const TOptionsList& settings);

} // namespace orlinda
