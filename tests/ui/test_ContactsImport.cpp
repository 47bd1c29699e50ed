// "Импорт из vCard..." and "Экспорт в календарь..." in the main window: the actions in the
// people section's menu, the summary before anything is written, the import in one step,
// the list showing a birthday without its year, and the calendar file.
#include "ModalHelper.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "model/CalendarExport.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/VCardImport.h"
#include "ui/lists/ListModels.h"
#include "ui/lists/ListView.h"
#include "ui/main/MainWindow.h"
#include "ui/main/CalendarExport.h"
#include "ui/main/ContactsImport.h"
#include "ui/main/DlgCalendarExport.h"
#include "ui/main/DlgImportSummary.h"
#include "ui/main/PeopleList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace orlinda;
using orlinda::test::WhenModal;

namespace {

// The fixed "now" is 10 March 2026, 10:00. init installs it as the clock, and the export dialog
// counts its twelve months from it.
const TDateTime kNow = EncodeDateTime(2026, 3, 10, 10, 0, 0);

// Four vCard fixtures from the source tree. Together they give 8 new people, one name met twice
// and one card without a name.
QStringList Corpus()
{
    QStringList files;
    for (const char* f : {"android_21_utf8_qp.vcf", "phone_21_cp1251.vcf", "google_30.vcf", "thunderbird_40.vcf"})
        files << QStringLiteral(ORLINDA_SOURCE_DIR "/tests/fixtures/vcard/") + QString::fromLatin1(f);
    return files;
}

// Finds the first row whose record is a TIdentity with this display name and returns that cell's
// display text. Rows of other record types are skipped by the dynamic_cast.
QString CellOf(TfrmMain& w, const std::u16string& name, int column)
{
    TRecordListModel* model = w.PeopleView()->RecordModel();
    for (int row = 0; row < model->Count(); ++row) {
        auto* p = dynamic_cast<TIdentity*>(model->Record(row));
        if (p && p->FDisplayName == name)
            return model->data(model->index(row, column)).toString();
    }
    // A readable marker, so a missing person shows in the QCOMPARE failure instead of an empty
    // string.
    return QStringLiteral("<none>");
}

} // namespace

class TestContactsImport : public QObject {
    Q_OBJECT

    TFixedClock clock_{kNow, 1000};
    // Each slot gets a fresh temporary data root. Resetting the pointer in cleanup deletes the
    // folder and everything written into it.
    std::unique_ptr<QTemporaryDir> root_;

    std::unique_ptr<TfrmMain> MakeWindow()
    {
        TfrmMain::TOptions o;
        // The files come from AppPaths, so the window reads and writes under the data root set in
        // init. No tray icon is made.
        o.files = TProjectFiles::FromAppPaths();
        o.trayIcon = false;
        return std::make_unique<TfrmMain>(std::move(o));
    }

private slots:
    void init()
    {
        // Order matters: the data root must be set before CreateFolders and LoadSettings, which
        // both work under it. Settings are cleared so no earlier slot's values are loaded.
        SetClock(&clock_);
        root_ = std::make_unique<QTemporaryDir>();
        SetDataRoot(root_->path().toStdString());
        CreateFolders();
        Settings().Clear();
        LoadSettings();
    }

    void cleanup()
    {
        // The clock and data root are reset before the folder is removed, so nothing else in the
        // program points into the deleted folder.
        SetClock(nullptr);
        Settings().Clear();
        SetDataRoot("");
        root_.reset();
    }

    void theActionsAreInThePeopleMenu()
    {
        auto w = MakeWindow();
        QVERIFY(w->PeopleList().ContactsImport());
        QVERIFY(w->PeopleList().CalendarExport());
        QCOMPARE(w->PeopleList().ContactsImport()->Action()->text(), QStringLiteral("Импорт из vCard..."));
        QCOMPARE(w->PeopleList().CalendarExport()->Action()->text(), QStringLiteral("Экспорт в календарь..."));
        bool inMenu = false;
        // Both actions must be in one and the same menu; two different menus holding one each do
        // not count.
        for (QMenu* menu : w->findChildren<QMenu*>())
            inMenu |= menu->actions().contains(w->PeopleList().ContactsImport()->Action())
                      && menu->actions().contains(w->PeopleList().CalendarExport()->Action());
        QVERIFY(inMenu);
        bool button = false;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            button |= b->text() == QStringLiteral("Импорт из vCard...");
        QVERIFY(button);
    }

    void theSummaryComesFirstAndCancelWritesNothing()
    {
        auto w = MakeWindow();
        TContactsImport& import = *w->PeopleList().ContactsImport();
        import.chooseFiles = [](QWidget*) { return Corpus(); };
        QString counts, details;
        bool importShown = false;
        // The handler runs when the summary opens as a modal dialog inside Run. It copies what it
        // shows and cancels, then Run goes on.
        WhenModal([&](QWidget* dialog) {
            auto* summary = qobject_cast<TdlgImportSummary*>(dialog);
            QVERIFY(summary);
            counts = summary->Counts()->text();
            details = summary->Details()->toPlainText();
            importShown = !summary->ImportButton()->isHidden() && summary->ImportButton()->isDefault();
            summary->CancelButton()->click();
        });
        // Cancel adds nobody, so Run returns 0 and neither the project nor the users file gets
        // anyone.
        QCOMPARE(import.Run(), 0);
        // 10 cards become 8 new, 1 already seen and 1 skipped. The repeated Мария Иванова is the
        // one already in the list, and the nameless card is the one skipped.
        QCOMPARE(counts, QStringLiteral("Будут добавлены: 8, уже есть в списке: 1, пропущены: 1"));
        QVERIFY(importShown);
        QVERIFY2(details.contains(QStringLiteral("в карточке нет имени")), qPrintable(details));
        QVERIFY2(details.contains(QStringLiteral("Мария Иванова (phone_21_cp1251.vcf, карточка 3: это имя уже встретилось")),
                 qPrintable(details));
        QCOMPARE(w->Project().Identities().Count(), 0);
        QVERIFY(!QFile::exists(QString::fromStdString(AppPaths().UsersFile)));
    }

    void importAddsEveryoneAndTheListShowsYearlessBirthdays()
    {
        auto w = MakeWindow();
        TContactsImport& import = *w->PeopleList().ContactsImport();
        import.chooseFiles = [](QWidget*) { return Corpus(); };
        WhenModal([](QWidget* dialog) {
            auto* summary = qobject_cast<TdlgImportSummary*>(dialog);
            QVERIFY(summary);
            // Return presses the default button, which the cancel slot checked is the import
            // button.
            QTest::keyClick(summary, Qt::Key_Return);  // the default button imports
        });
        QCOMPARE(import.Run(), 8);
        QCOMPARE(w->Project().Identities().Count(), 8);
        QCOMPARE(w->PeopleView()->RecordModel()->Count(), 8);
        // A birthday without a year shows as day and month only, 29.02. One with a year shows in
        // full, 14.03.1985.
        QCOMPARE(CellOf(*w, u"Анна Сидорова", col::PersonBirthday), QStringLiteral("29.02"));
        QCOMPARE(CellOf(*w, u"Мария Иванова", col::PersonBirthday), QStringLiteral("14.03.1985"));
        TIdentityList saved;
        // Reading the users file back shows the import also saved all 8 people, not just the
        // model.
        saved.LoadFromFile(AppPaths().UsersFile);
        QCOMPARE(saved.Count(), 8);

        // Nothing new the second time: the summary offers only to close.
        bool onlyClose = false;
        // A second run finds all 8 already there. The import button is hidden, and the cancel
        // button reads Закрыть.
        WhenModal([&](QWidget* dialog) {
            auto* summary = qobject_cast<TdlgImportSummary*>(dialog);
            QVERIFY(summary);
            onlyClose = summary->ImportButton()->isHidden() && summary->CancelButton()->text() == QStringLiteral("Закрыть");
            summary->reject();
        });
        QCOMPARE(import.Run(), 0);
        QVERIFY(onlyClose);
    }

    void theSummaryShowsEachSexAndTheUserMayChangeIt()
    {
        auto w = MakeWindow();
        TContactsImport& import = *w->PeopleList().ContactsImport();
        import.chooseFiles = [](QWidget*) {
            return QStringList{QStringLiteral(ORLINDA_SOURCE_DIR "/tests/fixtures/vcard/phone_21_utf8_qp_sexes.vcf")};
        };
        QStringList anna, valya, chosen;
        QString sexOfFirst;
        WhenModal([&](QWidget* dialog) {
            auto* summary = qobject_cast<TdlgImportSummary*>(dialog);
            QVERIFY(summary);
            // The list has one row per card, 21 here. Column 0 holds the name, column 1 the sex
            // and column 2 where the sex came from.
            QTreeWidget* people = summary->People();
            QCOMPARE(people->topLevelItemCount(), 21);
            auto row = [people](int i) {
                QTreeWidgetItem* item = people->topLevelItem(i);
                return QStringList{item->text(0), item->text(1), item->text(2)};
            };
            anna = row(0);
            valya = row(7);
            sexOfFirst = summary->Sex()->currentText();
            QCOMPARE(summary->Sex()->accessibleName(), QStringLiteral("Пол выбранного человека:"));
            // Валя: nothing told; the user says a woman.
            people->setCurrentItem(people->topLevelItem(7));
            QCOMPARE(summary->Sex()->currentText(), QStringLiteral("Не указан"));
            summary->Sex()->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's
            // pick would send it. Index 1 is Женский, as the changed row shows.
            emit summary->Sex()->activated(1);
            chosen = row(7);
            QTest::keyClick(summary, Qt::Key_Return);
        });
        QCOMPARE(import.Run(), 21);
        QCOMPARE(anna, (QStringList{QStringLiteral("Анна Петрова"), QStringLiteral("Женский"), QStringLiteral("по имени")}));
        QCOMPARE(sexOfFirst, QStringLiteral("Женский"));
        QCOMPARE(valya, (QStringList{QStringLiteral("Валя Бондаренко"), QStringLiteral("Не указан"),
                                     QStringLiteral("не удалось определить")}));
        QCOMPARE(chosen, (QStringList{QStringLiteral("Валя Бондаренко"), QStringLiteral("Женский"),
                                      QStringLiteral("выбран Вами")}));
        // Finds the first imported person with this display name, or null, so each QVERIFY fails
        // cleanly when the person is missing.
        auto find = [&w](const std::u16string& name) -> const TIdentity* {
            const TIdentityList& people = w->Project().Identities();
            for (int i = 0; i < people.Count(); ++i)
                if (people.Get(i)->FDisplayName == name)
                    return people.Get(i);
            return nullptr;
        };
        QVERIFY(find(u"Валя Бондаренко") && find(u"Валя Бондаренко")->IsFemale());
        QVERIFY(find(u"Анна Петрова") && find(u"Анна Петрова")->IsFemale());
        // Саша Иванов must come out with a known sex that is not female. Kate Smith must stay
        // unknown.
        QVERIFY(find(u"Саша Иванов") && !find(u"Саша Иванов")->IsFemale() && !find(u"Саша Иванов")->IsSexUnknown());
        QVERIFY(find(u"Kate Smith") && find(u"Kate Smith")->IsSexUnknown());
    }

    void exportWritesTheCalendarWithTheChosenParts()
    {
        auto w = MakeWindow();
        TContactsImport& import = *w->PeopleList().ContactsImport();
        import.confirm = [](QWidget*, TVCardImportPlan&) { return true; };
        QCOMPARE(import.ImportFiles(Corpus()), 8);

        TCalendarExport& exporter = *w->PeopleList().CalendarExport();
        const QString file = root_->filePath(QStringLiteral("occasions.ics"));
        // chooseFile returns a path inside the temporary root, so cleanup removes the calendar
        // file.
        exporter.chooseFile = [file](QWidget*) { return file; };
        QString message;
        // failed starts true, so a run that never calls report fails the check below.
        bool failed = true;
        exporter.report = [&](const QString& m, bool error) {
            message = m;
            failed = error;
        };
        WhenModal([](QWidget* dialog) {
            auto* options = qobject_cast<TdlgCalendarExport*>(dialog);
            QVERIFY(options);
            QVERIFY(options->People()->isChecked());
            // The twelve months from today, not the calendar year half gone.
            QCOMPARE(options->Year()->text(), QStringLiteral("ближайшие 12 месяцев"));
            options->Holidays()->setChecked(false);
            options->People()->setChecked(false);
            // With both holidays and people unchecked there is nothing to export, so OK is
            // disabled until one is ticked again.
            QVERIFY(!options->OkButton()->isEnabled());
            options->People()->setChecked(true);
            options->OkButton()->click();
        });
        QVERIFY(exporter.Run());
        QVERIFY(!failed);
        QVERIFY2(message.contains(QStringLiteral("Событий: 10")), qPrintable(message));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must hold as many events as the message counted, 10, with holidays off.
        QCOMPARE(f.readAll().count("BEGIN:VEVENT"), 10);
    }
};

QTEST_MAIN(TestContactsImport)
#include "test_ContactsImport.moc"
