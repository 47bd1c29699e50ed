// The progress animation takes two shades of the skin's main colour.
#include "submission/module/ProgressAnimation.h"

#include <QTest>

using namespace orlinda;

class TestProgressAnimation : public QObject {
    Q_OBJECT

private slots:
    void shades_data()
    {
        QTest::addColumn<QColor>("main");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        // A light colour is the light grey's shade; the dark grey's is 40 darker.
        QTest::newRow("light") << QColor(0x65, 0x91, 0xcd) << QColor(0x65, 0x91, 0xcd) << QColor(0x3d, 0x69, 0xa5);
        QTest::newRow("light, clamped") << QColor(20, 200, 30) << QColor(20, 200, 30) << QColor(0, 160, 0);
        // 76*R + 150*G + 30*B below 100*256: the dark grey's shade, the light one 40 lighter.
        QTest::newRow("dark") << QColor(40, 50, 60) << QColor(80, 90, 100) << QColor(40, 50, 60);
        QTest::newRow("dark, clamped") << QColor(250, 0, 0) << QColor(255, 40, 40) << QColor(250, 0, 0);
    }
    void shades()
    {
        QFETCH(QColor, main);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        const auto [l, d] = TProgressAnimation::Shades(main);
        QCOMPARE(l, light);
        QCOMPARE(d, dark);
    }

    void framesTakeOnlyTheShades()
    {
        TProgressAnimation animation;
        animation.Recolour(QColor(40, 50, 60));
        QVERIFY(animation.Count() > 1);
        const QImage frame = animation.Frame(0).toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                colours.insert(frame.pixel(x, y));
        QCOMPARE(colours, (QSet<QRgb>{qRgba(0, 0, 0, 0), QColor(80, 90, 100).rgb(), QColor(40, 50, 60).rgb()}));
    }
};

QTEST_MAIN(TestProgressAnimation)
#include "test_ProgressAnimation.moc"
