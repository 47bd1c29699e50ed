#pragma once
// What an e-mail address may hold: a mailbox as SMTP carries it in "MAIL FROM:<…>" and
// "RCPT TO:<…>" — a local part (dot-separated words, or a quoted string) and a domain of
// labels. Blanks, angle brackets, commas and control characters outside a quoted local
// part are refused: the rest of such a text would reach the server as ESMTP parameters.
// Letters beyond ASCII are allowed (internationalised addresses).
#include <string>

namespace orlinda {

bool IsValidMailbox(const std::string& address);

} // namespace orlinda
