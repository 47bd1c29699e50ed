#pragma once
// Posts one greeting on VKontakte through the site's own pages in the window's first
// browser: a private message (type 1) or a post on the friend's wall (type 2).
#include "submission/module/SiteProcedure.h"

#include <QString>

#include <string>

namespace orlinda {

class TfrmMain;

class TVkontakteSubmit {
public:
    explicit TVkontakteSubmit(TfrmMain& form);

    // Runs the whole procedure; the outcome is reported through the form.
    void Run();

    // The friend's numeric page id from the link the user entered: the number after
    // "id=" (up to "&"), else the number after the site's host and "/id" (up to "?");
    // 0 when neither gives one.
    static int FriendIdFromLink(const std::string& recipient, const TSiteRoot& site);

private:
    bool SendMessage();
    bool PostOnWall();

    TfrmMain& form_;
    TSiteProcedure steps_;
    int friendId_ = 0;
    QString targetUrl_;
};

} // namespace orlinda
