#pragma once
// Posts one greeting on Odnoklassniki through the site's own pages: a private message
// (type 3) or a post in the friend's personal forum (type 4). The friend is found by name
// in the account's list of friends; the composer opens as a new window in the third
// browser.
#include "submission/module/SiteProcedure.h"

namespace orlinda {

class TfrmMain;

class TOdnoklassnikiSubmit {
public:
    explicit TOdnoklassnikiSubmit(TfrmMain& form);

    // Runs the whole procedure; the outcome is reported through the form.
    void Run();

private:
    // Clicks a found element of the main browser and waits for the next page; false
    // when the procedure ends (the failure, if any, is reported).
    bool ClickAndWait(int element, int timeoutMs);
    bool SendComposer();

    TfrmMain& form_;
    TSiteProcedure steps_;
};

} // namespace orlinda
