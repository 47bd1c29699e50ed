// The update dialog on an index: the rows with their check boxes, sizes and bold
// sections, the change notes of the selected section, the choices written back, the
// keys; and the main window asking through it when "On Update Action" is "Notify".
#include "ModalHelper.h"

#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/widgets/HtmlView.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramWiring.h"
#include "ui/dialogs/DlgAutoUpdate.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace orlinda;
using orlinda::test::WhenModal;

namespace {

// Each call returns a new index, so choices written into one by a test cannot show up in another.
// It has Section_Program with one file, Section_Help marked optional, and Section_Skins, also
// optional, with Russian change notes and two files. The second skins file has "x" as its first
// field, which is not a number.
std::unique_ptr<TMultiOptions> Index()
{
    // The change notes are keyed by build numbers 120, 121 and 122. The whole text goes into one
    // value of the skins section, and the dialog picks notes out of it by the running build.
    TMultiOptions notes;
    notes.SetText("[120]\r\n<p>Сто двадцать</p>\r\n[121]\r\n<p>Сто двадцать один</p>\r\n[122]\r\n<p>Сто двадцать два</p>\r\n");
    TOptionsList skins;
    skins.FSectionName = "Section_Skins";
    skins.SetValue("Description", "Skins");
    skins.SetValue("Description_Russian", "Скины");
    skins.SetValue("Optional", "TRUE");
    skins.SetValue("Changes_Russian", notes.Text());
    skins.SetValue("File_1", "5000|1|5000|1|skins\\Blue.skn");
    skins.SetValue("File_2", "x|1|0|0|skins\\Broken.skn");
    auto index = std::make_unique<TMultiOptions>();
    // Section_Skins is added by appending skins.Text() after its own header. Its values, including
    // the multi-line notes, are then read back by the same SetText call as the other two sections.
    index->SetText("[Section_Program]\r\nFile_1=2048|1|2048|1|Orlinda\r\n[Section_Help]\r\nOptional=TRUE\r\n"
                   "File_1=100|1|100|1|help.dat\r\n" + std::string("[Section_Skins]\r\n") + skins.Text());
    return index;
}

} // namespace

class TestDlgAutoUpdate : public QObject {
    Q_OBJECT

private slots:
    void theListAndItsNotes()
    {
        auto index = Index();
        // The build is "121" and the language is "Russian", so the notes are taken from
        // Changes_Russian and the row title from Description_Russian.
        TdlgAutoUpdate d(*index, "121", true, "Russian");
        QCOMPARE(d.windowTitle(), QStringLiteral("Обновление программы"));
        QTreeWidget* list = d.List();
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Компонент программы "));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Размер (Кб)"));
        // There are two top-level rows. Section_Program and Section_Help both sit under the shared
        // main row, which has no check box, and Section_Skins has a row of its own.
        QCOMPARE(list->topLevelItemCount(), 2);
        QTreeWidgetItem* main = list->topLevelItem(0);
        QTreeWidgetItem* skins = list->topLevelItem(1);
        QCOMPARE(main->text(0), QStringLiteral("Основные компоненты программы"));
        QVERIFY(!main->data(0, Qt::CheckStateRole).isValid());
        QCOMPARE(main->childCount(), 2);
        // The main row adds up its children, 2048 + 100. In the same way Section_Skins' 5000 bytes
        // show as 5 below, so the kilobyte figure is never rounded down.
        QCOMPARE(main->text(1), QStringLiteral("3"));  // 2148 bytes
        QVERIFY(main->font(0).bold());
        QVERIFY(!main->child(0)->font(0).bold());
        QCOMPARE(skins->text(0), QStringLiteral("Скины"));
        QCOMPARE(skins->checkState(0), Qt::Checked);
        // The file whose size field is "x" shows "?". The section still shows 5, the figure for
        // the readable 5000-byte file on its own.
        QCOMPARE(skins->child(1)->text(1), QStringLiteral("?"));
        QCOMPARE(skins->text(1), QStringLiteral("5"));
        // The notes of the running build and later ones.
        list->setCurrentItem(skins->child(0));
        // The notes shown are those of the section that owns the selected file.
        const QString notes = d.Notes()->toPlainText();
        QVERIFY2(notes.contains(QStringLiteral("Сто двадцать один")), qPrintable(notes));
        QVERIFY(notes.contains(QStringLiteral("Сто двадцать два")));
        // Build 120 is older than the running 121 and is left out. "Сто двадцать" is also the
        // start of the other two notes, so it is only looked for alone on a line or at the very
        // end.
        QVERIFY(!notes.contains(QStringLiteral("Сто двадцать\n")) && !notes.endsWith(QStringLiteral("Сто двадцать")));
        // The main row has no notes, so selecting it empties the view.
        list->setCurrentItem(main);
        QVERIFY(d.Notes()->toPlainText().isEmpty());
    }

    void choicesGoIntoTheIndexOnlyOnInstall()
    {
        auto index = Index();
        WhenModal([](QWidget* w) {
            auto* d = qobject_cast<TdlgAutoUpdate*>(w);
            QVERIFY(d);
            // Top-level row 1 is the skins row. Unticking it before OK must reach the index as
            // Checked=FALSE.
            d->List()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        });
        // ShowUpdateDialog runs the dialog modally and returns 1 when OK is pressed.
        QCOMPARE(TdlgAutoUpdate::ShowUpdateDialog(nullptr, *index, "1", true, "Russian"), 1);
        QCOMPARE(index->Find("Section_Skins")->GetValue("Checked"), std::string("FALSE"));
        // The shared row cannot be ticked: its first optional section is written unticked.
        QCOMPARE(index->Find("Section_Help")->GetValue("Checked"), std::string(""));
        QCOMPARE(index->Find("Section_Program")->GetValue("Checked"), std::string(""));

        auto other = Index();
        // Escape returns 2 and leaves Checked unset on this index, so choices are written only
        // when the dialog is accepted.
        WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        QCOMPARE(TdlgAutoUpdate::ShowUpdateDialog(nullptr, *other, "1", true, "Russian"), 2);
        QCOMPARE(other->Find("Section_Skins")->GetValue("Checked"), std::string(""));
        // Ctrl+Return accepts the dialog as OK does.
        WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier); });
        QCOMPARE(TdlgAutoUpdate::ShowUpdateDialog(nullptr, *other, "1", false, "Russian"), 1);
        // Nothing was unticked, yet skins is written FALSE, while the first test saw it ticked
        // when true was passed in the same place.
        QCOMPARE(other->Find("Section_Skins")->GetValue("Checked"), std::string("FALSE"));
    }

    void theMainWindowAsksWhenTheSettingSaysNotify()
    {
        QTemporaryDir root;
        // The data root points at a temporary folder and the global settings are emptied, so the
        // window reads no earlier state. Both are reset at the end.
        SetDataRoot(root.path().toStdString());
        CreateFolders();
        Settings().Clear();
        {
            TfrmMain::TOptions o;
            o.hooks = ProgramHooks();
            o.trayIcon = false;
            // The window lives inside the block, so it is destroyed before the settings are
            // cleared and the data root is unset.
            TfrmMain w(std::move(o));
            // Automatic: optional sections follow "Update Optional", no dialog.
            Settings().SetValue(SettingsKey::OnUpdateAction, "Install");
            // With "Install" and UpdateOptional on, ConfirmUpdate returns true and ticks the
            // optional skins section itself.
            Settings().SetBool(SettingsKey::UpdateOptional, true);
            auto index = Index();
            QVERIFY(ConfirmUpdate(w, *index));
            QCOMPARE(index->Find("Section_Skins")->GetValue("Checked"), std::string("TRUE"));
            // "Notify": the dialog decides.
            Settings().SetValue(SettingsKey::OnUpdateAction, "Notify");
            bool shown = false;
            // The handler records whether the modal widget is the update dialog and rejects any
            // dialog. A wrong dialog then fails the check on shown and does not stay open.
            WhenModal([&shown](QWidget* m) {
                shown = qobject_cast<TdlgAutoUpdate*>(m) != nullptr;
                if (auto* d = qobject_cast<QDialog*>(m))
                    d->reject();
            });
            auto declined = Index();
            // A rejected dialog makes ConfirmUpdate return false.
            QVERIFY(!ConfirmUpdate(w, *declined));
            QVERIFY(shown);
            WhenModal([](QWidget* m) {
                if (auto* d = qobject_cast<TdlgAutoUpdate*>(m))
                    d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            });
            auto accepted = Index();
            // OK with the ticks left as shown returns true, and skins is written TRUE.
            QVERIFY(ConfirmUpdate(w, *accepted));
            QCOMPARE(accepted->Find("Section_Skins")->GetValue("Checked"), std::string("TRUE"));
        }
        // This runs after the window is gone, so later tests start from empty settings and an
        // unset data root.
        Settings().Clear();
        SetDataRoot("");
    }
};

QTEST_MAIN(TestDlgAutoUpdate)
#include "test_DlgAutoUpdate.moc"
