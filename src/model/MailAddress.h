#pragma once
// What an e-mail address may hold: a mailbox as SMTP carries it in "MAIL FROM:<…>" and
// "RCPT TO:<…>" — a local part (dot-separated words, or a quoted string) and a domain of
// labels. Blanks, angle brackets, commas and control characters outside a quoted local
// part are refused: the rest of such a text would reach the server as ESMTP parameters.
// Letters beyond ASCII are allowed (internationalised addresses).
#include <string>

namespace orlinda {

// requireDot: the domain needs two labels at least, as mail can be sent to ("anna@example"
// is refused); without it a one-label domain is taken too (an address book's
// "contact@invalid" is kept as it is, though nothing can be sent there).
bool IsValidMailbox(const std::string& address, bool requireDot = true);

} // namespace orlinda
