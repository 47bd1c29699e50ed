/*
 * Reads and writes the per-book sync state as JSON. The object "books" is keyed by CardDavBookKey,
 * and each book holds a token and a "cards" object keyed by HrefKey with href, etag and uid.
 * Loading falls back to an empty state on bad input instead of throwing. Saving rewrites the whole
 * file through WriteFileAtomic.
 */
#include "sync/CardDavState.h"

#include "core/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sys/stat.h>

namespace orlinda {

namespace {

// A file larger than 256 MiB is treated as damaged and not parsed.
constexpr long long kMaxStateFile = 256LL * 1024 * 1024;

} // namespace

std::string CardDavBookKey(const std::string& user, const std::string& bookUrl)
{
    return user + " " + bookUrl;
}

TCardDavState LoadCardDavState(const std::string& fileName)
{
    TCardDavState state;
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxStateFile)
        return state;
    std::ifstream in(fileName, std::ios::binary);
    // With exceptions off, malformed JSON yields a discarded value instead of throwing.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("books") || !j["books"].is_object())
        return state;
    try {
        // A missing token reads as empty, but a book without "cards", or a card missing any field
        // or of the wrong type, discards the whole file.
        for (const auto& [key, book] : j["books"].items()) {
            TCardDavBook b;
            b.syncToken = book.value("token", std::string());
            for (const auto& [hrefKey, card] : book.at("cards").items())
                b.cards[hrefKey] = TCardDavCard{card.at("href").get<std::string>(), card.at("etag").get<std::string>(),
                                                card.at("uid").get<std::string>()};
            state.books[key] = std::move(b);
        }
    } catch (const nlohmann::json::exception&) {
        return TCardDavState{};
    }
    return state;
}

void SaveCardDavState(const std::string& fileName, const TCardDavState& state)
{
    nlohmann::json books = nlohmann::json::object();
    for (const auto& [key, book] : state.books) {
        nlohmann::json cards = nlohmann::json::object();
        for (const auto& [hrefKey, card] : book.cards)
            cards[hrefKey] = {{"href", card.href}, {"etag", card.etag}, {"uid", card.uid}};
        books[key] = {{"token", book.syncToken}, {"cards", std::move(cards)}};
    }
    const nlohmann::json j = {{"version", 1}, {"books", std::move(books)}};
    // The replace handler turns invalid UTF-8 in any string into replacement characters instead of
    // throwing during dump.
    WriteFileAtomic(fileName, j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

} // namespace orlinda
