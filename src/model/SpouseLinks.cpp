#include "model/SpouseLinks.h"

#include "model/Identity.h"

namespace orlinda {

namespace {

// The person with that key loses its spouse link (unless it is unlessKey's own record).
void Unlink(TIdentityList& people, const std::string& key, const std::string& unlessKey)
{
    if (key.empty() || key == unlessKey)
        return;
    if (TIdentity* other = people.FindByName(key)) {
        if (!other->FSpouse.empty()) {
            other->FSpouse.clear();
            people.Notify(other, TNamedObjectEvent::Changed);
        }
    }
}

} // namespace

void LinkSpouseAfterAdd(TIdentityList& people, TIdentity& person)
{
    if (person.FSpouse.empty())
        return;
    TIdentity* spouse = people.FindByName(person.FSpouse);
    if (!spouse || spouse == &person)
        return;
    const std::string before = spouse->FSpouse;
    spouse->FSpouse = person.FName;
    people.Notify(spouse, TNamedObjectEvent::Changed);
    Unlink(people, before, person.FName);
}

void LinkSpouseAfterEdit(TIdentityList& people, TIdentity& person, const std::string& previousSpouse)
{
    if (previousSpouse != person.FSpouse)
        Unlink(people, previousSpouse, person.FName);
    if (person.FSpouse.empty())
        return;
    TIdentity* spouse = people.FindByName(person.FSpouse);
    if (!spouse || spouse == &person)
        return;
    if (spouse->FSpouse != person.FName) {
        Unlink(people, spouse->FSpouse, person.FName);
        spouse->FSpouse = person.FName;
        people.Notify(spouse, TNamedObjectEvent::Changed);
    }
}

} // namespace orlinda
