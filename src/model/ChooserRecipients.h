#pragma once
// The greeting chooser's data without its window: which occasion a holiday binding stands
// for (holiday number, the greeting service's identifier, the year), the recipient rows
// with their "Status" (who cannot be greeted now and why), and turning the ticked rows
// with a text into greetings in the project's send queue.
#include "core/DateTime.h"

#include <cstdint>
#include <string>

namespace orlinda {

class TMultiOptions;
class TOptionsList;
class THolidayList;
class THoliminder;
class TProject;

// Values of a recipient row's "Status".
namespace RecipientStatus {
inline constexpr const char* Sent = "Sent";
inline constexpr const char* Sending = "Sending";
inline constexpr const char* NoEmail = "NoEmail";
inline constexpr const char* NoURLVkontakte = "NoURLVkontakte";
inline constexpr const char* NoURLOdnoklassniki = "NoURLOdnoklassniki";
} // namespace RecipientStatus

// Results of the chooser, as the main window reacts to them.
namespace ChooserResult {
inline constexpr int Failed = -1;
inline constexpr int Nothing = 0;           // cancelled, or nothing ticked
inline constexpr int Queued = 1;
inline constexpr int Cancelled = 2;
inline constexpr int OpenSettings = 3;
inline constexpr int QueuedSomeMissing = 4;
inline constexpr int NoTexts = 5;
inline constexpr int NobodyToGreet = 7;
inline constexpr int AllGreeted = 8;
inline constexpr int QueuedOpenMailSettings = 9;  // queued; the user asked for the mail settings
} // namespace ChooserResult

// The occasion a binding stands for.
struct TChooserOccasion {
    int32_t holidayID = -1;  // the binding's holiday number; -1 when it is not a number
    int32_t holidayUID = -1; // the greeting service's identifier of the holiday
    int32_t year = 0;        // the year of the binding's date
};

// holidayUID: "UID" of the holiday's options, else the binding's own reference, read as
// a number (the holiday number when it is not one).
TChooserOccasion ChooserOccasion(const THolidayList& holidays, const THoliminder& binding);


// Fills rows with one section per person the binding names (by identity number in
// decimal), sorted by name without regard to case, each person once; rows that can be
// greeted are ticked ("IsChecked"). Returns ChooserResult::Nothing when somebody can be
// greeted, NobodyToGreet when the binding names nobody, AllGreeted when every row has a
// "Status" or no name matched a person.
int BuildRecipientRows(TProject& project, const THoliminder& binding, const TChooserOccasion& occasion,
                       TMultiOptions& rows);

// The row's "Status", or empty when the person can be greeted now.
std::string RowStatus(TProject& project, const TOptionsList& row, int32_t identityCRC,
                      const TChooserOccasion& occasion);

// The row is ticked and its person can be greeted now: "Отправить" queues its text.
bool IsRowToSend(const TOptionsList& row);

// The channel of a row ("CongratType", 0 when missing or not a number).
int32_t RowCongratType(const TOptionsList& row);

// Queues a greeting for every ticked row without "Status" that has a text: Queued,
// QueuedSomeMissing, NoTexts or Nothing. subject is the e-mail subject of all of them.
int ConfirmGreetings(TProject& project, const THoliminder& binding, const TChooserOccasion& occasion,
                     const TMultiOptions& rows, const std::u16string& subject);

// A decimal integer (optional sign), or false.
bool ParseWhole(const std::string& text, int32_t& value);

} // namespace orlinda
