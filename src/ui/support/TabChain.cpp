/*
 * Chains each control to the next one, so a list with fewer than two entries sets nothing.
 */
#include "ui/support/TabChain.h"

#include <QWidget>

namespace orlinda {

void SetTabChain(const std::vector<QWidget*>& order)
{
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace orlinda
