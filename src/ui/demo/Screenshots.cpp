#include "ui/demo/Screenshots.h"

#include "model/Holiday.h"
#include "model/Holiminder.h"
#include "model/Identity.h"
#include "model/NotificationTexts.h"
#include "model/Reminder.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/dialogs/DlgCheckIdentities.h"
#include "ui/dialogs/DlgNotifications.h"
#include "ui/editors/DlgEditIdentity.h"
#include "ui/widgets/FrameBar.h"
#include "ui/lists/ListView.h"
#include "ui/main/MainWindow.h"
#include "ui/shell/SchemeSkin.h"
#include "ui/shell/Skins.h"
#include "model/CalendarExport.h"
#include "model/VCardImport.h"
#include "ui/main/DlgCalendarExport.h"
#include "ui/main/DlgImportSummary.h"
#include "ui/editors/DlgEditReminder.h"
#include "core/MultiOptions.h"
#include "core/Utf8.h"
#include "greetings/GreetingWorkers.h"
#include "model/ChooserRecipients.h"
#include "ui/dialogs/DlgAutoUpdate.h"
#include "ui/dialogs/DlgChooseGreets.h"
#include "ui/dialogs/DlgFeedback.h"

#include <QPlainTextEdit>
#include <QTreeWidget>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace orlinda {

namespace {

struct TShot {
    int delayMs;
    std::function<void()> action;
};

void Save(QWidget* widget, const QString& file)
{
    widget->grab().save(file, "PNG");
}

// The first holidays that have people to congratulate (at most count), once the notice
// shown before has gone.
std::vector<THoliminder*> BindingsWithPeople(TfrmMain& window, size_t count)
{
    TdlgNotifications& n = window.Notifications();
    n.CloseNotification();
    for (int i = 0; i < 20 && !n.Available(); ++i)
        n.TimerStep();
    std::vector<THoliminder*> due;
    THoliminderList& bindings = window.Project().Bindings();
    for (int i = 0; i < bindings.Count() && due.size() < count; ++i)
        if (!bindings.Get(i)->FNames.empty())
            due.push_back(bindings.Get(i));
    return due;
}

// The notice of the first holiday with people to congratulate.
void ShowHolidayNotice(const QPointer<TfrmMain>& window)
{
    if (!window)
        return;
    const std::vector<THoliminder*> due = BindingsWithPeople(*window, 1);
    if (!due.empty())
        window->Project().ShowHolidayNotification(due.front());
}

void RunSteps(std::shared_ptr<std::vector<TShot>> steps, size_t index)
{
    if (index >= steps->size()) {
        // exit, not quit: quit asks every window to close first, and a window that keeps to
        // the tray on close would keep the program running.
        QCoreApplication::exit(0);
        return;
    }
    QTimer::singleShot((*steps)[index].delayMs, qApp, [steps, index] {
        (*steps)[index].action();
        RunSteps(steps, index + 1);
    });
}

// The person editor on the first person, one picture per page into the paths given.
void AddPersonEditorShots(QPointer<TfrmMain> window, const std::shared_ptr<std::vector<TShot>>& steps,
                          const std::vector<QString>& paths)
{
    auto editor = std::make_shared<QPointer<TdlgEditIdentity>>();
    steps->push_back({100, [window, editor] {
                          if (!window || window->Project().Identities().Count() == 0)
                              return;
                          TProject& project = window->Project();
                          auto* dialog = new TdlgEditIdentity(project.Identities(), project.Holidays(), window);
                          dialog->setAttribute(Qt::WA_DeleteOnClose);
                          dialog->SetNameDays(&project.NameDays(), project.NameDaysForAll());
                          dialog->Load(*project.Identities().Get(0), false);
                          dialog->show();
                          *editor = dialog;
                      }});
    for (size_t i = 0; i < paths.size(); ++i) {
        steps->push_back({100, [editor, i] {
                              if (*editor)
                                  (*editor)->Tabs()->setCurrentIndex(static_cast<int>(i));
                          }});
        steps->push_back({400, [editor, path = paths[i]] {
                              if (*editor)
                                  Save(*editor, path);
                          }});
    }
    steps->push_back({100, [editor] {
                          if (*editor)
                              (*editor)->close();
                      }});
}

// The chooser on the first binding with people (its greetings come from the library, or
// from a service when ORLINDA_SERVICE_URL names one), saved into path.
void AddChooserShot(QPointer<TfrmMain> window, const std::shared_ptr<std::vector<TShot>>& steps, const QString& path)
{
    auto chooser = std::make_shared<QPointer<TdlgChooseGreets>>();
    steps->push_back({100, [window, chooser] {
                          if (!window)
                              return;
                          THoliminderList& bindings = window->Project().Bindings();
                          for (int i = 0; i < bindings.Count(); ++i) {
                              THoliminder* b = bindings.Get(i);
                              if (b->FNames.empty())
                                  continue;
                              TdlgChooseGreets::TContext context;
                              context.project = &window->Project();
                              context.greeter = GreetingThreadOf(window->Project());
                              auto* d = new TdlgChooseGreets(context, *b, window);
                              d->setAttribute(Qt::WA_DeleteOnClose);
                              if (d->Prepare() != ChooserResult::Nothing) {
                                  delete d;
                                  continue;
                              }
                              d->resize(760, 520);
                              d->show();
                              *chooser = d;
                              break;
                          }
                      }});
    steps->push_back({3500, [chooser, path] {
                          if (*chooser) {
                              Save(*chooser, path);
                              (*chooser)->close();
                          }
                      }});
}

// The chooser, the feedback dialog with a message, and the update dialog on a small index
// with change notes.
void AddDialogShots(QPointer<TfrmMain> window, const std::shared_ptr<std::vector<TShot>>& steps,
                    const std::function<QString(const char*)>& file)
{
    AddChooserShot(window, steps, file("dialog-choose-greets.png"));
    auto feedback = std::make_shared<QPointer<TdlgFeedback>>();
    steps->push_back({100, [window, feedback] {
                          if (!window)
                              return;
                          auto* d = new TdlgFeedback(window);
                          d->setAttribute(Qt::WA_DeleteOnClose);
                          TFeedbackRequest request;
                          request.senderName = QStringLiteral("Ирина");
                          request.senderEmail = QStringLiteral("irina@example.com");
                          request.keepSenderInfo = true;
                          d->Load(request);
                          if (auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("memoBugDescription")))
                              memo->setPlainText(QStringLiteral(
                                  "Здравствуйте! Хорошо бы напоминать о праздниках ещё и за неделю."));
                          d->show();
                          *feedback = d;
                      }});
    steps->push_back({600, [feedback, file] {
                          if (*feedback) {
                              Save(*feedback, file("dialog-feedback.png"));
                              (*feedback)->close();
                          }
                      }});
    auto update = std::make_shared<QPointer<TdlgAutoUpdate>>();
    auto index = std::make_shared<TMultiOptions>();
    steps->push_back({100, [window, update, index] {
                          if (!window)
                              return;
                          TMultiOptions notes;
                          notes.SetText(Utf8EncodeWide(
                              u"[2]\r\n<p><b>Сборка 2</b></p>\r\n<ul><li>Новые праздники Украины</li>"
                              u"<li>Исправлены даты православных праздников</li></ul>\r\n"));
                          index->SetText(
                              "[Section_Program]\r\nFile_1=3801088|1|1210333|2|Orlinda\r\n"
                              "File_2=262144|3|81920|4|help.dat\r\nCompression=BZip2\r\n");
                          TOptionsList* holidays = index->FindOrAdd("Section_Holidays");
                          holidays->SetValue("Description_Russian", Utf8EncodeWide(u"Календарь праздников"));
                          holidays->SetValue("Changes_Russian", notes.Text());
                          holidays->SetValue("File_1", "154112|5|154112|5|holidays.dat");
                          TOptionsList* skins = index->FindOrAdd("Section_Skins");
                          skins->SetValue("Description_Russian", Utf8EncodeWide(u"Дополнительные скины"));
                          skins->SetValue("Optional", "TRUE");
                          skins->SetValue("File_1", "98304|6|98304|6|skins\\Autumn.skin");
                          skins->SetValue("File_2", "?|7|0|0|skins\\Winter.skin");
                          auto* d = new TdlgAutoUpdate(*index, "1", true, "Russian", window);
                          d->setAttribute(Qt::WA_DeleteOnClose);
                          d->show();
                          if (d->List()->topLevelItemCount() > 1)
                              d->List()->setCurrentItem(d->List()->topLevelItem(1));
                          *update = d;
                      }});
    steps->push_back({600, [update, file] {
                          if (*update) {
                              Save(*update, file("dialog-auto-update.png"));
                              (*update)->close();
                          }
                      }});
}

} // namespace

void StartScreenshots(TfrmMain& w, const QString& folder)
{
    QDir().mkpath(folder);
    QPointer<TfrmMain> window(&w);
    auto file = [folder](const char* name) { return QDir(folder).filePath(QString::fromLatin1(name)); };
    auto steps = std::make_shared<std::vector<TShot>>();
    // A picture of the main window, or of the notice it shows, once the steps before have
    // settled for the delay.
    const auto shoot = [&](int delay, const char* name, bool notice = false) {
        steps->push_back({delay, [window, path = file(name), notice] {
                              if (window)
                                  Save(notice ? static_cast<QWidget*>(&window->Notifications()) : window.data(), path);
                          }});
    };
    auto page = [window](int entry, int pageIndex) {
        if (!window)
            return;
        window->Bar()->Expand(entry);
        window->EntryClicked(entry);
        if (pageIndex >= 0)
            window->ShowPage(pageIndex);
    };
    steps->push_back({800, [window] {
                          if (!window)
                              return;
                          window->setWindowState(Qt::WindowNoState);
                          window->resize(900, 640);
                          window->ShowFromTray();
                          for (TListView* v : {window->PeopleView(), window->RemindersView(), window->HolidaysView()})
                              v->AutoFit(window->Pages()->width());
                      }});
    steps->push_back({500, [page] { page(TfrmMain::EntryPeople, TfrmMain::PagePeople); }});
    shoot(400, "main-people.png");
    steps->push_back({100, [page] { page(TfrmMain::EntryReminders, TfrmMain::PageReminders); }});
    shoot(400, "main-reminders.png");
    steps->push_back({100, [page] { page(TfrmMain::EntryHolidays, TfrmMain::PageHolidays); }});
    shoot(400, "main-holidays.png");
    steps->push_back({100, [page] { page(TfrmMain::EntryHelp, TfrmMain::PageHelp); }});
    shoot(600, "main-help.png");
    steps->push_back({100, [page] { page(TfrmMain::EntrySchedule, TfrmMain::PageSchedule); }});
    shoot(400, "main-schedule.png");
    // The notifications: a reminder with its snooze menu button, then a holiday.
    steps->push_back({100, [window] {
                          if (!window)
                              return;
                          window->Notifications().CloseNotification();
                          TReminderList& list = window->Project().Reminders();
                          if (list.Count() > 0)
                              window->Project().ShowReminderNotification(list.Get(0));
                      }});
    shoot(1200, "notification-reminder.png", true);
    steps->push_back({100, [window] { ShowHolidayNotice(window); }});
    shoot(1200, "notification-holiday.png", true);
    // The same notice made the active window: the keyboard focus drawn on its first button.
    steps->push_back({100, [window] {
                          if (!window)
                              return;
                          TdlgNotifications& n = window->Notifications();
                          n.activateWindow();
                          if (QToolButton* first = n.ActionButton(0); first && first->isVisible())
                              first->setFocus(Qt::TabFocusReason);
                      }});
    shoot(600, "notification-keyboard.png", true);
    // Several holidays due at once: one notice lists them.
    steps->push_back({100, [window] {
                          if (!window)
                              return;
                          window->Project().ShowHolidaysNotification(BindingsWithPeople(*window, 3));
                      }});
    shoot(1200, "notification-holidays.png", true);
    steps->push_back({100, [window, file] {
                          if (!window)
                              return;
                          window->Notifications().CloseNotification();
                          TAlphaDialog dialog(window);
                          dialog.Prepare(DialogCaptions().confirm,
                                         QString::fromUtf16(notify::kConfirmDeleteReminder), DialogConfirmation,
                                         QStringLiteral("Да|Нет"));
                          QTimer::singleShot(700, &dialog, [&dialog, file] {
                              Save(&dialog, file("dialog-confirm.png"));
                              dialog.done(0);
                          });
                          dialog.exec();
                      }});
    // The preference pages, then the reminder editor on both its pages.
    const std::pair<int, const char*> prefPages[] = {{PrefMail, "prefs-mail.png"},
                                                     {PrefGeneral, "prefs-general.png"},
                                                     {PrefUpdates, "prefs-updates.png"},
                                                     {PrefSound, "prefs-sound.png"},
                                                     {PrefSocial, "prefs-social.png"}};
    for (const auto& [pref, name] : prefPages) {
        steps->push_back({100, [window, pref = pref] {
                              if (window)
                                  window->ShowPreferencePage(pref);
                          }});
        steps->push_back({500, [window, file, name = name] { if (window) Save(window, file(name)); }});
    }
    steps->push_back({100, [window, file] {
                          if (!window)
                              return;
                          TReminder reminder;
                          TReminderList& list = window->Project().Reminders();
                          if (list.Count() > 0)
                              reminder.Assign(list.Get(0));
                          TdlgEditReminder dialog(window);
                          dialog.Load(reminder, list.Count() == 0);
                          auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("pcPages"));
                          QTimer::singleShot(700, &dialog, [&dialog, tabs, file] {
                              Save(&dialog, file("reminder-editor.png"));
                              if (tabs)
                                  tabs->setCurrentIndex(1);
                          });
                          QTimer::singleShot(1200, &dialog, [&dialog, file] {
                              Save(&dialog, file("reminder-editor-sound.png"));
                              dialog.done(0);
                          });
                          dialog.exec();
                      }});
    // The person editor, one picture per page, and the holiday recipients dialog.
    AddPersonEditorShots(window, steps,
                         {file("editor-person-general.png"), file("editor-person-wedding.png"),
                          file("editor-person-holidays.png"), file("editor-person-channel.png")});
    steps->push_back({100, [window, file] {
                          if (!window)
                              return;
                          TProject& project = window->Project();
                          for (int i = 0; i < project.Holidays().Count(); ++i) {
                              const THoliday* h = project.Holidays().Get(i);
                              if (h->FID <= 2 || h->IsHidden() || !h->FSex.empty())
                                  continue;
                              TdlgCheckIdentities dialog(project.Identities(), *h, window);
                              QTimer::singleShot(600, &dialog, [&dialog, file] {
                                  Save(&dialog, file("dialog-recipients.png"));
                                  dialog.reject();
                              });
                              dialog.exec();
                              break;
                          }
                      }});
    // --- the greeting chooser, the feedback and the update dialogs ----------------------
    AddDialogShots(window, steps, file);
    // The summary of a contacts import (a small phone export with one person already in the
    // list and one card without a name) and the calendar export's choices.
    steps->push_back({100, [window, file] {
                          if (!window)
                              return;
                          const TIdentityList& people = window->Project().Identities();
                          const std::string present =
                              people.Count() > 0 ? Utf8EncodeWide(people.Get(0)->FDisplayName) : std::string();
                          TVCardSource source;
                          source.file = "contacts.vcf";
                          source.bytes = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Светлана Орлова\r\nBDAY:--0714\r\n"
                                         "EMAIL;TYPE=INTERNET:sveta@example.ru\r\nEND:VCARD\r\n"
                                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Андрей Волков\r\nBDAY:1979-11-02\r\n"
                                         "END:VCARD\r\n"
                                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + present +
                                         "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nTEL:+79001234567\r\n"
                                         "END:VCARD\r\n";
                          TVCardImportPlan plan = PlanVCardImport({source}, people);
                          TdlgImportSummary dialog(plan, window);
                          QTimer::singleShot(600, &dialog, [&dialog, file] {
                              Save(&dialog, file("dialog-import-vcard.png"));
                              dialog.reject();
                          });
                          dialog.exec();
                      }});
    steps->push_back({100, [window, file] {
                          if (!window)
                              return;
                          TCalendarExportOptions options;
                          options.year = QDate::currentDate().year();
                          TdlgCalendarExport dialog(options, window);
                          QTimer::singleShot(600, &dialog, [&dialog, file] {
                              Save(&dialog, file("dialog-export-ics.png"));
                              dialog.reject();
                          });
                          dialog.exec();
                      }});
    // --- the system look in the dark: the main window, a notice, the chooser, the person --
    steps->push_back({100, [] {
                          TSkinManager::Instance().SetColorScheme(TColorScheme::Dark);
                          TSkinManager::Instance().Apply(QString::fromLatin1(kSystemSkin));
                      }});
    steps->push_back({300, [page] { page(TfrmMain::EntryPeople, TfrmMain::PagePeople); }});
    shoot(400, "dark-main-people.png");
    steps->push_back({100, [window] { ShowHolidayNotice(window); }});
    shoot(1200, "dark-notification-holiday.png", true);
    steps->push_back({100, [window] {
                          if (window)
                              BindingsWithPeople(*window, 0);  // the notice goes
                      }});
    AddChooserShot(window, steps, file("dark-dialog-choose-greets.png"));
    AddPersonEditorShots(window, steps, {file("dark-editor-person-general.png")});
    RunSteps(steps, 0);
}

} // namespace orlinda
