#pragma once
// The wire protocol of the greeting and feedback services, server side: what Orlinda's
// greeting client and feedback sender post (a form of undecorated numbers, "-;|" lists
// and Base64 texts) and what they read back (option-list sections, texts scrambled with
// the client's key). Every input is checked here; anything else is a TBadRequest.
#include "store/Store.h"

#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <stdexcept>
#include <string>

namespace orlinda::service {

struct TBadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The fields of an application/x-www-form-urlencoded body, decoded ('+' and %XX).
std::map<std::string, std::string> ParseForm(const std::string& body);

// The texts' part of greeting answers, kept per query until the texts change: most
// requests ask for the first batches of a few occasions.
class TAnswerCache {
public:
    // The count and the text sections of the query, from the cache or the store.
    std::pair<int64_t, std::string> Get(TServiceStore& store, const TTextQuery& query);

private:
    std::mutex lock_;
    int64_t generation_ = -1;
    std::map<std::tuple<int32_t, int32_t, int32_t, int32_t, int, int>, std::pair<int64_t, std::string>> answers_;
};

// greetings.php: GetGreetings or SaveUsage. batch: texts an answer holds at most.
std::string AnswerGreetings(TServiceStore& store, TAnswerCache& cache, const std::map<std::string, std::string>& form,
                            int batch);
// contact.php: SendComment, stored; the answer the sender takes for delivered.
std::string AnswerContact(TServiceStore& store, const std::map<std::string, std::string>& form);

} // namespace orlinda::service
