// The module's command line as the main program writes it.
#include "core/OptionsList.h"
#include "submission/module/ModuleSwitches.h"

#include <QTest>

using namespace orlinda;

class TestModuleSwitches : public QObject {
    Q_OBJECT

private slots:
    void switches_data()
    {
        QTest::addColumn<QStringList>("argv");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("skins");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("interactive");
        QTest::newRow("separate arguments")
            << QStringList{"-H123", "\"-S/usr/share/skins/\"", "\"-sOffice2007 Blue (internal)\"", "-VTRUE"}
            << "123" << "/usr/share/skins/" << "Office2007 Blue (internal)" << "TRUE";
        QTest::newRow("folder ending in a backslash before the quote")
            << QStringList{"-H1", "\"-SC:\\Skins\\\"", "-VFALSE"} << "1" << "C:\\Skins\\" << "" << "FALSE";
        QTest::newRow("whole line in one argument")
            << QStringList{"-H7 \"-S/my skins/\" \"-sSpring Green (internal)\" -VFALSE"}
            << "7" << "/my skins/" << "Spring Green (internal)" << "FALSE";
        QTest::newRow("already split, spaces kept") << QStringList{"-S/my skins/", "-s  Graphite  "} << ""
                                                    << "/my skins/" << "Graphite" << "";
        QTest::newRow("unknown letters and plain words ignored")
            << QStringList{"-X5", "-", "H9", "/H9", "-H"} << "" << "" << "" << "";
    }
    void switches()
    {
        QFETCH(QStringList, argv);
        QFETCH(QString, host);
        QFETCH(QString, skins);
        QFETCH(QString, skin);
        QFETCH(QString, interactive);
        std::vector<std::string> storage{"OrlindaContact"};
        for (const QString& a : argv)
            storage.push_back(a.toStdString());
        std::vector<char*> args;
        for (auto& s : storage)
            args.push_back(s.data());
        TOptionsList options;
        ReadModuleSwitches(ModuleParameters(static_cast<int>(args.size()), args.data()), options);
        QCOMPARE(QString::fromStdString(options.GetValue("HostHandle")), host);
        QCOMPARE(QString::fromStdString(options.GetValue("SkinsDir")), skins);
        QCOMPARE(QString::fromStdString(options.GetValue("Skin")), skin);
        QCOMPARE(QString::fromStdString(options.GetValue("Interactive")), interactive);
    }
};

QTEST_GUILESS_MAIN(TestModuleSwitches)
#include "test_ModuleSwitches.moc"
