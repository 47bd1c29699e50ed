/*
 * Builds the callback that picks the text of an automatic greeting. On each call it turns the
 * item's occasion and day into a chooser occasion and fills a recipient from the person. It then
 * gathers the matching user texts and library texts and lets PickLocalText choose one against the
 * usage history for today. The holiday list and the history are captured by reference, so the
 * caller must keep them alive as long as the picker is used. The user texts move into shared
 * storage that every copy of the picker shares.
 */
#include "greetings/AutoTextPicker.h"

#include "core/Clock.h"
#include "core/Random.h"
#include "greetings/LibraryPick.h"
#include "model/BirthYear.h"
#include "model/ChooserRecipients.h"
#include "model/Holiday.h"
#include "model/Holiminder.h"
#include "model/Identity.h"

#include <cmath>

namespace orlinda {

TAutoSender::TextPicker LibraryTextPicker(std::shared_ptr<const TGreetingLibrary> library,
                                          std::vector<TLibraryGreeting> own, const THolidayList& holidays,
                                          const TUsageHistory& history)
{
    auto ownTexts = std::make_shared<const std::vector<TLibraryGreeting>>(std::move(own));
    return [library, ownTexts, &holidays, &history](const TIdentity& person, const TAutoGreetingItem& item,
                                                    int32_t& wish, std::string& text) {
        THoliminder binding;
        binding.FName = std::to_string(item.occasion);
        binding.FDate = static_cast<TDateTime>(item.day);
        const TChooserOccasion occasion = ChooserOccasion(holidays, binding);
        TTextRecipient r;
        r.holidayUID = occasion.holidayUID;
        // Sex is 2 for a woman and 1 otherwise; the recipient's style is the person's style plus
        // one.
        r.sex = person.IsFemale() ? 2 : 1;
        r.style = person.Style() + 1;
        r.target = person.Target();
        // Occasion 2 counts years of marriage on the greeting's day; any other occasion counts the
        // person's age on that day.
        r.age = item.occasion == 2 ? MarriageYearsOn(person, binding.FDate) : AgeOn(person, binding.FDate);
        r.crc = person.IdentityCRC();
        std::vector<const TLibraryGreeting*> texts;
        // User texts with holiday 0 go with any occasion; all user texts stand before the
        // library's in the list handed to the chooser.
        for (const TLibraryGreeting& g : *ownTexts)
            if (g.HolidayUID == r.holidayUID || g.HolidayUID == 0)
                texts.push_back(&g);
        if (library)
            for (const TLibraryGreeting* g : library->ForHoliday(r.holidayUID))
                texts.push_back(g);
        const TLibraryGreeting* picked = PickLocalText(texts, history, r, std::floor(Now()),
                                                       static_cast<uint32_t>(RandomInt(0x7FFFFFFF)));
        if (!picked)
            return false;
        wish = picked->WishID;
        text = picked->Text;
        return true;
    };
}

} // namespace orlinda
