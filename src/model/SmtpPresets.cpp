#include "model/SmtpPresets.h"

#include "core/Scramble.h"
#include "model/SettingsKeys.h"

namespace orlinda {

void TSmtpPresets::Load(const std::string& fileName)
{
    sections_.Clear();
    try {
        sections_.LoadFromFile(fileName);
    } catch (...) {
        sections_.Clear();
    }
}

void TSmtpPresets::SetText(const std::string& text)
{
    sections_.SetText(text);
}

std::vector<std::string> TSmtpPresets::Names() const
{
    std::vector<std::string> names;
    for (int i = 0; i < sections_.Count(); ++i)
        names.push_back(sections_.Get(i)->FSectionName);
    return names;
}

const TOptionsList* TSmtpPresets::Find(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    return sections_.Find(name);
}

TSmtpFields TSmtpPresets::Apply(const std::string& name, TOptionsList& settings) const
{
    TSmtpFields f;
    f.host = settings.GetValue(SettingsKey::SMTPHost);
    f.port = settings.GetValue(SettingsKey::SMTPPort);
    f.user = settings.GetValue(SettingsKey::SMTPUser);
    f.password = PlainPassword(settings.GetValue(SettingsKey::SMTPPass));
    f.ssl = settings.GetBool(SettingsKey::SMTPSSL);
    const TOptionsList* preset = Find(name);
    if (!preset) {
        f.selected = Count();
        settings.SetValue(SettingsKey::SMTPProf, "");
        return f;
    }
    for (int i = 0; i < sections_.Count(); ++i)
        if (sections_.Get(i) == preset)
            f.selected = i;
    auto take = [preset](const char* key, std::string& value, bool& fixed) {
        if (preset->IndexOfName(key) < 0)
            return;
        value = preset->GetValue(key);
        fixed = true;
    };
    take(SettingsKey::SMTPHost, f.host, f.hostFixed);
    take(SettingsKey::SMTPPort, f.port, f.portFixed);
    take(SettingsKey::SMTPUser, f.user, f.userFixed);
    if (preset->IndexOfName(SettingsKey::SMTPPass) >= 0) {
        f.password = PlainPassword(preset->GetValue(SettingsKey::SMTPPass));
        f.passwordFixed = true;
    }
    if (preset->IndexOfName(SettingsKey::SMTPSSL) >= 0) {
        f.ssl = preset->GetBool(SettingsKey::SMTPSSL);
        f.sslFixed = true;
    }
    settings.SetValue(SettingsKey::SMTPProf, preset->FSectionName);
    StoreSmtpFields(settings, f);
    return f;
}

void StoreSmtpFields(TOptionsList& settings, const TSmtpFields& fields)
{
    settings.SetValue(SettingsKey::SMTPHost, fields.host);
    settings.SetValue(SettingsKey::SMTPPort, fields.port);
    settings.SetValue(SettingsKey::SMTPUser, fields.user);
    settings.SetValue(SettingsKey::SMTPPass, Scramble(fields.password, kPasswordKey));
    settings.SetBool(SettingsKey::SMTPSSL, fields.ssl);
}

bool IsSmtpSecurity(const std::string& value)
{
    for (const char* known : kSmtpSecurityValues)
        if (value == known)
            return true;
    return false;
}

std::string SmtpSecurityOf(const TOptionsList& settings)
{
    const std::string value = settings.GetValue(SettingsKey::SMTPSecurity);
    if (IsSmtpSecurity(value))
        return value;
    return settings.GetBool(SettingsKey::SMTPSSL) ? "ssl" : "auto";
}

} // namespace orlinda
