#include "ui/support/ModalScope.h"

#include "model/Project.h"

namespace orlinda {

TModalScope::TModalScope(THints hints, TProject* project) : hints_(std::move(hints)), project_(project)
{
    if (hints_.hide)
        hints_.hide();
    if (project_)
        project_->SetDialogOpen(true);
}

TModalScope::~TModalScope()
{
    try {
        if (project_)
            project_->SetDialogOpen(false);
        if (hints_.suppress)
            hints_.suppress();
    } catch (...) {
    }
}

} // namespace orlinda
