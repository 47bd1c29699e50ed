#include "submission/pagetext/BooleanWrapper.h"

#include "core/MatchMask.h"

namespace orlinda {

TBooleanWrapper::TBooleanWrapper()
{
    FExpression.OnTerm = [this](const std::string& term, bool& handled) {
        handled = true;
        return MatchMask(FText, term);
    };
}

bool TBooleanWrapper::Evaluate(const std::string& text, const std::string& expression)
{
    FText = text;
    return FExpression.Evaluate(expression);
}

} // namespace orlinda
