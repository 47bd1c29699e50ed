#pragma once
// The page operations of the site procedures: find a form, a form field, an input or a
// link in a browser's live document (and its same-origin frames) and act on it. Each
// runs the scripts of PageOperations.js in the page and waits for the answer by pumping
// the event loop, so browser events keep arriving meanwhile.
#include <QString>
#include <QVariant>

#include <functional>

class QWebEnginePage;

namespace orlinda {

class TPageOperations {
public:
    // closing: true once the module shuts down; every wait then ends at once.
    explicit TPageOperations(std::function<bool()> closing);

    struct TFoundForm {
        int handle = -1;
        QString documentHost;  // host (and port) of the document that holds the form
        QString actionHost;    // host (and port) the form posts to
        bool Found() const { return handle >= 0; }
    };

    // Every search answers -1 (or an empty TFoundForm) when nothing was found or the page
    // could not be asked.
    TFoundForm FindForm(QWebEnginePage* page, const QString& name, const QString& actionFragment);
    int FindFormField(QWebEnginePage* page, int form, const QString& name);
    int FindInputByName(QWebEnginePage* page, const QString& name);
    int FindLinkByHref(QWebEnginePage* page, const QString& text);
    int FindLinkByText(QWebEnginePage* page, const QString& text);
    int FindLinkById(QWebEnginePage* page, const QString& id);

    // The actions: false when the element is gone or the page raised an error.
    bool SetValue(QWebEnginePage* page, int element, const QString& value);
    bool SetChecked(QWebEnginePage* page, int element, bool checked);
    bool Click(QWebEnginePage* page, int element);
    bool Submit(QWebEnginePage* page, int element);
    bool ScrollIntoView(QWebEnginePage* page, int element);
    bool Mark(QWebEnginePage* page, int element);
    // Scroll into view and mark; errors are ignored.
    void Highlight(QWebEnginePage* page, int element);

    // The top-level document's ready state, "" when it cannot be read.
    QString ReadyState(QWebEnginePage* page);

    // Runs one operation of the script with the given arguments; ok is false when the
    // page raised an error, did not answer within 15 s, or the module is closing.
    QVariant Call(QWebEnginePage* page, const QString& function, const QVariantList& arguments, bool& ok);
    // Runs a function whose answer is only whether it worked.
    bool Run(QWebEnginePage* page, const QString& function, const QVariantList& arguments);

private:
    int FindLink(QWebEnginePage* page, const QString& kind, const QString& text, bool exact);

    std::function<bool()> closing_;
    QString library_;
};

} // namespace orlinda
