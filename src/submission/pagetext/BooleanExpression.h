#pragma once
// Boolean conditions over terms: "a and not (b or "c d")".
//
// Tokens: white space (space, tab, CR, LF) separates; a double-quoted text up to the next
// double quote is a term; "(" and ")"; the lower-case words "and", "or" and "not"; any
// other run of characters up to white space, a quote or a parenthesis is a term.
// Grammar, left to right with equal precedence:
//   expression := factor { ("and" | "or") factor }
//   factor     := primary | "not" primary
//   primary    := term | "(" expression ")"
// Each term is evaluated through OnTerm. With ShortCircuit (the default) an operand whose
// operator is already decided (false before "and", true before "or") is skipped: its
// terms are not passed to OnTerm and count as false.
#include <functional>
#include <string>

namespace orlinda {

class TBooleanExpression {
public:
    enum ErrorCode {
        NoError = 0,
        ErrTermNotEvaluated = 1,  // no OnTerm, or OnTerm left handled false
        ErrUnexpectedToken = 2,   // also an empty expression
        ErrMissingOperator = 3,
        ErrMissingClose = 4,      // a "(" without its ")"
        ErrUnmatchedClose = 5,    // a ")" without its "("
        ErrOpenQuote = 6,         // a quote that is not closed
    };

    // term: the term's text (quotes removed); set handled to true and return its value.
    using TermHandler = std::function<bool(const std::string& term, bool& handled)>;

    // Evaluates the expression. On an error evaluation stops; the result is the value
    // computed up to that point (false when there was none).
    bool Evaluate(const std::string& expression);

    bool Result() const { return FResult; }
    int Error() const { return FErrorCode; }
    // 1-based position of the offending token in the expression; -1 when there is no error.
    int ErrorPosition() const { return FErrorPosition; }

    bool ShortCircuit = true;
    TermHandler OnTerm;

private:
    enum class Token { End, Term, Open, Close, And, Or, Not };

    void Next();
    bool ParseExpression(bool skip);
    bool ParseFactor(bool skip);
    bool ParsePrimary(bool skip);
    void Fail(int code, size_t position);
    bool Failed() const { return FErrorCode != NoError; }

    std::string FText;
    size_t FPos = 0;          // read position (0-based)
    Token FToken = Token::End;
    std::string FTokenText;
    size_t FTokenStart = 0;   // 0-based
    int FDepth = 0;
    int FErrorCode = NoError;
    int FErrorPosition = -1;
    bool FResult = false;
};

} // namespace orlinda
