#pragma once
// A condition over one text: each term of the expression is a wildcard mask (MatchMask)
// that the text is matched against.
#include "submission/pagetext/BooleanExpression.h"

#include <string>

namespace orlinda {

class TBooleanWrapper {
public:
    TBooleanWrapper();
    TBooleanWrapper(const TBooleanWrapper&) = delete;
    TBooleanWrapper& operator=(const TBooleanWrapper&) = delete;

    bool Evaluate(const std::string& text, const std::string& expression);

    // The expression evaluated last, with its error code and position.
    const TBooleanExpression& Expression() const { return FExpression; }

private:
    TBooleanExpression FExpression;
    std::string FText;
};

} // namespace orlinda
