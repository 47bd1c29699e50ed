#include "submission/module/OdnoklassnikiSubmit.h"

#include "core/Windows1251.h"
#include "submission/module/ContactTexts.h"
#include "submission/module/FrmMain.h"
#include "submission/module/SiteRoots.h"

#include <QElapsedTimer>

namespace orlinda {

namespace {

constexpr int kBrowser = 1;
constexpr int kComposer = 2;

} // namespace

TOdnoklassnikiSubmit::TOdnoklassnikiSubmit(TfrmMain& form)
    : form_(form),
      steps_(form, {OdnoklassnikiSite(), kBrowser, QString(), QStringLiteral("/st.cmd/login/"),
                    QStringLiteral("st.email"), QStringLiteral("st.password"), QStringLiteral("st.remember"),
                    &TfrmMain::OkLoginTried})
{
}

bool TOdnoklassnikiSubmit::ClickAndWait(int element, int timeoutMs)
{
    auto& ops = form_.Ops();
    QWebEnginePage* page = form_.Page(kBrowser);
    ops.Highlight(page, element);
    form_.PageBusy[kBrowser] = true;
    if (!ops.Click(page, element)) {
        form_.PageBusy[kBrowser] = false;
        steps_.FailUnlessClosing(contact_texts::PageNotLoaded);
        return false;
    }
    return form_.WaitForPage(kBrowser, timeoutMs);
}

bool TOdnoklassnikiSubmit::SendComposer()
{
    QWebEnginePage* page = form_.Page(kComposer);
    const int composer =
        steps_.FillForm(page, QStringLiteral("messageForm"), QString(), {{QStringLiteral("st.message"), form_.Text}});
    if (composer < 0 || !form_.PumpFor(1000))
        return false;
    return form_.Ops().Submit(page, composer);
}

void TOdnoklassnikiSubmit::Run()
{
    using namespace contact_texts;
    const int timeout = PageTimeoutMs();
    const TSiteRoot site = OdnoklassnikiSite();
    auto& ops = form_.Ops();
    form_.ShowSheet(1);

    if (!form_.CurrentAddress(kBrowser).toLower().contains(site.host)) {
        form_.PageBusy[kBrowser] = true;
        form_.TrackNavigation = true;
        form_.Navigate(kBrowser, site.root + QLatin1Char('/'));
        if (!form_.PumpFor(1000))
            return;
        if (!form_.WaitForPage(kBrowser, timeout))
            return;
    }

    if (steps_.SignInIfAsked(timeout) == TSiteProcedure::TSignInResult::Failed)
        return;

    const int friends = ops.FindLinkByHref(form_.Page(kBrowser), QStringLiteral("st.cmd=userFriend&tkn="));
    if (friends < 0) {
        steps_.FailUnlessClosing(PageNotLoaded);
        return;
    }
    if (!ClickAndWait(friends, timeout))
        return;

    const QString recipient = QString::fromStdU16String(Cp1251ToUtf16(form_.Recipient));
    const int person = ops.FindLinkByText(form_.Page(kBrowser), recipient);
    if (person < 0) {
        steps_.FailUnlessClosing(FriendNotFound);
        return;
    }
    if (!ClickAndWait(person, timeout))
        return;

    QWebEnginePage* page = form_.Page(kBrowser);
    int opener = -1;
    if (form_.FType == 3)
        opener = ops.FindLinkByHref(page, QStringLiteral("st.cmd=userMessageCreateP&st.friendId="));
    else if (form_.FType == 4)
        opener = ops.FindInputByName(page, QStringLiteral("button_add"));
    else {
        form_.Fail(QString::fromUtf8(UnknownMethod), false);
        return;
    }
    if (opener < 0) {
        steps_.FailUnlessClosing(NoComposer);
        return;
    }
    ops.Highlight(page, opener);
    form_.ShowSheet(2);
    QWebEnginePage* before = form_.Page(kComposer);
    if (!ops.Click(page, opener)) {
        steps_.FailUnlessClosing(PageNotLoaded);
        return;
    }

    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (!form_.PumpFor(500))
            return;
        if (timer.elapsed() > timeout) {
            form_.Fail(QString::fromUtf8(NoComposer), false);
            return;
        }
        QWebEnginePage* composer = form_.Page(kComposer);
        // Only the window the opener produced counts, not the composer left by an
        // earlier greeting.
        if (composer == before)
            continue;
        const QString state = ops.ReadyState(composer);
        if (state != QLatin1String("interactive") && state != QLatin1String("complete") && state != QLatin1String("max"))
            continue;
        const auto form = ops.FindForm(composer, QStringLiteral("messageForm"), QString());
        if (!form.Found() || ops.FindFormField(composer, form.handle, QStringLiteral("st.message")) < 0)
            continue;
        if (!form_.PumpFor(1000))
            return;
        const bool sent = SendComposer();
        if (form_.Closing)
            return;
        if (!sent) {
            form_.Fail(QString::fromUtf8(SendError), false);
            return;
        }
        if (form_.PumpFor(1000))
            form_.Done();
        return;
    }
}

} // namespace orlinda
