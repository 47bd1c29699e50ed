// The main window while 10,000 people are added to its list one at a time (each through
// Identities().Add, as an import or another part of the program adds them): the people list
// follows every addition, the holiday list and users.dat follow once the event loop gets
// to them. Before: every addition rebuilt the bindings and wrote users.dat (quadratic).
//   bench_ui_people_adding [N]
#include "core/DateTime.h"
#include "model/Identity.h"
#include "model/Paths.h"
#include "model/Project.h"
#include "model/Settings.h"
#include "ui/main/MainWindow.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListModels.h"

#include <QApplication>
#include <QTemporaryDir>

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
    QTemporaryDir root;
    SetDataRoot(root.path().toStdString());
    CreateFolders();
    LoadSettings();
    TfrmMain::TOptions options;
    options.files = TProjectFiles::FromAppPaths();
    options.trayIcon = false;
    TfrmMain window(std::move(options));
    window.show();
    QCoreApplication::processEvents();

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<TIdentity>();
        p->FName = "K" + std::to_string(i);
        const std::string number = std::to_string(i);
        p->FDisplayName = u"Человек " + std::u16string(number.begin(), number.end());
        p->FBirthday = EncodeDate(1960 + i % 40, 1 + i % 12, 1 + i % 28);
        p->FEmail = "p" + number + "@example.org";
        window.Project().Identities().Add(std::move(p));
    }
    const auto added = std::chrono::steady_clock::now();
    QCoreApplication::processEvents(); // the coalesced rebuild and save
    const auto settled = std::chrono::steady_clock::now();
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("%d people added one at a time with the window following: %.0f ms to add, %.0f ms with the "
                "bindings rebuilt and users.dat written (target < 1000 ms; before: ~10 ms a person at 10,000)\n"
                "rows shown: %d people, %d holidays\n",
                n, ms(start, added), ms(start, settled), window.PeopleView()->Proxy()->rowCount(),
                window.HolidaysView()->Proxy()->rowCount());
    return 0;
}
