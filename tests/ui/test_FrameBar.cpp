// The sidebar's headings, its sections' buttons and a drop-down list show the keyboard
// focus in every skin: each looks different with the focus than without it.
#include "ui/shell/Skins.h"
#include "ui/widgets/FrameBar.h"
#include "ui/lists/ImageLists.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace orlinda;

// Each test function runs once per skin row, and the focus check is repeated for four kinds of
// control.
class TestFrameBar : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before any _data function, so the skins are registered by the time the data
    // function reads their names.
    void initTestCase()
    {
        TImageLists::Instance().Load();
        TSkinManager::Instance().RegisterBuiltIns();
    }

    void theKeyboardFocusIsDrawnOnHeadingsAndSectionButtons_data()
    {
        QTest::addColumn<QString>("skin");
        // One row per registered skin, named after it, so a failure names the skin that draws no
        // focus.
        for (const QString& name : TSkinManager::Instance().Names())
            QTest::newRow(qPrintable(name)) << name;
    }

    void theKeyboardFocusIsDrawnOnHeadingsAndSectionButtons()
    {
        QFETCH(QString, skin);
        // The skin is applied before any widget exists, so every control below is built under it.
        TSkinManager::Instance().Apply(skin);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* bar = new TFrameBar(&window);
        auto* combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("Россия"), QStringLiteral("Все страны")});
        column->addWidget(bar);
        column->addWidget(combo);
        QPushButton* inSection = nullptr;
        // inSection stays null until the bar calls this factory; the QVERIFY after showing
        // confirms the first section was built and holds the button.
        bar->AddEntry(QStringLiteral("Люди"), QIcon(), [&inSection](QWidget* parent) {
            auto* section = new QWidget(parent);
            auto* layout = new QVBoxLayout(section);
            inSection = new QPushButton(QStringLiteral("Добавить"), section);
            layout->addWidget(inSection);
            AlignSectionButtons({inSection});
            return section;
        });
        // A second heading with no section gives focus somewhere to go that is neither the first
        // heading nor the section's button.
        bar->AddEntry(QStringLiteral("Справка"), QIcon(), {});
        bar->Expand(0);
        window.resize(TFrameBar::kWidth + 20, 360);
        window.show();
        window.activateWindow();
        // Focus is only given to widgets of an active window, so the grabs below would not differ
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(inSection);

        const QList<QWidget*> controls = {bar->Title(0), inSection, bar->Title(1), combo};
        for (QWidget* w : controls) {
            // Somewhere else first, then here by Tab.
            QWidget* other = w == bar->Title(1) ? bar->Title(0) : bar->Title(1);
            // For the second heading the first heading takes the focus instead, so focus really
            // moves before each control gets it.
            other->setFocus(Qt::TabFocusReason);
            QVERIFY(!w->hasFocus());
            const QImage without = w->grab().toImage();
            w->setFocus(Qt::TabFocusReason);
            QVERIFY(w->hasFocus());
            // The class name in the message tells which control drew the same picture with and
            // without focus.
            QVERIFY2(w->grab().toImage() != without, qPrintable(w->metaObject()->className()));
        }
    }
};

QTEST_MAIN(TestFrameBar)
#include "test_FrameBar.moc"
