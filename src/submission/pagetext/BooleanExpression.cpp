#include "submission/pagetext/BooleanExpression.h"

namespace orlinda {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void TBooleanExpression::Fail(int code, size_t position)
{
    if (Failed())
        return;
    FErrorCode = code;
    FErrorPosition = static_cast<int>(position) + 1;
}

void TBooleanExpression::Next()
{
    FTokenText.clear();
    while (FPos < FText.size() && IsSpace(FText[FPos]))
        ++FPos;
    FTokenStart = FPos;
    if (FPos >= FText.size()) {
        FToken = Token::End;
        return;
    }
    const char c = FText[FPos];
    if (c == '(' || c == ')') {
        FToken = c == '(' ? Token::Open : Token::Close;
        ++FPos;
        return;
    }
    if (c == '"') {
        const size_t close = FText.find('"', FPos + 1);
        if (close == std::string::npos) {
            Fail(ErrOpenQuote, FPos);
            FToken = Token::End;
            FPos = FText.size();
            return;
        }
        FToken = Token::Term;
        FTokenText = FText.substr(FPos + 1, close - FPos - 1);
        FPos = close + 1;
        return;
    }
    const size_t start = FPos;
    while (FPos < FText.size() && !IsSpace(FText[FPos]) && FText[FPos] != '"' && FText[FPos] != '('
           && FText[FPos] != ')')
        ++FPos;
    FTokenText = FText.substr(start, FPos - start);
    if (FTokenText == "and")
        FToken = Token::And;
    else if (FTokenText == "or")
        FToken = Token::Or;
    else if (FTokenText == "not")
        FToken = Token::Not;
    else
        FToken = Token::Term;
}

bool TBooleanExpression::Evaluate(const std::string& expression)
{
    FText = expression;
    FPos = 0;
    FDepth = 0;
    FErrorCode = NoError;
    FErrorPosition = -1;
    FResult = false;
    Next();
    bool value = false;
    if (!Failed()) {
        value = ParseExpression(false);
        if (!Failed() && FToken == Token::Close)
            Fail(ErrUnmatchedClose, FTokenStart);
    }
    FResult = value;
    return FResult;
}

bool TBooleanExpression::ParseExpression(bool skip)
{
    bool value = ParseFactor(skip);
    if (Failed())
        return value;
    for (;;) {
        if (FToken == Token::And || FToken == Token::Or) {
            const bool isAnd = FToken == Token::And;
            Next();
            if (Failed())
                return value;
            const bool decided = isAnd ? !value : value;
            const bool skipOperand = skip || (ShortCircuit && decided);
            const bool operand = ParseFactor(skipOperand);
            if (Failed())
                return value;
            if (!skipOperand)
                value = isAnd ? (value && operand) : (value || operand);
        } else if (FToken == Token::End || FToken == Token::Close) {
            return value;
        } else {
            Fail(ErrMissingOperator, FTokenStart);
            return value;
        }
    }
}

bool TBooleanExpression::ParseFactor(bool skip)
{
    if (FToken == Token::Not) {
        Next();
        if (Failed())
            return false;
        const bool value = ParsePrimary(skip);
        if (Failed())
            return false;
        return skip ? false : !value;
    }
    return ParsePrimary(skip);
}

bool TBooleanExpression::ParsePrimary(bool skip)
{
    switch (FToken) {
    case Token::Term: {
        bool value = false;
        if (!skip) {
            bool handled = false;
            if (OnTerm)
                value = OnTerm(FTokenText, handled);
            if (!handled) {
                Fail(ErrTermNotEvaluated, FTokenStart);
                return false;
            }
        }
        Next();
        return value;
    }
    case Token::Open: {
        ++FDepth;
        Next();
        if (Failed())
            return false;
        const bool value = ParseExpression(skip);
        if (Failed())
            return value;
        if (FToken != Token::Close) {
            Fail(ErrMissingClose, FTokenStart);
            return value;
        }
        --FDepth;
        Next();
        return value;
    }
    case Token::Close:
        Fail(FDepth == 0 ? ErrUnmatchedClose : ErrUnexpectedToken, FTokenStart);
        return false;
    default:
        Fail(ErrUnexpectedToken, FTokenStart);
        return false;
    }
}

} // namespace orlinda
