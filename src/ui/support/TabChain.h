#pragma once
// A window's keyboard order written once as the list of its controls, first to last.
#include <vector>

class QWidget;

namespace orlinda {

void SetTabChain(const std::vector<QWidget*>& order);

} // namespace orlinda
