// The greeting chooser opening for a holiday that names 10,000 people, half of them with a
// greeting waiting in the queue, with the shipped greeting library and no service: from
// the call to the window painted with its first row and that row's text.
// Before: 13 s with the window frozen (a widget item per person, each person and the queue
// looked up by a scan per row).
//   bench_ui_chooser_open [N]
#include "core/Clock.h"
#include "core/OptionsList.h"
#include "core/Utf8.h"
#include "greetings/GreetingThread.h"
#include "greetings/GreetingWorkers.h"
#include "model/Holiminder.h"
#include "model/Paths.h"
#include "model/Project.h"
#include "ui/dialogs/DlgChooseGreets.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace orlinda;

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir folder;
    TOptionsList settings;
    TProject project(TProjectFiles::InFolder(folder.path().toStdString()), GreetingWorkers({}, &settings), &settings);
    std::vector<std::unique_ptr<TIdentity>> people;
    TOptionsList recipients;
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<TIdentity>();
        p->FName = "K" + std::to_string(i);
        p->FDisplayName = u"Клиент " + Utf8DecodeWide(std::to_string(i));
        p->FEmail = "c" + std::to_string(i) + "@example.org";
        recipients.SetValue(p->FName, Utf8EncodeWide(p->FDisplayName));
        if (i % 2) {
            auto g = std::make_unique<TGreeting>();
            g->FName = "G" + std::to_string(i);
            g->FHolidayID = 1;
            g->FIdentityCRC = IdentityCRC(p->FDisplayName);
            project.Greetings().Add(std::move(g));
        }
        people.push_back(std::move(p));
    }
    project.AddIdentities(std::move(people));
    THoliminder binding;
    binding.FName = "1";
    binding.FTitle = u"День рождения";
    binding.FDate = DateOf(Now());
    binding.FRecipients = recipients.Text();

    TdlgChooseGreets::TContext context;
    context.project = &project;
    context.greeter = GreetingThreadOf(project);
    const auto start = std::chrono::steady_clock::now();
    TdlgChooseGreets dialog(context, binding);
    const int prepared = dialog.Prepare();
    dialog.show();
    QCoreApplication::processEvents();
    dialog.Users()->viewport()->repaint();
    const auto shown = std::chrono::steady_clock::now();
    const bool hasText = !dialog.MessageText()->toPlainText().isEmpty();
    const auto t0 = std::chrono::steady_clock::now();
    constexpr int kSteps = 200;
    for (int i = 0; i < kSteps; ++i)
        dialog.Next();
    const auto t1 = std::chrono::steady_clock::now();
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("chooser for %d recipients (half queued): %.0f ms to the window with its first row and text "
                "(target < 300 ms; before: 13 s frozen); rows %d, first text %s, prepare %d\n"
                "next text for the focused recipient: %.3f ms each (target < 1 ms)\n",
                n, ms(start, shown), dialog.Users()->model()->rowCount(), hasText ? "shown" : "missing", prepared,
                ms(t0, t1) / kSteps);
    return 0;
}
