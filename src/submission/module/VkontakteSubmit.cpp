#include "submission/module/VkontakteSubmit.h"

#include "submission/module/ContactTexts.h"
#include "submission/module/FrmMain.h"
#include "submission/module/SiteRoots.h"

#include <QWebEnginePage>

#include <cctype>
#include <climits>

namespace orlinda {

namespace {

constexpr int kBrowser = 0;

// The decimal number that makes up the whole text; 0 when it is not one.
int NumberOf(const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return 0;
    long long value = 0;
    size_t i = 0;
    if (text[0] == '-' || text[0] == '+')
        ++i;
    if (i == text.size())
        return 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return 0;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        value = -value;
    return value > INT_MAX || value < INT_MIN ? 0 : static_cast<int>(value);
}

std::string Lower(std::string text)
{
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

TVkontakteSubmit::TVkontakteSubmit(TfrmMain& form)
    : form_(form),
      steps_(form, {VkontakteSite(), kBrowser, QStringLiteral("login"), QString(), QStringLiteral("email"),
                    QStringLiteral("pass"), QString(), &TfrmMain::VkLoginTried})
{
}

int TVkontakteSubmit::FriendIdFromLink(const std::string& recipient, const TSiteRoot& site)
{
    const std::string link = Lower(recipient);
    int id = 0;
    if (size_t at = link.find("id="); at != std::string::npos) {
        const size_t begin = at + 3;
        const size_t end = link.find('&', begin);
        id = NumberOf(link.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    }
    if (id == 0) {
        const std::string marker = site.host.toStdString() + "/id";
        if (size_t at = link.find(marker); at != std::string::npos) {
            const size_t begin = at + marker.size();
            const size_t end = link.find('?', begin);
            id = NumberOf(link.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        }
    }
    return id;
}

bool TVkontakteSubmit::SendMessage()
{
    QWebEnginePage* page = form_.Page(kBrowser);
    const int post = steps_.FillForm(page, QStringLiteral("postMessage"), QString(),
                                     {{QStringLiteral("message"), form_.Text},
                                      {QStringLiteral("title"), form_.Subject, false}});
    if (post < 0)
        return false;
    form_.PageBusy[kBrowser] = true;
    if (!form_.Ops().Submit(page, post)) {
        form_.PageBusy[kBrowser] = false;
        return false;
    }
    return true;
}

bool TVkontakteSubmit::PostOnWall()
{
    auto& ops = form_.Ops();
    QWebEnginePage* page = form_.Page(kBrowser);
    const int opener = ops.FindLinkByHref(page, QStringLiteral("quickreply"));
    if (opener < 0)
        return false;
    ops.Highlight(page, opener);
    if (!ops.Click(page, opener))
        return false;
    if (!form_.PumpFor(1000))
        return false;
    if (steps_.FillForm(page, QStringLiteral("postMessage"), QStringLiteral("wall.php"),
                        {{QStringLiteral("message"), form_.Text}}) < 0)
        return false;
    const int send = ops.FindLinkById(page, QStringLiteral("postIt"));
    if (send < 0)
        return false;
    ops.Highlight(page, send);
    if (!ops.Click(page, send))
        return false;
    return form_.PumpFor(1000);
}

void TVkontakteSubmit::Run()
{
    using namespace contact_texts;
    const int timeout = PageTimeoutMs();
    const TSiteRoot site = VkontakteSite();
    form_.ShowSheet(0);

    friendId_ = FriendIdFromLink(form_.Recipient, site);
    if (friendId_ == 0) {
        form_.Fail(QString::fromUtf8(BadFriendLink), false);
        return;
    }
    targetUrl_ = form_.FType == 1 ? site.Address(QStringLiteral("/mail.php?act=write&to=%1").arg(friendId_))
                                  : site.Address(QStringLiteral("/id%1").arg(friendId_));

    if (!form_.VkLoginTried && !form_.Login.isEmpty() && !form_.Password.isEmpty()) {
        // The first greeting of a run signs out, so the configured account signs in afresh.
        form_.AllowLogoutOnce = true;
        form_.Navigate(kBrowser, site.Address(QStringLiteral("/login.php?op=logout")));
    } else {
        form_.Navigate(kBrowser, targetUrl_);
    }
    if (!form_.WaitForPage(kBrowser, timeout))
        return;

    const auto signIn = steps_.SignInIfAsked(timeout);
    if (signIn == TSiteProcedure::TSignInResult::Failed)
        return;
    if (signIn == TSiteProcedure::TSignInResult::SignedIn) {
        form_.Navigate(kBrowser, targetUrl_);
        if (!form_.WaitForPage(kBrowser, timeout))
            return;
    } else if (form_.Page(kBrowser)->url().toString().toLower().contains(QLatin1String("login.php?op=logout"))) {
        // Signed out without a login form on the page: go on to the target.
        form_.Navigate(kBrowser, targetUrl_);
        if (!form_.WaitForPage(kBrowser, timeout))
            return;
    }

    auto& ops = form_.Ops();
    QWebEnginePage* page = form_.Page(kBrowser);
    const bool pageOk = form_.FType == 1 ? ops.FindForm(page, QStringLiteral("postMessage"), QString()).Found()
                                         : ops.FindLinkByHref(page, QStringLiteral("quickreply")) >= 0;
    if (!pageOk) {
        steps_.FailUnlessClosing(PageNotLoaded);
        return;
    }
    const bool sent = form_.FType == 1 ? SendMessage() : PostOnWall();
    if (form_.Closing)
        return;
    if (sent)
        form_.Done();
    else
        form_.Fail(QString::fromUtf8(SendError), false);
}

} // namespace orlinda
