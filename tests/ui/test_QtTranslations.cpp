// Qt's own texts (standard buttons, file dialogs, text box menus) come in Russian.
#include "ui/support/QtTranslations.h"

#include <QApplication>
#include <QtTest>

class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void standardTextsAreRussian()
    {
        orlinda::InstallRussianQtTranslations(*qApp);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        QCOMPARE(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("&Копировать"));
        QCOMPARE(QLocale().language(), QLocale::Russian);
    }
};

QTEST_MAIN(TestQtTranslations)
#include "test_QtTranslations.moc"
