#pragma once
// The steps both sites' procedures take, written once: the sign-in form found and filled
// (the password goes only into a form of the site's own pages that posts to the site), the
// sign-in when a page asks for it with the failures it reports, a text written into a
// form's field, and the failure of a page that did not come as expected. Each site fills
// in its form's names.
#include "submission/module/SiteRoots.h"

#include <QString>

#include <initializer_list>
#include <utility>

class QWebEnginePage;

namespace orlinda {

class TfrmMain;

// A site's sign-in form as its procedure knows it.
struct TSiteSignIn {
    TSiteRoot site;
    int browser = 0;              // the window's browser the procedure signs in with
    QString formName, formAction; // the form is found by its name or a part of its action
    QString loginField, passwordField;
    QString rememberField;        // ticked when the site has one; empty: none
    bool TfrmMain::*tried;        // set once the configured account was tried in this run
};

class TSiteProcedure {
public:
    TSiteProcedure(TfrmMain& form, TSiteSignIn signIn) : form_(form), signIn_(std::move(signIn)) {}

    bool HasLoginForm();

    enum class TSignInResult { NotAsked, SignedIn, Failed };
    // When the page shows the sign-in form: signs in with the configured account and waits
    // for the next page. Failed (reported) when no account is configured, it was tried in
    // this run already or it is refused, or the page does not come.
    TSignInResult SignInIfAsked(int timeoutMs);

    struct TFieldText {
        QString field;
        QString text;
        bool scroll = true; // the field is scrolled into view first
    };
    // Finds a form by its name or a part of its action and writes the texts into its fields;
    // the form's handle, or -1 when the form or a field is missing or the page refuses.
    int FillForm(QWebEnginePage* page, const QString& formName, const QString& formAction,
                 std::initializer_list<TFieldText> fields);

    // Reports a failure that is not fatal to the channel, unless the window is closing.
    void FailUnlessClosing(const char* text);

private:
    void SignIn();
    bool WriteField(QWebEnginePage* page, int form, const TFieldText& value);

    TfrmMain& form_;
    TSiteSignIn signIn_;
};

} // namespace orlinda
