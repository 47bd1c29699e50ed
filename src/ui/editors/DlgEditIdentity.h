#pragma once
// The person editor: name, sex, form of address, relationship, birthday and name day; wedding
// anniversary and spouse; the extra holidays on which the person is greeted (a filtered
// check list); the channel and address greetings go out through. It works on a copy of
// the record: Load fills the controls, the OK checks guard the name, Store writes back.
#include "core/DateTime.h"
#include "ui/support/DiscardGuard.h"
#include "core/OptionsList.h"

#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimeEdit;

namespace orlinda {

class TCheckListView;
class TDateField;
class THolidayList;
class TNameDayCalendar;
class TIdentity;
class TIdentityList;

class TdlgEditIdentity : public QDialog {
    Q_OBJECT
public:
    enum Page : int { PageGeneral = 0, PageWedding = 1, PageHolidays = 2, PageChannel = 3 };

    TdlgEditIdentity(const TIdentityList& people, const THolidayList& holidays, QWidget* parent = nullptr);

    // Fills the controls from the record (adding: the add mode's empty person, with the
    // record's key kept out of the spouse list and the duplicate check).
    void Load(const TIdentity& person, bool adding);
    // Writes the controls into the record.
    void Store(TIdentity& person) const;
    // The OK checks in their order: empty name, the rename question, a duplicate name.
    bool CheckAndAccept();
    // The controls say something else than the person loaded.
    bool Changed() const { return discard_.Changed(); }
    // Esc or closing the window: changes are not thrown away without asking.
    void reject() override;

    // Runs the editor on the record: 1 on OK (the record written), 0 on Cancel, -1 when the
    // dialog cannot be made.
    static int Execute(QWidget* parent, const TIdentityList& people, const THolidayList& holidays, TIdentity& person,
                       bool adding, const TNameDayCalendar* nameDays = nullptr, bool nameDaysForAll = false);

    // The name-day calendar and the setting "name days for everybody" the first page shows
    // the person's name day from; without a calendar the page says it is missing. Before Load.
    void SetNameDays(const TNameDayCalendar* calendar, bool forAll);
    // "Именины: 25 января (мц. Татианы)" as the first page shows it now.
    QString NameDayLine() const;

    QTabWidget* Tabs() const { return tabs_; }
    TCheckListView* HolidayList() const { return holidayList_; }
    // Runs the holiday filter again (sex, country, category, name).
    void ApplyHolidayFilter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* MakeGeneralPage();
    QWidget* MakeWeddingPage();
    QWidget* MakeHolidaysPage();
    QWidget* MakeChannelPage();
    bool Female() const;
    void SexChanged();
    void FillRelationships(int keepIndex);
    void FillSpouses(const std::string& keepKey);
    void ShowChannelPanel();
    void BirthYearUnknownToggled(bool unknown);
    void UpdateNameDay();
    void FillNameDayMenu();

    const TIdentityList& people_;
    const THolidayList& holidays_;
    std::string key_;
    std::u16string openedName_;
    bool adding_ = true;
    bool loading_ = false;
    // What the editor shows, for the discard guard.
    std::string ShownState() const;
    TDiscardGuard discard_{[this] { return ShownState(); }};
    bool firstShow_ = true;
    TOptionsList options_;
    std::string selection_;
    const TNameDayCalendar* nameDays_ = nullptr;
    bool nameDaysForAll_ = false;
    std::string nameDayChoice_; // IdentityOptions::NameDay: "", "off", "auto" or a day

    QLabel* icon_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* sex_ = nullptr;
    QComboBox* style_ = nullptr;
    QComboBox* target_ = nullptr;
    TDateField* birthday_ = nullptr;
    std::array<QCheckBox*, 4> notifyDays_{};
    QCheckBox* yearUnknown_ = nullptr;
    QLabel* nameDay_ = nullptr;
    QLabel* nameDayNote_ = nullptr;
    QPushButton* chooseNameDay_ = nullptr;
    QCheckBox* marriageCongrat_ = nullptr;
    TDateField* marriageDate_ = nullptr;
    QComboBox* spouse_ = nullptr;
    QComboBox* country_ = nullptr;
    QComboBox* category_ = nullptr;
    QLineEdit* nameFilter_ = nullptr;
    TCheckListView* holidayList_ = nullptr;
    QComboBox* channel_ = nullptr;
    QStackedWidget* channelPanels_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* vkontakte_ = nullptr;
    QLineEdit* odnoklassniki_ = nullptr;
    // "Поздравлять автоматически": the birthday's and the wedding anniversary's.
    struct TAutoRow {
        QCheckBox* on = nullptr;
        QTimeEdit* time = nullptr;
        QComboBox* zone = nullptr;
    };
    std::array<TAutoRow, 2> auto_{};
    QWidget* MakeAutoRow(QWidget* parent, const QString& caption, TAutoRow& row);

public:
    // The rows of the birthday (0) and the wedding anniversary (1), for tests.
    QCheckBox* AutoBox(int i) const { return auto_[static_cast<size_t>(i)].on; }
    QTimeEdit* AutoTime(int i) const { return auto_[static_cast<size_t>(i)].time; }
    QComboBox* AutoZone(int i) const { return auto_[static_cast<size_t>(i)].zone; }

private:
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace orlinda
