#pragma once
// The wire protocol of the greeting and feedback services, server side: what Orlinda's
// greeting client and feedback sender post (a form of undecorated numbers, "-;|" lists
// and Base64 texts) and what they read back (option-list sections, texts scrambled with
// the client's key). Every input is checked here; anything else is a TBadRequest.
#include "store/Store.h"

#include <map>
#include <stdexcept>
#include <string>

namespace orlinda::service {

struct TBadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The fields of an application/x-www-form-urlencoded body, decoded ('+' and %XX).
std::map<std::string, std::string> ParseForm(const std::string& body);

// greetings.php: GetGreetings or SaveUsage. batch: texts an answer holds at most.
std::string AnswerGreetings(TServiceStore& store, const std::map<std::string, std::string>& form, int batch);
// contact.php: SendComment, stored; the answer the sender takes for delivered.
std::string AnswerContact(TServiceStore& store, const std::map<std::string, std::string>& form);

} // namespace orlinda::service
