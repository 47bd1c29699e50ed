// OrlindaContact, the submission module: started by the main program with -H (its process
// id), -S (skins folder), -s (skin) and -V (interactive); posts greetings on the social
// networks through an embedded browser and reports back over shared memory.
#include "platform/InstanceLock.h"
#include "platform/SharedMemory.h"
#include "submission/channel/ChannelBlock.h"
#include "submission/module/FrmMain.h"
#include "submission/module/HostCheck.h"
#include "submission/module/HostProvider.h"
#include "submission/module/ModuleSwitches.h"

#include "ui/support/QtTranslations.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <exception>
#include <memory>

using namespace orlinda;

namespace {

// Asked to end (the worker's kill sends SIGTERM first): end normally, so the shared blocks
// and the lock are let go.
std::atomic<bool> g_endRequested{false};

extern "C" void RequestEnd(int)
{
    g_endRequested = true;
}

} // namespace

int main(int argc, char** argv)
{
    // One module per user (and per channel tag): a second start ends silently.
    TInstanceLock instance(ChannelBlockName("OrlindaContact"));
    if (!instance.TryAcquire())
        return 0;
    auto mapping = TSharedMemory::Create(ChannelBlockName("OrlindaContact_Mapping"), 256);
    if (!mapping)
        return 0;

    TOptionsList options;
    ReadModuleSwitches(ModuleParameters(argc, argv), options);
    if (!IsHostAlive(options.GetValue("HostHandle")))
        return 0;

    std::signal(SIGTERM, RequestEnd);
    std::signal(SIGINT, RequestEnd);
    std::signal(SIGHUP, RequestEnd);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orlinda Contact"));
    orlinda::InstallRussianQtTranslations(app);

    int result = 0;
    try {
        auto form = std::make_unique<TfrmMain>(options, nullptr, true);
        QPointer<TfrmMain> target(form.get());
        auto provider = std::make_unique<THostProvider>([target](const TOptionsList& commands) {
            TfrmMain* f = target.data();
            if (!f)
                return;
            QMetaObject::invokeMethod(f, [f, commands] { f->OnCommand(commands); }, Qt::QueuedConnection);
        });
        form->SetSink(provider.get());
        QTimer endWatch;
        QObject::connect(&endWatch, &QTimer::timeout, [&] {
            if (g_endRequested) {
                form->Closing = true;
                QApplication::quit();
            }
        });
        endWatch.start(100);
        if (options.GetBool("Interactive"))
            form->show();
        else
            form->showMinimized();
        result = app.exec();
        form->Closing = true;
        form->SetSink(nullptr);
        provider.reset();
        form.reset();
    } catch (const std::exception&) {
        result = 1;
    }
    return result;
}
