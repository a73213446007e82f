// Check boxes and the segmented level bar: which picture is
// drawn for which state (sampled pixels), sizes, clicks and lit segments.

#include "controlart.h"
#include "widgetkit/qjxcheckbox.h"
#include "widgetkit/qlumpprogress.h"

#include <QSignalSpy>
#include <cmath>
#include <QtTest>
#include <memory>

namespace {
const QColor kOn(0, 200, 0);
const QColor kOff(0, 0, 200);
const QColor kMixed(220, 220, 0);
const QColor kDisabled(200, 0, 0);
}

// Tests for QJXCheckBox and QLumpProgress; the check-box tests share the pictures written in
// init().
class TestBoxes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void picturesSizeTheCheckAndText();
    void twoFramesShowTheDisabledHalf();
    void pictureIsCentredVertically();
    void partialStateNeverDrawsTheUncheckedLook();
    void adjustSizeFitsPictureAndText();
    void clickAnywhereToggles();
    void missingOrNullPicturesLeaveQtPainting();

    void lumpsLitByValue();
    void lumpsDrawnWhereExpected();
    void verticalLumpsFromTheBottom();
    void lumpPicturesAndRadius();

private:
    // Held by the test, so that the last one's folder goes with it.
    std::unique_ptr<ControlArt> m_art;
    // Paths of the 32x32 pictures: three single-colour ones and two two-frame strips whose second
    // frame is the disabled colour.
    QString m_on, m_off, m_mixed, m_onTwo, m_offTwo;
};

void TestBoxes::init()
{
    // Qt Test calls init() before every test function, so each test gets a new ControlArt with
    // freshly written pictures, and assigning m_art releases the previous one.
    m_art = std::make_unique<ControlArt>();
    m_on = m_art->solid(QStringLiteral("on.png"), 32, 32, kOn);
    m_off = m_art->solid(QStringLiteral("off.png"), 32, 32, kOff);
    m_mixed = m_art->solid(QStringLiteral("mixed.png"), 32, 32, kMixed);
    m_onTwo = m_art->strip(QStringLiteral("on2.png"), 32, 32, {kOn, kDisabled});
    m_offTwo = m_art->strip(QStringLiteral("off2.png"), 32, 32, {kOff, kDisabled});
}

void TestBoxes::picturesSizeTheCheckAndText()
{
    QJXCheckBox box;
    box.resize(100, 12);
    // The last argument false reads each picture as one frame. From the 32-pixel pictures the test
    // expects a 16x16 check area, text starting at 21 (16 plus a 5-pixel gap), and the height
    // raised from 12 to 16 while the width of 100 is kept.
    box.setCheckImage(m_on, m_off, QString(), false);
    QVERIFY(box.isCustomDraw());
    QCOMPARE(box.checkRect().size(), QSize(16, 16));
    QCOMPARE(box.textRect().left(), 21);
    QCOMPARE(box.height(), 16);
    QCOMPARE(box.width(), 100);
}

void TestBoxes::twoFramesShowTheDisabledHalf()
{
    QJXCheckBox box;
    box.resize(60, 16);
    // With true the strips are read as two frames, so the sample at (8, 8), the check's centre,
    // must show the unchecked colour, then the checked colour, then the shared disabled colour.
    box.setCheckImage(m_onTwo, m_offTwo, QString(), true);
    QCOMPARE(box.checkRect().size(), QSize(16, 16));
    QVERIFY(near(grabImage(&box).pixelColor(8, 8), kOff));
    box.setChecked(true);
    QVERIFY(near(grabImage(&box).pixelColor(8, 8), kOn));
    box.setEnabled(false);
    QVERIFY(near(grabImage(&box).pixelColor(8, 8), kDisabled));
}

void TestBoxes::pictureIsCentredVertically()
{
    QJXCheckBox box;
    box.resize(60, 30);
    box.setCheckImage(m_on, m_off, QString(), false);
    // The widget is 30 high and the picture 16, so the picture should start at (30 - 16) / 2 = 7
    // and cover rows 7..22: rows 8 and 21 fall inside it, rows 3 and 26 outside.
    const QImage image = grabImage(&box);
    QVERIFY(!near(image.pixelColor(8, 3), kOff));
    QVERIFY(near(image.pixelColor(8, 8), kOff));
    QVERIFY(near(image.pixelColor(8, 21), kOff));
    QVERIFY(!near(image.pixelColor(8, 26), kOff));
}

void TestBoxes::partialStateNeverDrawsTheUncheckedLook()
{
    QJXCheckBox box;
    box.resize(60, 16);
    box.setTristate(true);
    box.setCheckImage(m_on, m_off, QString(), false);
    const QImage unchecked = grabImage(&box);
    box.setCheckState(Qt::PartiallyChecked);
    const QImage partial = grabImage(&box);
    // With tristate on and no third picture, the partial state must still look different from
    // unchecked.
    QVERIFY(partial != unchecked);
    // The mark sits in the middle of the unchecked picture, whose edge shows.
    QVERIFY(!near(partial.pixelColor(8, 8), kOff));
    QVERIFY(near(partial.pixelColor(1, 1), kOff));
    box.setCheckState(Qt::Checked);
    QVERIFY(near(grabImage(&box).pixelColor(8, 8), kOn));

    QJXCheckBox withOwn;
    withOwn.resize(60, 16);
    withOwn.setTristate(true);
    // With its own third picture, the partial state shows that picture at the centre instead of a
    // mark.
    withOwn.setCheckImage(m_on, m_off, m_mixed, false);
    withOwn.setCheckState(Qt::PartiallyChecked);
    QVERIFY(near(grabImage(&withOwn).pixelColor(8, 8), kMixed));
}

void TestBoxes::adjustSizeFitsPictureAndText()
{
    QJXCheckBox box;
    box.setCheckImage(m_on, m_off, QString(), false);
    box.setText(QStringLiteral("On"));
    box.adjustSize();
    const QFontMetricsF fm(box.font());
    // Expected width: the 16-pixel check, then the text advance rounded up, then the 5-pixel gap;
    // the height is the larger of the check and the font's line height.
    QCOMPARE(box.width(), 16 + int(std::ceil(fm.horizontalAdvance(QStringLiteral("On")))) + 5);
    QCOMPARE(box.height(), qMax(16, QFontMetrics(box.font()).height()));
    // The whole text fits: nothing is elided.
    box.setText(QStringLiteral("Some selected"));
    box.adjustSize();
    // The text area starts at x = 21 and takes the rest of the width; eliding within it must give
    // back the text unchanged.
    const QRect text(21, 0, box.width() - 21, box.height());
    QCOMPARE(QFontMetrics(box.font()).elidedText(box.text(), Qt::ElideRight, text.width()), box.text());
    box.setText(QString());
    box.adjustSize();
    // With no text no gap is added, so the width is the check alone.
    QCOMPARE(box.width(), 16);
}

void TestBoxes::clickAnywhereToggles()
{
    QJXCheckBox box;
    box.resize(200, 16);
    box.setCheckImage(m_on, m_off, QString(), false);
    box.setText(QStringLiteral("Split"));
    QSignalSpy toggled(&box, SIGNAL(toggled(bool)));
    // x = 190 lies far right, over the text, and x = 2 over the picture; both must toggle, giving
    // two toggled signals.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(190, 8));
    QVERIFY(box.isChecked());
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(2, 8));
    QVERIFY(!box.isChecked());
    QCOMPARE(toggled.count(), 2);
}

void TestBoxes::missingOrNullPicturesLeaveQtPainting()
{
    QJXCheckBox box;
    // A path that does not exist turns custom drawing off; valid pictures turn it back on.
    box.setCheckImage(m_art->path(QStringLiteral("none.png")), m_off, QString(), false);
    QVERIFY(!box.isCustomDraw());
    box.setCheckImage(m_on, m_off, QString(), false);
    QVERIFY(box.isCustomDraw());
    // Null paths with the extra true argument also return to Qt's own painting, and the grab
    // checks that this painting still runs.
    box.setCheckImage(nullptr, nullptr, nullptr, false, true);
    QVERIFY(!box.isCustomDraw());
    grabImage(&box);
}

void TestBoxes::lumpsLitByValue()
{
    QLumpProgress bar;
    bar.resize(141, 21);
    // At 141 pixels wide the bar holds 20 lumps with a pitch of 7 (5 drawn, 2 gap), so lump 19
    // ends at x = 137.
    QCOMPARE(bar.lumpCount(), 20);
    // Pairs of value and expected lit lumps; the counts are pinned exactly, e.g. 0.5 of 20 lumps
    // lights 11.
    const QVector<QPair<double, int>> cases = {{0.5, 11}, {0.1, 3}, {0.05, 1}, {0.0, 0}};
    for (const auto &c : cases) {
        bar.setValue(c.first);
        QCOMPARE(bar.litCount(), c.second);
    }
    bar.setValue(50);
    // The test expects 50 to be stored as 0.5 and to light the same 11 lumps.
    QCOMPARE(bar.value(), 0.5);
    QCOMPARE(bar.litCount(), 11);
}

void TestBoxes::lumpsDrawnWhereExpected()
{
    QLumpProgress bar;
    bar.resize(141, 21);
    bar.setBottomLumpColor(QColor(0, 0, 255));
    bar.setTopLumpColor(QColor(255, 0, 0));
    bar.setValue(0.5);
    const QImage image = grabImage(&bar);
    // Lump i spans x = 7i .. 7i + 4; lumps 0..10 are lit.
    QVERIFY(near(image.pixelColor(2, 10), QColor(255, 0, 0)));
    // x = 72 lies in lump 10 (70..74), the last lit one, and x = 79 in lump 11 (77..81), the first
    // unlit one; lit lumps use the top colour, unlit lumps the bottom colour.
    QVERIFY(near(image.pixelColor(72, 10), QColor(255, 0, 0)));
    QVERIFY(near(image.pixelColor(79, 10), QColor(0, 0, 255)));
    QVERIFY(near(image.pixelColor(135, 10), QColor(0, 0, 255)));
    // Gaps and the last three columns stay empty.
    QVERIFY(!near(image.pixelColor(6, 10), QColor(0, 0, 255))
            && !near(image.pixelColor(6, 10), QColor(255, 0, 0)));
    // x = 139 lies past lump 19, which ends at x = 137.
    QVERIFY(!near(image.pixelColor(139, 10), QColor(0, 0, 255)));
}

void TestBoxes::verticalLumpsFromTheBottom()
{
    QLumpProgress bar;
    bar.setOrientation(Qt::Vertical);
    bar.resize(21, 140);
    bar.setBottomLumpColor(QColor(0, 0, 255));
    bar.setTopLumpColor(QColor(255, 0, 0));
    bar.setValue(0.5);
    // At 140 pixels high the bar is expected to light 10 lumps at 0.5, one fewer than the 141-wide
    // horizontal bar.
    QCOMPARE(bar.litCount(), 10);
    const QImage image = grabImage(&bar);
    // Lump 0 is at the bottom and spans y = 135..139, so y = 137 shows the lit colour.
    QVERIFY(near(image.pixelColor(10, 137), QColor(255, 0, 0)));
    // Lump 9 spans y = 140 - 5 - 63 = 72 .. 76; lump 10 is unlit.
    QVERIFY(near(image.pixelColor(10, 74), QColor(255, 0, 0)));
    // y = 67 lies in lump 10 (65..69), the first unlit lump, drawn in the bottom colour.
    QVERIFY(near(image.pixelColor(10, 67), QColor(0, 0, 255)));
}

void TestBoxes::lumpPicturesAndRadius()
{
    QLumpProgress bar;
    bar.resize(141, 21);
    bar.setRadius(10);
    // A radius of 10 is expected to read back as 2 on this 21-pixel-high bar.
    QCOMPARE(bar.radius(), 2);
    bar.setTopImage(m_art->solid(QStringLiteral("lit.png"), 8, 30, QColor(255, 255, 0)));
    // With only the lit picture set, the lump size is 5 and the height stays 21; adding the unlit
    // picture is expected to give a lump size of 4 and a height of 15.
    QCOMPARE(bar.lumpSize(), 5);
    QCOMPARE(bar.height(), 21);
    bar.setBottomImage(m_art->solid(QStringLiteral("unlit.png"), 8, 30, QColor(0, 255, 255)));
    QCOMPARE(bar.lumpSize(), 4);
    QCOMPARE(bar.height(), 15);
    bar.setValue(1.0);
    const QImage image = grabImage(&bar);
    // At 1.0 every lump is lit, so the first lump shows the lit picture's yellow.
    QVERIFY(near(image.pixelColor(1, 7), QColor(255, 255, 0)));
}

QTEST_MAIN(TestBoxes)
#include "tst_boxes.moc"
