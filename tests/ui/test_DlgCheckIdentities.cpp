// The holiday recipients dialog on a real project: who is listed, the ticks, OK writing
// the selections and the bindings, Cancel writing nothing.
#include "ModalHelper.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/OptionsList.h"
#include "model/Holiday.h"
#include "model/Holiminder.h"
#include "model/AutoGreetingSettings.h"
#include "model/Identity.h"
#include "model/PersonChoices.h"
#include "model/Project.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/dialogs/DlgCheckIdentities.h"
#include "ui/widgets/CheckListView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QCheckBox>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace orlinda;
using orlinda::test::WhenModal;

// For each test, init builds a new project in a temporary folder with four people and two
// holidays. It saves the people file and rebuilds the bindings, and cleanup drops all of it again.
class TestDlgCheckIdentities : public QObject {
    Q_OBJECT

    TFixedClock clock_{EncodeDateTime(2026, 3, 10, 10, 0, 0), 1000};
    // In cleanup the folder is freed after the project that keeps its files there, and the global
    // clock is unset last.
    std::unique_ptr<QTemporaryDir> dir_;
    TOptionsList settings_;
    std::unique_ptr<TProject> project_;

    // The holidays text is the person's selection, one "id=+" line per holiday they are ticked
    // for. With female false, FSex is left empty.
    void AddPerson(const std::string& key, const std::u16string& name, bool female, const std::string& holidays)
    {
        auto p = std::make_unique<TIdentity>();
        p->FName = key;
        p->FDisplayName = name;
        p->FSex = female ? SexFemale : "";
        p->FHolidays = holidays;
        project_->Identities().Add(std::move(p));
    }
    // Every holiday falls on 15 March 2026, five days after the fixed clock. Sex "Female" limits a
    // holiday to women and an empty sex allows everyone.
    void AddHoliday(int32_t id, const std::u16string& title, const std::string& sex)
    {
        auto h = std::make_unique<THoliday>();
        h->FID = id;
        h->FName = std::to_string(id);
        h->FTitle = title;
        h->FRule = "15.3";
        h->FDate = EncodeDate(2026, 3, 15);
        h->FSex = sex;
        project_->Holidays().Add(std::move(h));
    }
    // Reads the people file's raw bytes, or returns an empty array when it cannot be opened.
    QByteArray UsersFile() const
    {
        QFile f(QString::fromStdString(project_->Files().UsersFile));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    const THoliminder* BindingOf(int32_t holidayID)
    {
        // Bindings are looked up by the holiday id as a decimal string, the same text AddHoliday
        // stores in FName.
        return project_->Bindings().FindByName(std::to_string(holidayID));
    }
    // Each row's text, with " +" added when the row is ticked: for example "Вера +".
    static QStringList Rows(TCheckListView* list)
    {
        QStringList out;
        for (int r = 0; r < list->count(); ++r)
            out << list->item(r)->text() + (list->Checked(r) ? QStringLiteral(" +") : QString());
        return out;
    }

private slots:
    void init()
    {
        SetClock(&clock_);
        dir_ = std::make_unique<QTemporaryDir>();
        project_ = std::make_unique<TProject>(TProjectFiles::InFolder(dir_->path().toStdString()), TProjectWorkers{},
                                              &settings_);
        // Иван is ticked for holiday 21 even though it is for women only. This lets the tests show
        // that such a selection survives.
        AddPerson("ivan", u"Иван", false, "20=+\r\n21=+\r\n");
        // "анна" and anna2's "Анна" differ only in letter case, and anna2 has no selections.
        AddPerson("anna", u"анна", true, "21=+\r\n");
        AddPerson("anna2", u"Анна", true, "");
        AddPerson("vera", u"Вера", true, "20=+\r\n");
        AddHoliday(20, u"Новый праздник", "");
        AddHoliday(21, u"Женский день", "Female");
        // The people file is written before the bindings are rebuilt, so the cancel test has bytes
        // to compare.
        QVERIFY(project_->SaveIdentities());
        project_->RebuildBindings();
    }

    void cleanup()
    {
        project_.reset();
        dir_.reset();
        SetClock(nullptr);
    }

    void listsTheHolidaysPeopleWithTheirTicks()
    {
        TdlgCheckIdentities all(project_->Identities(), *project_->Holidays().FindByID(20));
        QCOMPARE(all.windowTitle(), QStringLiteral("Новый праздник"));
        // The order а, В, И is alphabetical, ignoring case. The ticks come from the "20=+" lines
        // of Вера and Иван.
        QCOMPARE(Rows(all.List()), (QStringList{u"анна"_qs, u"Вера +"_qs, u"Иван +"_qs}));
        // Women only; the two Annas differ only in letter case: the first is listed.
        TdlgCheckIdentities women(project_->Identities(), *project_->Holidays().FindByID(21));
        // Иван drops out of holiday 21 because of his sex, even though his selection has "21=+".
        // анна is ticked from her own line.
        QCOMPARE(Rows(women.List()), (QStringList{u"анна +"_qs, u"Вера"_qs}));
        // A double click right of the check box toggles it; at the box's left edge it does not.
        TCheckListView* list = women.List();
        women.show();
        QVERIFY(QTest::qWaitForWindowExposed(&women));
        const QRect row = list->visualItemRect(list->item(1));
        // x = 60 in the viewport lies right of the check box. Row 1, Вера, goes from unticked to
        // ticked.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, row.center().y()));
        QVERIFY(list->Checked(1));
        // A click on the box itself toggles it too.
        QStyleOptionViewItem option;
        // The box rectangle comes from the list's own style with a check indicator turned on. That
        // way the click lands on the indicator whatever the style's sizes are.
        option.initFrom(list);
        option.rect = row;
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(!list->Checked(1));
        // Type-ahead finds a name.
        QVERIFY(list->TypeAhead(QStringLiteral("ве"), 10000));
        // The lowercase "ве" matched "Вера", so type-ahead ignores letter case.
        QCOMPARE(list->currentRow(), 1);
    }

    void womenOnlyHolidayLeavesTheMenAlone()
    {
        WhenModal([](QWidget* w) {
            auto* list = w->findChild<TCheckListView*>(QStringLiteral("vtUsers"));
            // The handler runs once the modal dialog is open. In the women-only list, row 1 is
            // Вера.
            list->SetChecked(1, true); // Вера
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        // Execute returns 1 when the dialog is accepted with OK.
        QCOMPARE(TdlgCheckIdentities::Execute(nullptr, *project_, 21), 1);
        QVERIFY(SelectionHas(project_->Identities().FindByName("vera")->FHolidays, 21));
        // Иван is not listed for holiday 21, and his "21=+" line is kept. People left out of the
        // list keep their selections.
        QCOMPARE(project_->Identities().FindByName("ivan")->FHolidays, std::string("20=+\r\n21=+\r\n"));
        const THoliminder* b = BindingOf(21);
        QVERIFY(b);
        QVERIFY(QString::fromStdU16String(b->FNames).contains(QStringLiteral("Вера")));
        // Saved.
        TIdentityList reread;
        // Reading the file from disk shows that Execute saved the change, not only the list in
        // memory.
        reread.LoadFromFile(project_->Files().UsersFile);
        QVERIFY(SelectionHas(reread.FindByName("vera")->FHolidays, 21));
    }

    void untickingEverybodyLeavesNobodyToGreet()
    {
        // Binding 20 starts out with names, so an emptied binding can be seen afterwards.
        QVERIFY(BindingOf(20) && !BindingOf(20)->FNames.empty());
        WhenModal([](QWidget* w) {
            auto* list = w->findChild<TCheckListView*>(QStringLiteral("vtUsers"));
            for (int r = 0; r < list->count(); ++r)
                list->SetChecked(r, false);
            // Ctrl+Return accepts the dialog as OK does.
            QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
        });
        QCOMPARE(TdlgCheckIdentities::Execute(nullptr, *project_, 20), 1);
        for (const char* key : {"ivan", "anna", "vera"})
            QVERIFY(!SelectionHas(project_->Identities().FindByName(key)->FHolidays, 20));
        // Unticking removes Иван's holiday 20 line completely, and his 21 line stays.
        QCOMPARE(project_->Identities().FindByName("ivan")->FHolidays, std::string("21=+\r\n"));
        const THoliminder* b = BindingOf(20);
        // Either outcome counts: the binding is dropped, or it is kept with no names.
        QVERIFY(!b || b->FNames.empty());
    }

    void cancelLeavesThePeopleFileUntouched()
    {
        const QByteArray before = UsersFile();
        // The file must have content, or the comparison after Cancel would prove nothing.
        QVERIFY(!before.isEmpty());
        WhenModal([](QWidget* w) {
            auto* list = w->findChild<TCheckListView*>(QStringLiteral("vtUsers"));
            for (int r = 0; r < list->count(); ++r)
                list->SetChecked(r, !list->Checked(r));
            // Every tick was flipped first, so any write on Cancel would change the file.
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        // Cancel returns 0.
        QCOMPARE(TdlgCheckIdentities::Execute(nullptr, *project_, 20), 0);
        QCOMPARE(UsersFile(), before);
        QCOMPARE(project_->Identities().FindByName("ivan")->FHolidays, std::string("20=+\r\n21=+\r\n"));
    }

    // "Поздравлять автоматически": the ticked people get the box's choice, an unticked one
    // has it off, a box left partly checked changes nobody; saved with the people.
    void theAutomaticGreetingOfTheTickedPeople()
    {
        // Reads a person's automatic-greeting flag for holiday 20 from the copy in memory.
        auto autoOn = [this](const char* key) { return AutoSettingOf(*project_->Identities().FindByName(key), 20).on; };
        // Installs a handler that checks the box's accessible name, applies act to the dialog,
        // then presses OK. act is copied into the handler because the handler runs after run
        // returns.
        auto run = [](std::function<void(TdlgCheckIdentities*)> act) {
            WhenModal([act](QWidget* w) {
                auto* d = qobject_cast<TdlgCheckIdentities*>(w);
                QVERIFY(d);
                QCOMPARE(d->AutoBox()->accessibleName(), QStringLiteral("Поздравлять автоматически"));
                act(d);
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
            });
        };
        Qt::CheckState shown = Qt::PartiallyChecked;
        run([&shown](TdlgCheckIdentities* d) {
            shown = d->AutoBox()->checkState();
            d->AutoBox()->setChecked(true);
        });
        QCOMPARE(TdlgCheckIdentities::Execute(nullptr, *project_, 20), 1);
        // Nobody had the automatic greeting yet, so the box opened unticked.
        QCOMPARE(shown, Qt::Unchecked);
        // Ticking the box set it for the two people ticked for holiday 20. анна is not ticked for
        // 20, so hers stayed off.
        QVERIFY(autoOn("ivan") && autoOn("vera") && !autoOn("anna"));
        TIdentityList reread;
        reread.LoadFromFile(project_->Files().UsersFile);
        // The flag is also in the file read back from disk.
        QVERIFY(AutoSettingOf(*reread.FindByName("vera"), 20).on);

        // Вера unticked: hers goes off, Иван's stays.
        run([&shown](TdlgCheckIdentities* d) {
            // Both ticked people had it on, so the box opened fully checked.
            shown = d->AutoBox()->checkState();
            d->List()->SetChecked(1, false); // Вера
        });
        QCOMPARE(TdlgCheckIdentities::Execute(nullptr, *project_, 20), 1);
        QCOMPARE(shown, Qt::Checked);
        QVERIFY(autoOn("ivan") && !autoOn("vera"));

        // Some on, some off: shown partly, and left so nobody changes.
        project_->Identities().FindByName("vera")->FHolidays = "20=+\r\n";
        // Rewriting Вера's selection as a plain "20=+" line ticks her again without the automatic
        // setting. Иван stays on, so the two ticked people differ.
        run([&shown](TdlgCheckIdentities* d) { shown = d->AutoBox()->checkState(); });
        // The handler only reads the box, so OK is pressed with it still partly checked.
        QCOMPARE(TdlgCheckIdentities::Execute(nullptr, *project_, 20), 1);
        QCOMPARE(shown, Qt::PartiallyChecked);
        QVERIFY(autoOn("ivan") && !autoOn("vera"));
    }

    // users.dat cannot be written: the user is told, and neither the ticks nor the automatic
    // greeting change.
    void aFailedSaveChangesNobody()
    {
        // Putting a folder at the people file's path makes the save fail.
        QVERIFY(QFile::remove(QString::fromStdString(project_->Files().UsersFile)));
        QVERIFY(QDir().mkpath(QString::fromStdString(project_->Files().UsersFile)));
        WhenModal([](QWidget* w) {
            auto* d = qobject_cast<TdlgCheckIdentities*>(w);
            QVERIFY(d);
            d->List()->SetChecked(0, true); // анна
            d->AutoBox()->setChecked(true);
            // The inner handler is registered from inside the outer one. Its filter skips the
            // chooser itself, so it catches the error box that OK opens, checks its text and
            // closes it with its first button.
            WhenModal([](QWidget* error) {
                if (auto* a = qobject_cast<TAlphaDialog*>(error)) {
                    QCOMPARE(a->TextLabel()->text(), QStringLiteral("Не удалось сохранить список людей, выбор не изменён"));
                    a->Buttons().at(0)->click();
                }
            }, [d](QWidget* m) { return m != d; });
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        // A failed save returns -1. The ticks in memory are put back: анна still has only her 21
        // line.
        QCOMPARE(TdlgCheckIdentities::Execute(nullptr, *project_, 20), -1);
        QCOMPARE(project_->Identities().FindByName("anna")->FHolidays, std::string("21=+\r\n"));
        // The automatic greeting that was ticked before OK is off for everyone again.
        for (const char* key : {"ivan", "anna", "vera"})
            QVERIFY(!AutoSettingOf(*project_->Identities().FindByName(key), 20).on);
    }

    void unknownHolidayGivesMinusOne()
    {
        // No handler is installed. An id that matches no holiday returns -1.
        QCOMPARE(TdlgCheckIdentities::Execute(nullptr, *project_, 999), -1);
    }
};

QTEST_MAIN(TestDlgCheckIdentities)
#include "test_DlgCheckIdentities.moc"
