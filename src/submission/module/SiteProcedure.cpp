#include "submission/module/SiteProcedure.h"

#include "submission/module/ContactTexts.h"
#include "submission/module/FrmMain.h"

namespace orlinda {

bool TSiteProcedure::HasLoginForm()
{
    return form_.Ops().FindForm(form_.Page(signIn_.browser), signIn_.formName, signIn_.formAction).Found();
}

void TSiteProcedure::SignIn()
{
    auto& ops = form_.Ops();
    QWebEnginePage* page = form_.Page(signIn_.browser);
    const auto login = ops.FindForm(page, signIn_.formName, signIn_.formAction);
    if (!login.Found())
        return;
    // The password goes only into a form of the site's own pages that posts to the site.
    if (!signIn_.site.OwnsHost(login.documentHost) || !signIn_.site.OwnsHost(login.actionHost))
        return;
    const int name = ops.FindFormField(page, login.handle, signIn_.loginField);
    if (name < 0)
        return;
    ops.Highlight(page, name);
    ops.SetValue(page, name, form_.Login);
    const int password = ops.FindFormField(page, login.handle, signIn_.passwordField);
    if (password < 0)
        return;
    ops.Mark(page, password);
    ops.SetValue(page, password, form_.Password);
    if (!signIn_.rememberField.isEmpty()) {
        const int remember = ops.FindFormField(page, login.handle, signIn_.rememberField);
        if (remember < 0)
            return;
        ops.Mark(page, remember);
        ops.SetChecked(page, remember, true);
    }
    form_.PageBusy[signIn_.browser] = true;
    if (!ops.Submit(page, login.handle))
        form_.PageBusy[signIn_.browser] = false;
    form_.*signIn_.tried = true;
}

TSiteProcedure::TSignInResult TSiteProcedure::SignInIfAsked(int timeoutMs)
{
    using namespace contact_texts;
    if (!HasLoginForm())
        return TSignInResult::NotAsked;
    if (form_.*signIn_.tried) {
        form_.Fail(QString::fromUtf8(WrongLogin), true);
        return TSignInResult::Failed;
    }
    if (form_.Login.isEmpty() || form_.Password.isEmpty()) {
        form_.Fail(QString::fromUtf8(NoLogin), true);
        return TSignInResult::Failed;
    }
    SignIn();
    if (!form_.WaitForPage(signIn_.browser, timeoutMs))
        return TSignInResult::Failed;
    if (HasLoginForm()) {
        form_.Fail(QString::fromUtf8(WrongLogin), true);
        return TSignInResult::Failed;
    }
    return TSignInResult::SignedIn;
}

int TSiteProcedure::FillForm(QWebEnginePage* page, const QString& formName, const QString& formAction,
                             std::initializer_list<TFieldText> fields)
{
    const auto found = form_.Ops().FindForm(page, formName, formAction);
    if (!found.Found())
        return -1;
    for (const TFieldText& value : fields) {
        if (!WriteField(page, found.handle, value))
            return -1;
    }
    return found.handle;
}

bool TSiteProcedure::WriteField(QWebEnginePage* page, int form, const TFieldText& value)
{
    auto& ops = form_.Ops();
    const int element = ops.FindFormField(page, form, value.field);
    if (element < 0)
        return false;
    if (value.scroll)
        ops.ScrollIntoView(page, element);
    return ops.SetValue(page, element, value.text);
}

void TSiteProcedure::FailUnlessClosing(const char* text)
{
    if (!form_.Closing)
        form_.Fail(QString::fromUtf8(text), false);
}

} // namespace orlinda
