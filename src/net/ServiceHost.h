#pragma once
// Where the greeting service (greetings.php) and the feedback service (contact.php) live.
// No address is built in: by default the program talks to no service at all and takes its
// greeting texts from its own library. The setting "ServiceURL" and, above it, the
// environment variable ORLINDA_SERVICE_URL name a service the user runs or trusts (an
// orlinda-service of their office, the tests' stand-ins on loopback).
#include <string>

namespace orlinda {

class TOptionsList;

inline constexpr char kServiceUrlVariable[] = "ORLINDA_SERVICE_URL";
inline constexpr char kServiceUrlSetting[] = "ServiceURL";

inline constexpr char kGreetingsScript[] = "greetings.php";
inline constexpr char kContactScript[] = "contact.php";
inline constexpr char kUpdateFolder[] = "update/";

// A folder's address the user configured: the environment variable when it is set, else
// the setting (settings may be null); trimmed and ending with "/", empty when neither
// names one.
std::string ConfiguredFolderUrl(const TOptionsList* settings, const char* variable, const char* setting);
// The folder of the scripts in force, ending with "/": the environment variable when it
// is set, else the setting (settings may be null); empty when neither names one.
std::string ServiceBaseUrl(const TOptionsList* settings);
// The address of a script in that folder; empty when the folder is.
std::string ServiceScriptUrl(const std::string& baseUrl, const std::string& script);

} // namespace orlinda
