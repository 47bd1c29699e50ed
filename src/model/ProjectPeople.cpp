// The project: adding many people in one step (an import).
#include "model/Project.h"

namespace orlinda {

bool TProject::AddIdentities(std::vector<std::unique_ptr<TIdentity>> people, const std::vector<TIdentity*>& changed)
{
    struct Batch {
        bool& flag;
        explicit Batch(bool& f) : flag(f) { flag = true; }
        ~Batch() { flag = false; }
    };
    {
        Batch batch(FAddingIdentities);
        for (auto& person : people) {
            // A subscriber that turns a person away hands it back; it is dropped.
            identities_->Add(std::move(person));
        }
        for (TIdentity* person : changed)
            if (person && identities_->IndexOf(person) >= 0)
                identities_->Notify(person, TNamedObjectEvent::Changed);
    }
    RebuildBindings();
    return SaveIdentities();
}

} // namespace orlinda
