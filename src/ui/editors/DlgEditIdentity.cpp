/*
 * A modal dialog that edits one TIdentity on four tabbed pages: general details, wedding, holidays
 * to greet, and channel with automatic greetings. Execute builds it, passes in the name-day
 * calendar, then Load copies the person into the widgets; on acceptance Store writes the widgets
 * back into the same person. Store also fills scratch identities, so the name-day line and the
 * change fingerprint always reflect unsaved edits. Load keeps the person's option list in
 * options_, and Store edits a copy of it, so options the dialog never shows are kept. loading_ is
 * true while Load fills widgets, so the change handlers leave the selection and the name-day line
 * alone until the end.
 */
#include "ui/editors/DlgEditIdentity.h"

#include "model/AutoGreetingSettings.h"
#include "model/MailAddress.h"
#include "platform/ZoneTime.h"
#include "model/NotifyDays.h"

#include "core/TextUtils.h"
#include "model/BirthYear.h"
#include "model/Holiday.h"
#include "model/HolidayFilter.h"
#include "model/Identity.h"
#include "model/PersonChoices.h"
#include "model/PersonNameDay.h"
#include "model/TypedDate.h"
#include "ui/lists/ImageLists.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageIndex.h"
#include "ui/support/Captions.h"
#include "ui/support/Dates.h"
#include "ui/support/Text.h"
#include "ui/support/DialogButtons.h"
#include "ui/support/PageKeys.h"
#include "ui/support/FormRows.h"
#include "ui/support/TabChain.h"
#include "ui/widgets/CheckListView.h"
#include "ui/widgets/DateField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimeZone>
#include <QVBoxLayout>

namespace orlinda {

namespace {
namespace text {
const QString Caption = QStringLiteral("Информация о человеке");
const QString Intro = QStringLiteral("Этот диалог поможет Вам добавить в программу информацию о новом человеке или "
                                     "отредактировать уже имеющиеся данные");
const QString Ok = QStringLiteral("OK");
const QString Cancel = QStringLiteral("Отмена");
const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");
// "Общие данные"
const QString PageGeneral = QStringLiteral("Общие данные");
const QString Name = QStringLiteral("Имя:");
const QString NameHint = QStringLiteral("Под этим именем данный человек будет отображаться в списке Ваших знакомых");
const QString Additional = QStringLiteral("Дополнительные данные:");
const QString AdditionalHint = QStringLiteral(
    "Эти данные учитываются при подборе текстов поздравлений: пол, форма обращения (на \"ты\" или на \"вы\") и "
    "кем Вам приходится этот человек");
const QString Sex = QStringLiteral("Пол");
const QString Style = QStringLiteral("Обращение");
const QString Target = QStringLiteral("Кем приходится");
const QString Male = QStringLiteral("Мужской");
const QString Female = QStringLiteral("Женский");
const QString SexUnknown = QStringLiteral("Не указан");
const QString Informal = QStringLiteral("Ты");
const QString Formal = QStringLiteral("Вы");
const QString Birthday = QStringLiteral("День рождения:");
const QString BirthdayHint = QStringLiteral("Введите дату рождения (например, 15.03.1990) или выберите её в календаре "
                                            "(Alt+Вниз). Год желательно указывать правильный, "
                                            "так как возраст учитывается при подборе поздравлений");
const QString YearUnknown = QStringLiteral("Год неизвестен");
const QString NotifyDays = QStringLiteral("Напоминать о дне рождения и годовщине:");
const QString NameDay = QStringLiteral("Именины: %1");
const QString NameDayUnknown = QStringLiteral("Именины: имени «%1» нет в святцах");
const QString NameDayNoName = QStringLiteral("Именины: укажите имя");
const QString NameDayNoCalendar = QStringLiteral("Именины: святцы не найдены");
const QString ChooseNameDay = QStringLiteral("Выбрать день...");
const QString NameDayComputed = QStringLiteral("По имени и дню рождения (день Ангела)");
const QString NameDayOff = QStringLiteral("Не поздравлять с именинами");
const QString NameDayAsSettings = QStringLiteral("Как в настройках программы");
const QString NameDayItem = QStringLiteral("%1 (%2)");
const QString NoteAngelDay = QStringLiteral("Поздравлять в день Ангела: первые именины после дня рождения.");
const QString NoteFirstOfYear = QStringLiteral("Дата рождения не указана: поздравлять в первые именины года.");
const QString NoteChosen = QStringLiteral("Поздравлять в выбранный день.");
const QString NoteOff = QStringLiteral("С именинами не поздравлять.");
const QString NoteSettingOff = QStringLiteral(
    "С именинами не поздравлять: так указано в настройках. Чтобы поздравлять, выберите день.");

// "Свадьба"
const QString PageWedding = QStringLiteral("Свадьба");
const QString MarriageCongrat = QStringLiteral("Поздравлять с годовщиной свадьбы");
const QString MarriageCongratHint = QStringLiteral("Отметьте данный пункт, если этот человек женат (замужем) и Вы "
                                                   "хотите поздравлять его с годовщиной свадьбы");
const QString MarriageDate = QStringLiteral("Дата свадьбы:");
const QString MarriageDateHint = QStringLiteral(
    "Введите дату свадьбы или выберите её в календаре. Опять же, год желательно указывать правильный, так как он будет учитываться при "
    "подборе текста поздравления (серебряная свадьба, золотая и т.д.)");
const QString Spouse = QStringLiteral("Супруг (-а):");
const QString SpouseHint = QStringLiteral("Укажите супруга (супругу) данной особы. Тогда можно будет одним письмом "
                                          "поздравить обоих с их общим праздником");
// "Другие праздники"
const QString PageHolidays = QStringLiteral("Другие праздники");
const QString HolidaysHint = QStringLiteral(
    "Отметьте галочками праздники с которыми Вы хотите поздравлять данного человека. Для отображения в списке "
    "только интересующих Вас праздников можно воспользоваться фильтрами");
const QString CountryFilter = QStringLiteral("Фильтр по странам:");
const QString CategoryFilter = QStringLiteral("Фильтр по категориям:");
const QString NameFilter = QStringLiteral("Фильтр по названию праздника:");
const QString AllCountries = QStringLiteral("Все страны");
const QString AllCategories = QStringLiteral("Все категории");
const QString Holidays = QStringLiteral("Праздники:");
// "Как поздравлять"
const QString PageChannel = QStringLiteral("Как поздравлять");
const QString AutoBirthday = QStringLiteral("Поздравлять автоматически с днём рождения");
const QString AutoWedding = QStringLiteral("Поздравлять автоматически с годовщиной свадьбы");
const QString AutoTime = QStringLiteral("Время");
const QString AutoZone = QStringLiteral("Часовой пояс получателя");
const QString AutoText = QStringLiteral("Текст поздравления Орлинда подберёт из библиотеки и покажет накануне; "
                                        "его можно изменить в разделе «Запланированные поздравления».");
const QString Channel = QStringLiteral("Способ поздравления:");
const QString ChannelHint = QStringLiteral(
    "Выберите в выпадающем списке, как Вы хотите поздравлять этого человека. При необходимости, ниже укажите "
    "дополнительные параметры для данного способа поздравления");
const QString ChannelEmail = QStringLiteral("Отсылать письмо по E-mail");
const QString ChannelVkMessage = QStringLiteral("Отсылать сообщение Вконтакте");
const QString ChannelVkWall = QStringLiteral("Добавлять сообщение на стене Вконтакте");
const QString ChannelOkMessage = QStringLiteral("Отсылать сообщение в Одноклассниках");
const QString ChannelOkForum = QStringLiteral("Добавлять сообщение в личном форуме в Одноклассниках");
const QString Email = QStringLiteral("E-mail:");
const QString EmailHint = QStringLiteral("Укажите на какой адрес электронной почты отправлять поздравления");
const QString Vkontakte = QStringLiteral("Страница Вконтакте:");
const QString VkontakteHint = QStringLiteral("Зайдите на страницу этого человека Вконтакте и затем скопируйте в "
                                             "данное поле ссылку из адресной строки браузера");
const QString Odnoklassniki = QStringLiteral("Имя в Одноклассниках:");
const QString OdnoklassnikiHint = QStringLiteral("Введите в данное поле имя человека в том же виде, как оно "
                                                 "выглядит в списке ваших друзей в Одноклассниках");
const QString Privacy = QStringLiteral("* Программа никогда НЕ будет отсылать эти данные, равно как и любые другие "
                                       "личные данные, кому бы то ни было, включая разработчиков");
// The OK checks.
const QString NoName = QStringLiteral("Пожалуйста, укажите имя человека");
const QString Renamed = QStringLiteral(
    "Вы изменили имя человека. Список отправленных поздравлений привязан к имени, \r\nсоответственно, при его "
    "изменении, список будет утерян и программа снова будет \r\nпредлагать уже использованные тексты "
    "поздравлений.\r\n\r\nПродолжить?");
const QString Duplicate = QStringLiteral("Человек с таким именем уже есть в списке. Пожалуйста, введите другое имя.");
// %1 is filled with the date field's Problem() text in CheckAndAccept; BadMarriageDate works the
// same way.
const QString BadBirthday = QStringLiteral("Дата рождения указана неверно.\n%1.");
const QString BadMarriageDate = QStringLiteral("Дата свадьбы указана неверно.\n%1.");
const QString NoMarriageDate = QStringLiteral(
    "Укажите дату свадьбы или снимите флажок «Поздравлять с годовщиной свадьбы».");
const QString BadEmail = QStringLiteral(
    "Адрес E-mail указан неверно. Он должен выглядеть так: имя@пример.ru — без пробелов, угловых скобок и запятых.");
} // namespace text

// A word-wrapped hint label in the placeholder colour, placed under the control it explains.
QLabel* Note(const QString& s, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

TDateField* DateBox(QWidget* parent, const QString& objectName, const QDate& popupStart)
{
    auto* d = new TDateField(parent);
    d->setObjectName(objectName);
    // The inner line edit gets the box's name plus "Text": "dtBirthday" gives "dtBirthdayText".
    d->Edit()->setObjectName(objectName + QStringLiteral("Text"));
    d->SetPopupStart(popupStart);
    return d;
}

void SetDate(TDateField* box, TDateTime date)
{
    // 0 stands for no date: it clears the box, and DateOf turns an invalid box date back into 0,
    // so "none" survives a load and store.
    box->setDate(date == 0 ? QDate() : ToQDate(date));
}

TDateTime DateOf(const TDateField* box)
{
    return box->date().isValid() ? FromQDate(box->date()) : 0;
}

// What the editor shows of a person, to tell whether the user changed anything. The
// date boxes' own text counts too: a date half typed is a change.
std::string Fingerprint(const TIdentity& p)
{
    // Covers name, sex, both dates, the wedding flag, spouse, holidays, e-mail and the whole
    // option text, so a change on any page alters the string.
    const std::string name = QString::fromStdU16String(p.FDisplayName).toStdString();
    return name + '|' + p.FSex.str() + '|' + std::to_string(p.FBirthday) + '|' + std::to_string(p.FMarriageCongrat) + '|' +
           std::to_string(p.FMarriageDate) + '|' + p.FSpouse.str() + '|' + p.FHolidays.str() + '|' + p.FEmail.str() + '|' + p.FOptions.str();
}

void SelectByData(QComboBox* box, const QVariant& data)
{
    const int i = box->findData(data);
    // Data not found falls back to item 0, which for the spouse box is the blank "no spouse"
    // entry.
    box->setCurrentIndex(i < 0 ? 0 : i);
}

} // namespace

TdlgEditIdentity::TdlgEditIdentity(const TIdentityList& people, const THolidayList& holidays, QWidget* parent)
    : QDialog(parent), people_(people), holidays_(holidays)
{
    setObjectName(QStringLiteral("dlgEditIdentity"));
    setWindowTitle(text::Caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const TIntroRow top = MakeIntroRow(text::Intro, this);
    icon_ = top.icon;

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pcPages"));
    tabs_->addTab(MakeGeneralPage(), text::PageGeneral);
    tabs_->addTab(MakeWeddingPage(), text::PageWedding);
    tabs_->addTab(MakeHolidaysPage(), text::PageHolidays);
    tabs_->addTab(MakeChannelPage(), text::PageChannel);
    // Leaving a page hides any hint the holiday list shows, so it does not stay up over another
    // page.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { holidayList_->HideHint(); });
    KeepCtrlTabForPages(tabs_);

    const TDialogButtonRow buttons = MakeDialogButtonRow(this, text::Ok, QStringLiteral("btnOK"), text::Cancel,
                                                         [this] { CheckAndAccept(); }, false);
    ok_ = buttons.accept;
    cancel_ = buttons.cancel;
    // Without autoDefault, focusing Cancel does not make it the button that Enter presses.
    cancel_->setAutoDefault(false);
    // "Отмена" is the user's word already; Esc and the close button ask about changes.
    discard_.CancelWith(cancel_, this);
    ClickOnCtrlEnter(this, ok_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top.layout);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons.layout);
    // As tall as the fullest page needs at this width (and at any font size or scale):
    // nothing is clipped.
    const int width = std::max(520, fontMetrics().averageCharWidth() * 80);
    int height = 440;
    // Each page is made current and the layout activated, so totalHeightForWidth measures that
    // page's content; the tallest page, but never less than 440, sets the fixed height.
    for (int i = 0; i < tabs_->count(); ++i) {
        tabs_->setCurrentIndex(i);
        layout->activate();
        height = std::max(height, layout->totalHeightForWidth(width));
    }
    // The measuring loop leaves the last page current, so the first page is restored before the
    // size is fixed.
    tabs_->setCurrentIndex(0);
    setFixedSize(width, height);

    // Tab order: the page's controls in layout order, then the buttons.
    SetTabChain({name_,          sex_,           style_,         target_,          birthday_,
                 yearUnknown_,   chooseNameDay_, notifyDays_[0], notifyDays_[1], notifyDays_[2],   notifyDays_[3],
                 marriageCongrat_, marriageDate_, spouse_,       country_,         category_,
                 nameFilter_,    holidayList_,   channel_,       email_,           vkontakte_,
                 odnoklassniki_, ok_,            cancel_});
}

QWidget* TdlgEditIdentity::MakeGeneralPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    name_ = new QLineEdit(page);
    name_->setObjectName(QStringLiteral("edtName"));
    l->addWidget(CaptionFor(text::Name, name_, page));
    l->addWidget(name_);
    l->addWidget(Note(text::NameHint, page));

    sex_ = new QComboBox(page);
    sex_->setObjectName(QStringLiteral("cbSex"));
    // Item order is part of the data: index 0 male, 1 female, 2 unknown; Female(), Load and Store
    // all rely on these indexes.
    sex_->addItem(TImageLists::Instance().Main.Icon(img::Male), text::Male);
    sex_->addItem(TImageLists::Instance().Main.Icon(img::Female), text::Female);
    // A person from an address book whose sex nothing told: greeting texts for either sex.
    sex_->addItem(text::SexUnknown);
    style_ = new QComboBox(page);
    style_->setObjectName(QStringLiteral("cbStyle"));
    style_->addItems({text::Informal, text::Formal});
    target_ = new QComboBox(page);
    target_->setObjectName(QStringLiteral("cbTarget"));
    auto* extra = new QLabel(text::Additional, page);
    l->addWidget(extra);
    // Each box under a caption of its own: a screen reader names a box by the label that
    // stands for it.
    auto* row = new QGridLayout;
    int column = 0;
    // Each pair puts its caption in row 0 and its box in row 1 of the same column, and the columns
    // stretch equally.
    for (auto [box, caption] : {std::pair{sex_, text::Sex}, std::pair{style_, text::Style},
                                std::pair{target_, text::Target}}) {
        auto* label = new QLabel(caption + QLatin1Char(':'), page);
        label->setForegroundRole(QPalette::PlaceholderText);
        NameBy(label, box);
        row->addWidget(label, 0, column);
        row->addWidget(box, 1, column);
        row->setColumnStretch(column, 1);
        ++column;
    }
    l->addLayout(row);
    l->addWidget(Note(text::AdditionalHint, page));
    // A sex change refills relationships and spouse candidates, refilters the holidays and
    // recomputes the name day.
    connect(sex_, &QComboBox::currentIndexChanged, this, [this] { SexChanged(); });

    birthday_ = DateBox(page, QStringLiteral("dtBirthday"), QDate::currentDate().addYears(-30));
    yearUnknown_ = new QCheckBox(text::YearUnknown, page);
    yearUnknown_->setObjectName(QStringLiteral("chkBirthYearUnknown"));
    connect(yearUnknown_, &QCheckBox::toggled, this, [this](bool on) { BirthYearUnknownToggled(on); });
    l->addWidget(CaptionFor(text::Birthday, birthday_, page));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(birthday_);
    dateRow->addWidget(yearUnknown_);
    dateRow->addStretch(1);
    l->addLayout(dateRow);
    l->addWidget(birthday_->MakeReasonLabel(page));
    // Two slots hang on dateChanged: this one, and the name-day update below. A year other than 0
    // in a valid typed date means the user typed a full date.
    connect(birthday_, &TDateField::dateChanged, this, [this] {
        // A full date typed while "Год неизвестен" is ticked ends the flag.
        const TTypedDate d = birthday_->Typed();
        // During Load the flag comes from the stored data and must not be cleared by the date
        // being filled in.
        if (!loading_ && yearUnknown_->isChecked() && d.Ok() && d.year != 0)
            yearUnknown_->setChecked(false);
    });
    l->addWidget(Note(text::BirthdayHint, page));

    // The name day: computed from the first name, a day chosen among the name's, or none.
    nameDay_ = new QLabel(page);
    nameDay_->setObjectName(QStringLiteral("lblNameDay"));
    nameDay_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chooseNameDay_ = new QPushButton(text::ChooseNameDay, page);
    chooseNameDay_->setObjectName(QStringLiteral("btnChooseNameDay"));
    chooseNameDay_->setAutoDefault(false);
    chooseNameDay_->setMenu(new QMenu(chooseNameDay_));
    // The menu is rebuilt each time it opens, so it follows the name and sex as they are at that
    // moment.
    connect(chooseNameDay_->menu(), &QMenu::aboutToShow, this, [this] { FillNameDayMenu(); });
    auto* nameDayRow = new QHBoxLayout;
    nameDayRow->addWidget(nameDay_, 1);
    nameDayRow->addWidget(chooseNameDay_);
    l->addLayout(nameDayRow);
    nameDayNote_ = Note(QString(), page);
    nameDayNote_->setObjectName(QStringLiteral("lblNameDayNote"));
    l->addWidget(nameDayNote_);
    // Typing a name or a birthday recomputes the name-day line while the user edits.
    connect(name_, &QLineEdit::textChanged, this, [this] { UpdateNameDay(); });
    connect(birthday_, &TDateField::dateChanged, this, [this] { UpdateNameDay(); });

    // How many days before the occasions their notices come (several may be ticked).
    auto* notifyCaption = new QLabel(text::NotifyDays, page);
    l->addWidget(notifyCaption);
    auto* notifyRow = new QHBoxLayout;
    for (size_t i = 0; i < notifyDays_.size(); ++i) {
        const QString caption = QString::fromUtf16(kNotifyDayCaptions[i]);
        auto* box = new QCheckBox(caption, page);
        // Box i stands for kNotifyDayChoices[i], and its object name is "chkNotify" followed by
        // that choice's value.
        box->setObjectName(QStringLiteral("chkNotify%1").arg(kNotifyDayChoices[i]));
        box->setAccessibleName(caption);
        box->setAccessibleDescription(text::NotifyDays);
        notifyRow->addWidget(box);
        notifyDays_[i] = box;
    }
    // The caption's buddy is the first box, so its shortcut and accessible link lead into the row.
    notifyCaption->setBuddy(notifyDays_[0]);
    notifyRow->addStretch(1);
    l->addLayout(notifyRow);
    l->addStretch(1);
    return page;
}

QWidget* TdlgEditIdentity::MakeWeddingPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    marriageCongrat_ = new QCheckBox(text::MarriageCongrat, page);
    marriageCongrat_->setObjectName(QStringLiteral("chkMarriageCongrat"));
    l->addWidget(marriageCongrat_);
    l->addWidget(Note(text::MarriageCongratHint, page));
    marriageDate_ = DateBox(page, QStringLiteral("dtMarriage"), QDate::currentDate());
    l->addWidget(CaptionFor(text::MarriageDate, marriageDate_, page));
    l->addWidget(marriageDate_, 0, Qt::AlignLeft);
    l->addWidget(marriageDate_->MakeReasonLabel(page));
    l->addWidget(Note(text::MarriageDateHint, page));
    spouse_ = new QComboBox(page);
    spouse_->setObjectName(QStringLiteral("cbSpouse"));
    l->addWidget(CaptionFor(text::Spouse, spouse_, page));
    l->addWidget(spouse_);
    l->addWidget(Note(text::SpouseHint, page));
    l->addStretch(1);
    return page;
}

QWidget* TdlgEditIdentity::MakeHolidaysPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    l->addWidget(Note(text::HolidaysHint, page));
    auto* grid = new QGridLayout;
    country_ = new QComboBox(page);
    country_->setObjectName(QStringLiteral("cbCountry"));
    category_ = new QComboBox(page);
    category_->setObjectName(QStringLiteral("cbCategory"));
    nameFilter_ = new QLineEdit(page);
    nameFilter_->setObjectName(QStringLiteral("edtFilter"));
    grid->addWidget(CaptionFor(text::CountryFilter, country_, page), 0, 0);
    grid->addWidget(country_, 1, 0);
    grid->addWidget(CaptionFor(text::CategoryFilter, category_, page), 0, 1);
    grid->addWidget(category_, 1, 1);
    l->addLayout(grid);
    l->addWidget(CaptionFor(text::NameFilter, nameFilter_, page));
    l->addWidget(nameFilter_);
    holidayList_ = new TCheckListView(page);
    holidayList_->setObjectName(QStringLiteral("vtHolidays"));
    holidayList_->SetLayoutSwapSearch(true);
    l->addWidget(CaptionFor(text::Holidays, holidayList_, page));
    l->addWidget(holidayList_, 1);

    // The filter entries from every holiday; the rows from the ones offered to people.
    country_->addItem(text::AllCountries);
    for (const std::string& code : CountryCodes(holidays_))
        country_->addItem(Q(CountryShown(code)));
    category_->addItem(text::AllCategories);
    for (const std::string& code : CategoryCodes(holidays_))
        category_->addItem(Q(CategoryShown(code)));
    for (int i = 0; i < holidays_.Count(); ++i) {
        const THoliday* h = holidays_.Get(i);
        if (h && !h->IsHidden())
            holidayList_->AddRow(Q(h->FTitle), h->FID, false);
    }
    holidayList_->ApplySkinColours();
    connect(country_, &QComboBox::currentIndexChanged, this, [this] { ApplyHolidayFilter(); });
    connect(category_, &QComboBox::currentIndexChanged, this, [this] { ApplyHolidayFilter(); });
    connect(nameFilter_, &QLineEdit::textChanged, this, [this] { ApplyHolidayFilter(); });
    connect(holidayList_, &TCheckListView::checkChanged, this, [this](int row, bool checked) {
        // User ticks update selection_ by holiday ID. During Load the ticks come from selection_
        // itself, so they are ignored.
        if (!loading_)
            selection_ = SelectionWith(selection_, static_cast<int32_t>(holidayList_->RowData(row)), checked);
    });
    return page;
}

QWidget* TdlgEditIdentity::MakeChannelPage()
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    channel_ = new QComboBox(page);
    channel_->setObjectName(QStringLiteral("cbCongratType"));
    channel_->setIconSize(QSize(24, 24));
    TImageList& main = TImageLists::Instance().Main;
    // Item order is the stored CongratType 0..4, because Load and Store use the box index directly
    // as that value.
    channel_->addItem(main.Icon(img::Email), text::ChannelEmail);
    channel_->addItem(main.Icon(img::VkMessage), text::ChannelVkMessage);
    channel_->addItem(main.Icon(img::VkWall), text::ChannelVkWall);
    channel_->addItem(main.Icon(img::OkMessage), text::ChannelOkMessage);
    channel_->addItem(main.Icon(img::OkForum), text::ChannelOkForum);
    l->addWidget(CaptionFor(text::Channel, channel_, page));
    l->addWidget(channel_);
    l->addWidget(Note(text::ChannelHint, page));

    channelPanels_ = new QStackedWidget(page);
    channelPanels_->setObjectName(QStringLiteral("pcChannel"));
    // Each call appends a page to channelPanels_: 0 for the e-mail field, 1 for vkontakte_, 2 for
    // odnoklassniki_; ShowChannelPanel maps channel indexes onto these pages.
    auto panel = [this](const QString& caption, const QString& hint, const QString& objectName) {
        auto* w = new QWidget(channelPanels_);
        auto* pl = new QVBoxLayout(w);
        pl->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(w);
        edit->setObjectName(objectName);
        pl->addWidget(CaptionFor(caption, edit, w));
        pl->addWidget(edit);
        pl->addWidget(Note(hint, w));
        pl->addStretch(1);
        channelPanels_->addWidget(w);
        return edit;
    };
    email_ = panel(text::Email, text::EmailHint, QStringLiteral("edtEmail"));
    vkontakte_ = panel(text::Vkontakte, text::VkontakteHint, QStringLiteral("edtVkontakte"));
    odnoklassniki_ = panel(text::Odnoklassniki, text::OdnoklassnikiHint, QStringLiteral("edtOdnoklassniki"));
    l->addWidget(channelPanels_);
    // auto_[0] is the birthday row and auto_[1] the wedding row; Load and Store pass i + 1 to the
    // setting calls, so they use occasions 1 and 2.
    l->addWidget(MakeAutoRow(page, text::AutoBirthday, auto_[0]));
    l->addWidget(MakeAutoRow(page, text::AutoWedding, auto_[1]));
    l->addWidget(Note(text::AutoText, page));
    l->addStretch(1);
    l->addWidget(Note(text::Privacy, page));
    connect(channel_, &QComboBox::currentIndexChanged, this, [this] { ShowChannelPanel(); });
    return page;
}

QWidget* TdlgEditIdentity::MakeAutoRow(QWidget* parent, const QString& caption, TAutoRow& row)
{
    auto* w = new QWidget(parent);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    row.on = new QCheckBox(caption, w);
    row.on->setAccessibleName(caption);
    row.time = new QTimeEdit(w);
    row.time->setDisplayFormat(QStringLiteral("HH:mm"));
    row.time->setAccessibleName(text::AutoTime);
    row.zone = new QComboBox(w);
    row.zone->setAccessibleName(text::AutoZone);
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        if (IsZoneName(id.toStdString()))
            row.zone->addItem(QString::fromLatin1(id));
    grid->addWidget(row.on, 0, 0, 1, 4);
    grid->addWidget(CaptionFor(text::AutoTime, row.time, w), 1, 0);
    grid->addWidget(row.time, 1, 1);
    grid->addWidget(CaptionFor(text::AutoZone, row.zone, w), 1, 2);
    grid->addWidget(row.zone, 1, 3);
    grid->setColumnStretch(3, 1);
    // The lambda copies the row's three pointers, so it still works after this function returns.
    // It runs once at once so the time and zone start disabled under an unticked box.
    auto enable = [row] {
        row.time->setEnabled(row.on->isChecked());
        row.zone->setEnabled(row.on->isChecked());
    };
    connect(row.on, &QCheckBox::toggled, this, enable);
    enable();
    return w;
}

bool TdlgEditIdentity::Female() const
{
    // Only index 1 counts as female; "unknown" (index 2) is treated like male for filtering and
    // candidates.
    return sex_->currentIndex() == 1;
}

void TdlgEditIdentity::FillRelationships(int keepIndex)
{
    const QSignalBlocker block(target_);
    target_->clear();
    for (const std::u16string& t : RelationshipTexts(Female()))
        target_->addItem(Q(t));
    // A keepIndex that is out of range, such as -1 from an empty box, falls back to the first
    // relationship.
    target_->setCurrentIndex(keepIndex >= 0 && keepIndex < RelationshipCount ? keepIndex : 0);
}

void TdlgEditIdentity::FillSpouses(const std::string& keepKey)
{
    const QSignalBlocker block(spouse_);
    spouse_->clear();
    // The first item is blank with empty data, meaning no spouse. Candidates depend on key_ and
    // the chosen sex, and each item's data is the candidate's FName, which Store saves as FSpouse.
    spouse_->addItem(QString(), QString());
    for (const TIdentity* p : SpouseCandidates(people_, key_, Female()))
        spouse_->addItem(Q(p->FDisplayName), QString::fromStdString(p->FName));
    SelectByData(spouse_, QString::fromStdString(keepKey));
}

void TdlgEditIdentity::SetNameDays(const TNameDayCalendar* calendar, bool forAll)
{
    // The calendar is not owned and may be null; then the line reports that no name-day calendar
    // was found.
    nameDays_ = calendar;
    nameDaysForAll_ = forAll;
    UpdateNameDay();
}

QString TdlgEditIdentity::NameDayLine() const
{
    return nameDay_->text();
}

void TdlgEditIdentity::UpdateNameDay()
{
    // Does nothing while loading; Load calls it once after the widgets are filled.
    if (!nameDay_ || loading_)
        return;
    TIdentity shown;
    // Reads a scratch identity filled by Store, so the line reflects what is typed now, not what
    // was loaded.
    Store(shown);
    const QString name = name_->text().trimmed();
    const int year = QDate::currentDate().year();
    TPersonNameDay day;
    if (nameDays_ && !nameDays_->Empty())
        day = PersonNameDay(*nameDays_, shown, nameDaysForAll_, year);
    QString line;
    QString note;
    // Tried in this order: no calendar, no name, name not in the calendar (quoting only the first
    // space-separated word), then the found day.
    if (!nameDays_ || nameDays_->Empty())
        line = text::NameDayNoCalendar;
    else if (name.isEmpty())
        line = text::NameDayNoName;
    else if (!day.rule)
        line = text::NameDayUnknown.arg(name.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
    else
        line = text::NameDay.arg(QString::fromStdU16String(NameDayText(*day.rule, year)));
    // A note appears only when a rule was found. It says off by the person's own choice or by the
    // program setting, a chosen day, or the computed day: the first of the year when there is no
    // birthday, else the Angel day.
    if (day.rule) {
        const TNameDayMode mode = NameDayModeOf(shown);
        if (!day.on)
            note = mode == TNameDayMode::Off ? text::NoteOff : text::NoteSettingOff;
        else if (day.chosen)
            note = text::NoteChosen;
        else
            note = day.withoutBirthday ? text::NoteFirstOfYear : text::NoteAngelDay;
    }
    nameDay_->setText(line);
    nameDay_->setAccessibleName(line);
    nameDayNote_->setText(note);
    nameDayNote_->setVisible(!note.isEmpty());
    // The choice button is enabled only when PersonNameDay found the name in the calendar.
    chooseNameDay_->setEnabled(day.name != nullptr);
}

void TdlgEditIdentity::FillNameDayMenu()
{
    QMenu* menu = chooseNameDay_->menu();
    menu->clear();
    TIdentity shown;
    Store(shown);
    // Null without a calendar or a matching name; the menu then holds only the general choices.
    const TChurchName* name = nameDays_ ? nameDays_->FindInDisplayName(shown.FDisplayName, NameSexOf(shown)) : nullptr;
    auto add = [this, menu](const QString& caption, const std::string& choice) {
        QAction* a = menu->addAction(caption);
        a->setCheckable(true);
        // The current choice is ticked; an empty choice is the "as in the program settings" item.
        a->setChecked(nameDayChoice_ == choice);
        // Picking an item changes only nameDayChoice_ and the shown line; Store later saves it as
        // the NameDay option.
        connect(a, &QAction::triggered, this, [this, choice] {
            nameDayChoice_ = choice;
            UpdateNameDay();
        });
    };
    add(text::NameDayComputed, NameDayOption::Computed);
    if (name) {
        menu->addSeparator();
        const int year = QDate::currentDate().year();
        for (const TNameDayDate& d : NameDaysIn(*name, year)) {
            const CivilDate c = DecodeDate(d.date);
            // Each date item reads as the day and month with the saint in brackets, and its choice
            // is that rule's Key().
            add(text::NameDayItem.arg(QString::fromStdU16String(DayMonthText(c.day, c.month)),
                                      QString::fromStdString(d.rule->saint)),
                d.rule->Key());
        }
    }
    menu->addSeparator();
    add(text::NameDayOff, NameDayOption::Off);
    add(text::NameDayAsSettings, std::string());
}

void TdlgEditIdentity::SexChanged()
{
    // The current relationship index and spouse key are read before the refill, so the selection
    // survives when still offered. A spouse who is no longer a candidate falls back to the blank
    // entry.
    FillRelationships(target_->currentIndex());
    FillSpouses(spouse_->currentData().toString().toStdString());
    ApplyHolidayFilter();
    UpdateNameDay();
}

void TdlgEditIdentity::ApplyHolidayFilter()
{
    THolidayFilter f;
    f.female = Female();
    // Index 0 is the "all" entry, and -1 (nothing selected) counts as all too; otherwise the shown
    // text is what the filter compares.
    f.allCountries = country_->currentIndex() <= 0;
    f.country = country_->currentText().toStdU16String();
    f.allCategories = category_->currentIndex() <= 0;
    f.category = category_->currentText().toStdU16String();
    f.name = nameFilter_->text().toStdU16String();
    for (int r = 0; r < holidayList_->count(); ++r) {
        const THoliday* h = holidays_.FindByID(static_cast<int32_t>(holidayList_->RowData(r)));
        // A row whose holiday ID is no longer in the list is hidden.
        holidayList_->SetRowVisible(r, h && f.Passes(*h));
    }
    holidayList_->Recolour();
}

void TdlgEditIdentity::ShowChannelPanel()
{
    const int type = channel_->currentIndex();
    // Channel 0 shows page 0, channels 1 and 2 page 1, channels 3 and 4 page 2; type 4 gives page
    // 2, and -1 gives page 0.
    channelPanels_->setCurrentIndex(type <= 0 ? 0 : (type <= 2 ? 1 : 2));
}

void TdlgEditIdentity::BirthYearUnknownToggled(bool unknown)
{
    // The day and month stay; only the year comes or goes.
    const TTypedDate d = birthday_->Typed();
    birthday_->SetYearOptional(unknown);
    // The typed date is read before the box changes mode, then its day and month are put back when
    // switching to an unknown year.
    if (unknown && d.Ok() && !d.empty)
        birthday_->SetDayMonth(d.day, d.month);
}

void TdlgEditIdentity::Load(const TIdentity& person, bool adding)
{
    // Set first so handlers fired by the setters below ignore these changes; it is cleared just
    // before the final UpdateNameDay.
    loading_ = true;
    adding_ = adding;
    key_ = person.FName;
    icon_->setPixmap(TImageLists::Instance().Main.Pixmap(adding ? img::AddPerson : img::EditPerson));
    // For a new person the options and selection stay empty. openedName_ is set only when editing,
    // and only then does CheckAndAccept compare against it.
    options_.Clear();
    selection_.clear();
    if (!adding) {
        openedName_ = person.FDisplayName;
        options_.SetText(person.FOptions);
        selection_ = person.FHolidays;
    }
    const TIdentity blank;
    // A new person is shown from a default TIdentity, though key_ is still taken from the given
    // person.
    const TIdentity& p = adding ? blank : person;
    {
        // Blocked so the sex, channel and year-flag handlers do not run mid-load; their work is
        // done explicitly after this block.
        const QSignalBlocker b1(sex_), b2(style_), b3(channel_), b4(yearUnknown_);
        name_->setText(Q(p.FDisplayName));
        sex_->setCurrentIndex(p.IsFemale() ? 1 : p.IsSexUnknown() ? 2 : 0);
        FillRelationships(options_.GetInt(IdentityOptions::Target, 0));
        const int style = options_.GetInt(IdentityOptions::Style, 0);
        // Any stored style other than 1 shows the informal form.
        style_->setCurrentIndex(style == 1 ? 1 : 0);
        // The year counts as unknown only when the flag is set and the stored year is the
        // placeholder StoredYear; a flag with any other year shows the full date.
        const bool yearUnknown = IsBirthYearUnknown(p) && DecodeDate(p.FBirthday).year == BirthYear::StoredYear;
        yearUnknown_->setChecked(yearUnknown);
        birthday_->SetYearOptional(yearUnknown);
        if (yearUnknown) {
            const CivilDate d = DecodeDate(p.FBirthday);
            birthday_->SetDayMonth(d.day, d.month);
        } else {
            SetDate(birthday_, p.FBirthday);
        }
        marriageCongrat_->setChecked(p.FMarriageCongrat != 0);
        SetDate(marriageDate_, p.FMarriageDate);
        // Filled after the sex is set, so the candidates match the loaded sex.
        FillSpouses(p.FSpouse);
        email_->setText(FromCp1251(p.FEmail));
        vkontakte_->setText(FromCp1251(options_.GetValue(IdentityOptions::URLVkontakte)));
        odnoklassniki_->setText(FromCp1251(options_.GetValue(IdentityOptions::URLOdnoklassniki)));
        const std::vector<int>& days = OrDefault(ParseNotifyDays(options_.GetValue(IdentityOptions::NotifyDays)));
        for (size_t i = 0; i < notifyDays_.size(); ++i)
            notifyDays_[i]->setChecked(std::find(days.begin(), days.end(), kNotifyDayChoices[i]) != days.end());
        const int type = options_.GetInt(IdentityOptions::CongratType, 0);
        // A stored type outside 0..4 shows the first channel, e-mail.
        channel_->setCurrentIndex(type >= 0 && type <= 4 ? type : 0);
    }
    // The automatic greetings: off at 09:00 in the computer's zone unless set.
    const std::string computer = ComputerZoneName();
    for (size_t i = 0; i < auto_.size(); ++i) {
        const TAutoSetting setting = adding ? TAutoSetting{} : AutoSettingOf(person, static_cast<int32_t>(i + 1));
        auto_[i].on->setChecked(setting.on);
        // Minutes since midnight: 540 gives 09:00.
        auto_[i].time->setTime(QTime(setting.minutes / 60, setting.minutes % 60));
        const QString zone = QString::fromStdString(setting.zone.empty() ? computer : setting.zone);
        if (auto_[i].zone->findText(zone) < 0)
            auto_[i].zone->addItem(zone);
        auto_[i].zone->setCurrentText(zone);
    }
    // Ticks are set from selection_ while loading_ is still true, so checkChanged does not write
    // them back.
    for (int r = 0; r < holidayList_->count(); ++r)
        holidayList_->SetChecked(r, SelectionHas(selection_, static_cast<int32_t>(holidayList_->RowData(r))));
    nameDayChoice_ = options_.GetValue(IdentityOptions::NameDay);
    ShowChannelPanel();
    ApplyHolidayFilter();
    tabs_->setCurrentIndex(PageGeneral);
    loading_ = false;
    UpdateNameDay();
    // The baseline is taken last, after every widget and the name-day line are filled.
    discard_.Remember();
}

std::string TdlgEditIdentity::ShownState() const
{
    TIdentity shown;
    Store(shown);
    // The date boxes' texts too: a date half typed is a change.
    return Fingerprint(shown) + '|' + birthday_->Edit()->text().toStdString() + '|' +
           marriageDate_->Edit()->text().toStdString();
}

void TdlgEditIdentity::reject()
{
    if (discard_.MayClose())
        QDialog::reject();
}

void TdlgEditIdentity::Store(TIdentity& person) const
{
    const bool female = Female();
    person.FDisplayName = name_->text().toStdU16String();
    person.FSex = female ? SexFemale : "";
    // Store is const and also fills scratch identities, so it edits a copy; options_ stays as
    // loaded, and options the dialog never shows pass through.
    TOptionsList options = options_;
    // "TRUE" only for index 2; otherwise the value is cleared.
    options.SetValue(IdentityOptions::SexUnknown, sex_->currentIndex() == 2 ? "TRUE" : "");
    options.SetInt(IdentityOptions::Style, style_->currentIndex());
    options.SetInt(IdentityOptions::Target, target_->currentIndex());
    // A day and month without a year are kept in a leap year (29 February fits).
    const TTypedDate birthday = birthday_->Typed();
    // A valid, non-empty date typed with year 0 means day and month only: "29.02" is stored as
    // EncodeDate(StoredYear, 2, 29).
    const bool yearUnknown = birthday.Ok() && !birthday.empty && birthday.year == 0;
    person.FBirthday = yearUnknown ? EncodeDate(BirthYear::StoredYear, birthday.month, birthday.day) : DateOf(birthday_);
    SetBirthYearUnknown(options, yearUnknown);
    person.FMarriageCongrat = marriageCongrat_->isChecked() ? 1 : 0;
    person.FMarriageDate = DateOf(marriageDate_);
    person.FSpouse = spouse_->currentData().toString().toStdString();
    // Holidays for the other sex are dropped from what is saved, but selection_ keeps them, so
    // switching the sex back brings their ticks back.
    person.FHolidays = SelectionWithoutOtherSex(selection_, holidays_, female);
    options.SetInt(IdentityOptions::CongratType, channel_->currentIndex());
    // Address and page fields are trimmed and saved in CP1251, the form Load decodes with
    // FromCp1251.
    person.FEmail = ToCp1251(email_->text().trimmed());
    options.SetValue(IdentityOptions::URLVkontakte, ToCp1251(vkontakte_->text().trimmed()));
    options.SetValue(IdentityOptions::URLOdnoklassniki, ToCp1251(odnoklassniki_->text().trimmed()));
    // The days ticked; the program's own rule (or nothing ticked) is stored as no choice.
    std::vector<int> days;
    for (size_t i = 0; i < notifyDays_.size(); ++i)
        if (notifyDays_[i]->isChecked())
            days.push_back(kNotifyDayChoices[i]);
    options.SetValue(IdentityOptions::NotifyDays, NotifyDaysSetting(days));
    options.SetValue(IdentityOptions::NameDay, nameDayChoice_);
    person.FOptions = options.Text();
    // The automatic greetings; the computer's own zone is kept as "the computer's".
    const std::string computer = ComputerZoneName();
    for (size_t i = 0; i < auto_.size(); ++i) {
        TAutoSetting setting;
        setting.on = auto_[i].on->isChecked();
        const QTime t = auto_[i].time->time();
        // 09:30 gives 570.
        setting.minutes = t.hour() * 60 + t.minute();
        const std::string zone = auto_[i].zone->currentText().toStdString();
        setting.zone = zone == computer ? std::string() : zone;
        SetAutoSetting(person, static_cast<int32_t>(i + 1), setting);
    }
}

bool TdlgEditIdentity::CheckAndAccept()
{
    const std::u16string name = name_->text().toStdU16String();
    // 1. A name.
    if (TrimWide(name).empty()) {
        ShowError(text::NoName, text::Ok);
        tabs_->setCurrentIndex(PageGeneral);
        name_->setFocus();
        name_->selectAll();
        return false;
    }
    // 2. A renamed person loses the history of greetings sent under the old name.
    if (!adding_ && name != openedName_ && !ShowConfirm(text::Renamed, text::Yes, text::No))
        return false;
    // 3. Names are people's keys: no two alike.
    const int32_t key = IdentityCRC(name);
    for (int i = 0; i < people_.Count(); ++i) {
        const TIdentity* other = people_.Get(i);
        if (other && other->FName != key_ && other->IdentityCRC() == key) {
            ShowError(text::Duplicate, text::Ok);
            return false;
        }
    }
    // 4. Dates that are dates: a half-typed one is never saved as none.
    auto dateProblem = [this](TDateField* box, const QString& message, int page) {
        const QString problem = box->Problem();
        if (problem.isEmpty())
            return false;
        ShowError(message.arg(problem), text::Ok);
        tabs_->setCurrentIndex(page);
        box->setFocus();
        box->Edit()->selectAll();
        return true;
    };
    if (dateProblem(birthday_, text::BadBirthday, PageGeneral) ||
        dateProblem(marriageDate_, text::BadMarriageDate, PageWedding))
        return false;
    // An empty wedding date is an error only while the wedding greeting is ticked.
    if (marriageCongrat_->isChecked() && marriageDate_->IsEmpty()) {
        ShowError(text::NoMarriageDate, text::Ok);
        tabs_->setCurrentIndex(PageWedding);
        marriageDate_->setFocus();
        return false;
    }
    // 5. An e-mail address that a mail server can take.
    const QString email = email_->text().trimmed();
    // An empty address is allowed; otherwise it is checked in CP1251, the same form Store saves.
    if (!email.isEmpty() && !IsValidMailbox(ToCp1251(email))) {
        ShowError(text::BadEmail, text::Ok);
        tabs_->setCurrentIndex(PageChannel);
        email_->setFocus();
        email_->selectAll();
        return false;
    }
    // Closes with Accepted; Execute then calls Store to write the widgets into the person.
    accept();
    return true;
}

void TdlgEditIdentity::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only on the first show; later shows keep the user's page and focus.
    if (firstShow_) {
        firstShow_ = false;
        tabs_->setCurrentIndex(PageGeneral);
        name_->setFocus();
        name_->selectAll();
    }
}

int TdlgEditIdentity::Execute(QWidget* parent, const TIdentityList& people, const THolidayList& holidays,
                              TIdentity& person, bool adding, const TNameDayCalendar* nameDays, bool nameDaysForAll)
{
    // Returns 0 when cancelled, 1 once Store has filled person, and -1 for any exception while
    // building, loading, running or storing.
    try {
        TdlgEditIdentity dialog(people, holidays, parent);
        dialog.SetNameDays(nameDays, nameDaysForAll);
        dialog.Load(person, adding);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        dialog.Store(person);
        return 1;
    } catch (...) {
        return -1;
    }
}

} // namespace orlinda
