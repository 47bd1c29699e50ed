#include "submission/module/PageOperations.h"

#include "submission/module/LinkMatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace orlinda {

namespace {

constexpr int kAnswerTimeoutMs = 15000;

struct TAnswer {
    bool arrived = false;
    QVariant value;
};

} // namespace

TPageOperations::TPageOperations(std::function<bool()> closing) : closing_(std::move(closing))
{
    QFile file(QStringLiteral(":/contact/PageOperations.js"));
    if (file.open(QIODevice::ReadOnly))
        library_ = QString::fromUtf8(file.readAll());
}

bool TPageOperations::Run(QWebEnginePage* page, const QString& function, const QVariantList& arguments)
{
    bool ok = false;
    Call(page, function, arguments, ok);
    return ok;
}

QVariant TPageOperations::Call(QWebEnginePage* page, const QString& function, const QVariantList& arguments, bool& ok)
{
    ok = false;
    if (!page || library_.isEmpty() || closing_())
        return {};
    const QString args = QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(arguments)).toJson(QJsonDocument::Compact));
    const QString script = library_ + QStringLiteral(
        "\n;(function () { try { return { ok: true, value: window.__orlinda.%1.apply(null, %2) }; }"
        " catch (e) { return { ok: false }; } })();").arg(function, args);
    auto answer = std::make_shared<TAnswer>();
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& result) {
        answer->arrived = true;
        answer->value = result;
    });
    QElapsedTimer timer;
    timer.start();
    while (!answer->arrived) {
        if (closing_() || timer.elapsed() > kAnswerTimeoutMs)
            return {};
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!answer->arrived)
            QThread::msleep(5);
    }
    const QVariantMap map = answer->value.toMap();
    if (!map.value(QStringLiteral("ok")).toBool())
        return {};
    ok = true;
    return map.value(QStringLiteral("value"));
}

TPageOperations::TFoundForm TPageOperations::FindForm(QWebEnginePage* page, const QString& name,
                                                       const QString& actionFragment)
{
    TFoundForm form;
    bool ok = false;
    const QVariantMap map = Call(page, QStringLiteral("findForm"), {name, actionFragment}, ok).toMap();
    if (!ok)
        return form;
    form.handle = map.value(QStringLiteral("handle"), -1).toInt();
    form.documentHost = map.value(QStringLiteral("documentHost")).toString();
    form.actionHost = map.value(QStringLiteral("actionHost")).toString();
    return form;
}

int TPageOperations::FindFormField(QWebEnginePage* page, int form, const QString& name)
{
    if (form < 0)
        return -1;
    bool ok = false;
    const QVariant v = Call(page, QStringLiteral("findFormField"), {form, name}, ok);
    return ok ? v.toInt() : -1;
}

int TPageOperations::FindInputByName(QWebEnginePage* page, const QString& name)
{
    bool ok = false;
    const QVariant v = Call(page, QStringLiteral("findInputByName"), {name}, ok);
    return ok ? v.toInt() : -1;
}

int TPageOperations::FindLink(QWebEnginePage* page, const QString& kind, const QString& text, bool exact)
{
    bool ok = false;
    const QVariantList links = Call(page, QStringLiteral("links"), {kind}, ok).toList();
    if (!ok)
        return -1;
    const QString wanted = LowerLatin(text);
    for (const QVariant& item : links) {
        const QVariantMap link = item.toMap();
        const QString source = link.value(QStringLiteral("text")).toString();
        const bool match = exact ? LowerLatin(source) == wanted : LinkTextMatches(source, text);
        if (match)
            return link.value(QStringLiteral("handle"), -1).toInt();
    }
    return -1;
}

int TPageOperations::FindLinkByHref(QWebEnginePage* page, const QString& text)
{
    return FindLink(page, QStringLiteral("href"), text, false);
}

int TPageOperations::FindLinkByText(QWebEnginePage* page, const QString& text)
{
    return FindLink(page, QStringLiteral("text"), text, false);
}

int TPageOperations::FindLinkById(QWebEnginePage* page, const QString& id)
{
    return FindLink(page, QStringLiteral("id"), id, true);
}

bool TPageOperations::SetValue(QWebEnginePage* page, int element, const QString& value)
{
    return Run(page, QStringLiteral("setValue"), {element, value});
}

bool TPageOperations::SetChecked(QWebEnginePage* page, int element, bool checked)
{
    return Run(page, QStringLiteral("setChecked"), {element, checked});
}

bool TPageOperations::Click(QWebEnginePage* page, int element)
{
    return Run(page, QStringLiteral("click"), {element});
}

bool TPageOperations::Submit(QWebEnginePage* page, int element)
{
    return Run(page, QStringLiteral("submit"), {element});
}

bool TPageOperations::ScrollIntoView(QWebEnginePage* page, int element)
{
    return Run(page, QStringLiteral("scrollIntoView"), {element});
}

bool TPageOperations::Mark(QWebEnginePage* page, int element)
{
    return Run(page, QStringLiteral("mark"), {element});
}

void TPageOperations::Highlight(QWebEnginePage* page, int element)
{
    ScrollIntoView(page, element);
    Mark(page, element);
}

QString TPageOperations::ReadyState(QWebEnginePage* page)
{
    bool ok = false;
    const QVariant v = Call(page, QStringLiteral("readyState"), {}, ok);
    return ok ? v.toString() : QString();
}

} // namespace orlinda
