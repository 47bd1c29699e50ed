#pragma once
// The base of the preference pages. There is no OK or Apply: each control writes its
// setting as soon as the user changes it, and the settings file is saved. Filling a page
// from the settings writes nothing.
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include <utility>

class QAbstractButton;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace orlinda {

// What the pages need from the rest of the program.
struct TPrefContext {
    // Hands the proxy settings to the network workers.
    std::function<void()> applyProxy;
    // Installed from a package, whose manager brings the updates; not set: told by the
    // program's folder (under /usr/).
    std::optional<bool> packaged;
};

class TPrefPage : public QWidget {
    Q_OBJECT
public:
    // pageId: the TPreferencePage number; the caption comes from the table of pages.
    TPrefPage(int pageId, const TPrefContext& context, QWidget* parent);
    int PageId() const { return pageId_; }

    // Sets the controls from the settings, writing nothing.
    void Fill();
    // The page refills itself each time it is shown.
    bool FillsOnShow() const { return fillOnShow_; }

protected:
    virtual void DoFill() = 0;
    void showEvent(QShowEvent* event) override;
    void SetFillOnShow(bool on) { fillOnShow_ = on; }
    // True while the page is being filled: the change handlers then do nothing.
    bool Filling() const { return filling_; }

    // Building blocks: a bold heading, a wrapped text, a captioned line edit in a grid.
    QLabel* AddHeading(const QString& caption);
    QLabel* AddText(const QString& caption);
    QLineEdit* AddField(QGridLayout* grid, int row, const QString& caption, const char* objectName, int maxLength,
                        bool password = false);
    // A server's four lines (address, port, login, password) in a grid of their own, named
    // "ed<server>Host", "…Port", "…User" and "…Pass"; captions in that order.
    struct TServerFields {
        QGridLayout* grid;
        QLineEdit* host;
        QLineEdit* port;
        QLineEdit* user;
        QLineEdit* password;
    };
    TServerFields AddServerFields(const char* server, const std::array<QString, 4>& captions);
    QCheckBox* AddCheck(const QString& caption, const char* objectName);
    // Two radio buttons of one choice, one under the other, the first chosen.
    std::pair<QRadioButton*, QRadioButton*> AddChoice(const QString& first, const char* firstName, const QString& second,
                                                      const char* secondName);
    // A check box that stores its state under a settings key as the user changes it.
    void StoreOnToggle(QAbstractButton* box, const char* settingsKey);
    // The note of the pages that keep passwords.
    static QString PrivacyNote();
    QVBoxLayout* Column() const { return column_; }

    TPrefContext context_;

private:
    int pageId_;
    QVBoxLayout* column_ = nullptr;
    bool filling_ = false;
    bool fillOnShow_ = false;
};

} // namespace orlinda
