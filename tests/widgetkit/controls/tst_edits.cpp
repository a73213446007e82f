// Drawn edits, spin box and time editors: icon placement, validators,
// placeholder colours, arrow buttons and their press-and-hold repeat.

#include "controlart.h"
#include "widgetkit/qjxbasebutton.h"
#include "widgetkit/qjxdatetimeedit.h"
#include "widgetkit/qjxdoublespinbox.h"
#include "widgetkit/qjxlineedit.h"
#include "widgetkit/qjxtextedit.h"

#include <QAbstractEventDispatcher>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextEdit>
#include <QValidator>
#include <QtTest>
#include <memory>

namespace {

// The arrows' press-and-hold repeat runs on a 100 ms coarse timer of the
// editor. The tests deliver that timer's ticks themselves (the event loop does
// not run meanwhile), so what each tick does is checked exactly.
class RepeatTicks
{
public:
    explicit RepeatTicks(QObject *owner) : m_owner(owner) {}

    // Ids of the editor's running 100 ms coarse timers.
    QList<int> running() const
    {
        QList<int> ids;
        // Only timers registered on the editor object itself are listed; the interval and type
        // filter picks the repeat timer out of any other timer the editor holds.
        const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(m_owner);
        for (const auto &t : timers)
            if (t.interval == 100 && t.timerType == Qt::CoarseTimer)
                ids.append(t.timerId);
        return ids;
    }

    // Delivers n ticks of the one running repeat timer.
    bool tick(int n = 1)
    {
        const QList<int> ids = running();
        // No match, or several, makes the call fail instead of ticking a guessed id, so a repeat
        // timer left running by an earlier press shows up as a failure.
        if (ids.size() != 1)
            return false;
        for (int i = 0; i < n; ++i) {
            // A QTimerEvent that carries the real id is what the editor sees on a genuine timeout;
            // sendEvent delivers it at once, so each tick's effect can be checked on return.
            QTimerEvent event(ids.first());
            QCoreApplication::sendEvent(m_owner, &event);
        }
        return true;
    }

private:
    QObject *m_owner;
};

} // namespace

class TestEdits : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void iconIsPlacedAndCentred();
    void missingBackgroundEndsCustomDrawing();
    void onlyNumbersAreAccepted();
    void placeholderColourFollowsFocusAndText();
    void textEditKeepsItsInnerEditInsideTheMargins();

    void clickStepsOnce();
    void heldArrowRepeatsFromTheSeventhTick();
    void pressDirectionComesFromTheSender();
    void buttonsPlacedByMargins();
    void computedButtonEdgeFollowsTheWidth();
    void everyStepReportsTheWholeText();
    void missingUpImageLeavesPlainEditor();
    void spinBoxArrowsStep();

private:
    QJXTimeEdit *makeTimeEdit(QWidget *parent = nullptr);
    // Held by the test, so that the last one's folder goes with it.
    std::unique_ptr<ControlArt> m_art;
    QString m_bg, m_up, m_down;
};

// QtTest calls this before every test slot, so each slot gets a new ControlArt and fresh paths,
// and resetting the pointer destroys the previous one.
void TestEdits::init()
{
    m_art = std::make_unique<ControlArt>();
    m_bg = m_art->solid(QStringLiteral("bg.png"), 60, 40, QColor(40, 40, 40));
    // Each arrow strip carries four colours, one per frame; the button size that results is
    // checked as 9 x 5 in buttonsPlacedByMargins.
    m_up = m_art->strip(QStringLiteral("up.png"), 18, 10,
                        {Qt::red, Qt::green, Qt::blue, Qt::gray});
    m_down = m_art->strip(QStringLiteral("down.png"), 18, 10,
                          {Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkGray});
}

// Seconds are shown so that one step of the current section moves time() by one second, and a
// width of 60 leaves the computed button edge at 60 - 9 = 51.
QJXTimeEdit *TestEdits::makeTimeEdit(QWidget *parent)
{
    auto *edit = new QJXTimeEdit(parent);
    edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    edit->setBackgroundImage(m_bg);
    edit->setUpAndDownBtnImage(m_up, m_down, true);
    edit->resize(60, 22);
    return edit;
}

void TestEdits::iconIsPlacedAndCentred()
{
    const QString icon = m_art->solid(QStringLiteral("icon.png"), 40, 20, QColor(255, 0, 255));
    QJXLineEdit edit;
    edit.resize(120, 24);
    edit.setBackgroundImage(m_bg);
    QVERIFY(edit.isCustomDraw());
    QVERIFY(edit.setRectIcon(icon));
    QImage image = grabImage(&edit);
    // The 40 x 20 picture is laid out at 20 x 10, at x 0, and centred in the 24 px height: (24 -
    // 10) / 2 = 7.
    QCOMPARE(edit.iconRect(), QRect(0, 7, 20, 10));
    // The samples lie inside the icon, above it and to its right.
    QVERIFY(near(image.pixelColor(10, 12), QColor(255, 0, 255)));
    QVERIFY(!near(image.pixelColor(10, 4), QColor(255, 0, 255)));
    QVERIFY(!near(image.pixelColor(25, 12), QColor(255, 0, 255)));

    // A search field keeps its icon at x 5, centred vertically.
    QJXLineEdit search;
    search.resize(175, 20);
    search.setBackgroundImage(m_bg);
    search.setRectIcon(icon);
    // A y of -1 asks for vertical centring, (20 - 10) / 2 = 5, while x 5 is kept and the zero size
    // becomes the icon's 20 x 10.
    search.setIconRect(QRect(5, -1, 0, 0));
    image = grabImage(&search);
    QCOMPARE(search.iconRect(), QRect(5, 5, 20, 10));
    QVERIFY(near(image.pixelColor(6, 10), QColor(255, 0, 255)));
    QVERIFY(!near(image.pixelColor(3, 10), QColor(255, 0, 255)));
}

void TestEdits::missingBackgroundEndsCustomDrawing()
{
    QJXLineEdit edit;
    edit.setBackgroundImage(m_bg);
    QVERIFY(edit.isCustomDraw());
    // While the edit is custom drawn, its style sheet makes the native background transparent.
    QVERIFY(edit.styleSheet().contains(QStringLiteral("transparent")));
    // A path that does not load turns custom drawing off rather than keeping the earlier
    // background.
    edit.setBackgroundImage(m_art->path(QStringLiteral("missing.png")));
    QVERIFY(!edit.isCustomDraw());
    // A null icon is refused with false.
    QVERIFY(!edit.setRectIcon(QImage()));
}

void TestEdits::onlyNumbersAreAccepted()
{
    QJXLineEdit edit;
    edit.onlyInputNumber();
    const QValidator *v = edit.validator();
    QVERIFY(v);
    // The text is taken by value because validate may rewrite its argument.
    auto state = [v](QString text) {
        int pos = 0;
        return v->validate(text, pos);
    };
    QCOMPARE(state(QStringLiteral("7")), QValidator::Acceptable);
    QCOMPARE(state(QStringLiteral("007")), QValidator::Acceptable);
    QCOMPARE(state(QStringLiteral("120")), QValidator::Acceptable);
    // Zero, written with any number of digits, stays Intermediate, as does an empty text, so it
    // can be typed through but is not Acceptable; leading zeros before another digit are accepted,
    // as 007 shows.
    QCOMPARE(state(QStringLiteral("0")), QValidator::Intermediate);
    QCOMPARE(state(QStringLiteral("000")), QValidator::Intermediate);
    QCOMPARE(state(QString()), QValidator::Intermediate);
    edit.show();
    // The validator rejects the letter, so only the two digits reach the text.
    QTest::keyClicks(&edit, QStringLiteral("4a2"));
    QCOMPARE(edit.text(), QStringLiteral("42"));
}

void TestEdits::placeholderColourFollowsFocusAndText()
{
    QWidget page;
    QJXLineEdit edit(&page);
    // A second focusable widget on the same page takes focus away from the edit.
    QLineEdit other(&page);
    edit.move(0, 0);
    other.move(0, 40);
    QPalette p = edit.palette();
    p.setColor(QPalette::Text, QColor(250, 237, 237));
    edit.setPalette(p);
    edit.setPlaceholderText(QStringLiteral("Search"));
    edit.setText(QStringLiteral("abc"));
    edit.setPlaceholderTextColor(QColor(111, 111, 111), true);
    // While the edit holds text, the placeholder colour is not applied to the Text role.
    QCOMPARE(edit.palette().color(QPalette::Text), QColor(250, 237, 237));

    edit.clear();
    page.show();
    // Focus can move only once the page is shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    edit.setFocus();
    QTRY_VERIFY(edit.hasFocus());
    QCOMPARE(edit.palette().color(QPalette::Text), QColor(250, 237, 237));
    // Focused and empty, the edit keeps its normal text colour and drops the placeholder, so
    // nothing shows under the cursor.
    QVERIFY(edit.placeholderText().isEmpty());
    other.setFocus();
    QTRY_VERIFY(!edit.hasFocus());
    // Losing focus while empty switches the Text role to the placeholder colour and puts the
    // placeholder text back.
    QCOMPARE(edit.palette().color(QPalette::Text), QColor(111, 111, 111));
    QCOMPARE(edit.placeholderText(), QStringLiteral("Search"));
}

void TestEdits::textEditKeepsItsInnerEditInsideTheMargins()
{
    QJXTextEdit edit;
    edit.resize(200, 80);
    edit.setBackgroundImage(m_bg);
    edit.setEditMargins(3, 0, 0, 0);
    // The inner edit's geometry is read only after a grab has painted the widget once.
    grabImage(&edit);
    // The left margin of 3 moves the inner edit right and takes 3 from its width: 200 - 3 = 197.
    QCOMPARE(edit.textEdit()->geometry(), QRect(3, 0, 197, 80));
    QSignalSpy changed(&edit, SIGNAL(textChanged(QString)));
    edit.textEdit()->setPlainText(QStringLiteral("Chorus"));
    // Text set on the inner QTextEdit is forwarded once through the outer signal, carrying the
    // full plain text.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("Chorus"));
}

void TestEdits::clickStepsOnce()
{
    QWidget page;
    QJXTimeEdit *edit = makeTimeEdit(&page);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The seconds section is current, so each step adds one second.
    edit->setCurrentSection(QDateTimeEdit::SecondSection);
    QSignalSpy edited(edit, SIGNAL(emitTimeEdited(QString)));
    RepeatTicks repeat(edit);
    // No repeat timer runs before the press.
    QVERIFY(repeat.running().isEmpty());
    // The point (2, 2) lies inside the 9 x 5 button.
    QTest::mouseClick(edit->upButton(), Qt::LeftButton, {}, QPoint(2, 2));
    // A press alone gives no step, as the held-arrow test checks, so this single step comes with
    // the release.
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edit->time(), QTime(0, 0, 1));
    // The release stopped the repeat: nothing can step later.
    QVERIFY(repeat.running().isEmpty());
}

void TestEdits::heldArrowRepeatsFromTheSeventhTick()
{
    QWidget page;
    QJXTimeEdit *edit = makeTimeEdit(&page);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    edit->setCurrentSection(QDateTimeEdit::SecondSection);
    QSignalSpy edited(edit, SIGNAL(emitTimeEdited(QString)));
    RepeatTicks repeat(edit);

    // Two holds in a row show that the waiting period starts over with each press: after the first
    // hold, before is 5 and the time reads 00:00:05.
    for (int hold = 0; hold < 2; ++hold) {
        const int before = edited.count();
        QTest::mousePress(edit->upButton(), Qt::LeftButton, {}, QPoint(2, 2));
        // Pressing starts exactly one repeat timer and does not step yet.
        QCOMPARE(repeat.running().size(), 1);
        QCOMPARE(edited.count(), before);
        // Ticks one to six (up to 600 ms) only wait; every press counts afresh.
        QVERIFY(repeat.tick(6));
        QCOMPARE(edited.count(), before);
        // Held one second: steps at 700, 800, 900 and 1000 ms.
        for (int step = 1; step <= 4; ++step) {
            QVERIFY(repeat.tick());
            QCOMPARE(edited.count(), before + step);
        }
        // The release over the button is a click: exactly one more step, and
        // the repeat timer is gone.
        QTest::mouseRelease(edit->upButton(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(edited.count(), before + 5);
        QVERIFY(repeat.running().isEmpty());
        // Each hold adds four repeated steps plus the release's one, giving 00:00:05 after the
        // first hold and 00:00:10 after the second.
        QCOMPARE(edit->time(), QTime(0, 0, before + 5));
    }
}

void TestEdits::pressDirectionComesFromTheSender()
{
    QWidget page;
    QJXTimeEdit *edit = makeTimeEdit(&page);
    edit->setTime(QTime(0, 0, 30));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    edit->setCurrentSection(QDateTimeEdit::SecondSection);
    // The up arrow is used first, so the later downward steps show that the direction comes from
    // the held button and not from the last one used.
    QTest::mouseClick(edit->upButton(), Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(edit->time(), QTime(0, 0, 31));
    RepeatTicks repeat(edit);
    QTest::mousePress(edit->downButton(), Qt::LeftButton, {}, QPoint(2, 2));
    // Eight ticks: six of waiting, then steps down at ticks seven and eight, taking 31 to 29.
    QVERIFY(repeat.tick(8));
    QCOMPARE(edit->time(), QTime(0, 0, 29));
    // Left to the editor's own timer, the held arrow goes on stepping down.
    QTRY_VERIFY_WITH_TIMEOUT(edit->time() < QTime(0, 0, 29), 10000);
    QTest::mouseRelease(edit->downButton(), Qt::LeftButton, {}, QPoint(2, 2));
    // The release removes the repeat timer.
    QVERIFY(repeat.running().isEmpty());
}

void TestEdits::buttonsPlacedByMargins()
{
    QWidget page;
    QJXTimeEdit *edit = makeTimeEdit(&page);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(edit->upButton()->size(), QSize(9, 5));
    // The buttons sit flush with the right and top edges: 60 - 9 = 51.
    QCOMPARE(edit->upButton()->pos(), QPoint(51, 0));
    QCOMPARE(edit->downButton()->geometry().left(), 51);
    // The down button ends on the last row of the 22 px height, row 21.
    QCOMPARE(edit->downButton()->geometry().bottom(), 21);

    QJXTimeEdit *stretched = new QJXTimeEdit(&page);
    stretched->setBackgroundImage(m_bg);
    // Laid out with false and these margins, the buttons fill the area inside the margins: x 40 up
    // to 60 - 1 gives a width of 19, and the 20 px between the top and bottom margins splits into
    // two rows of 10, the lower one starting at 1 + 10 = 11.
    stretched->setUpAndDownBtnImage(m_up, m_down, false);
    stretched->setBtnMargins(40, 1, 1, 1);
    stretched->resize(60, 22);
    stretched->show();
    // Placement is requested again after show and resize, and the geometry is read straight after.
    stretched->resetBtnLocation();
    QCOMPARE(stretched->upButton()->geometry(), QRect(40, 1, 19, 10));
    QCOMPARE(stretched->downButton()->geometry(), QRect(40, 11, 19, 10));
}

void TestEdits::computedButtonEdgeFollowsTheWidth()
{
    QWidget page;
    QJXTimeEdit *edit = makeTimeEdit(&page);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(edit->upButton()->x(), 51);
    edit->resize(100, 22);
    // With no explicit edge, the buttons follow the width: 100 - 9 = 91.
    QCOMPARE(edit->upButton()->x(), 91);
    QCOMPARE(edit->downButton()->x(), 91);
    // An explicit edge stays where it was put.
    edit->setBtnMargins(30, 0, 0, 0);
    edit->resize(120, 22);
    // The edge is still 30 at width 120, where the computed edge would be 111.
    QCOMPARE(edit->upButton()->x(), 30);
}

void TestEdits::everyStepReportsTheWholeText()
{
    // There is no show and no arrow image, so the signal comes from stepping itself.
    QJXTimeEdit edit;
    edit.setDisplayFormat(QStringLiteral("hh:mm:ss"));
    edit.setCurrentSection(QDateTimeEdit::SecondSection);
    QSignalSpy edited(&edit, SIGNAL(emitTimeEdited(QString)));
    // The signal's argument is the whole display text, not only the changed section.
    edit.stepUp();
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("00:00:01"));
    edit.setCurrentSection(QDateTimeEdit::MinuteSection);
    edit.stepBy(5);
    // Five minutes on top of the earlier second give 00:05:01.
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("00:05:01"));
    // The key click goes to a shown editor, and Key_Up steps the current hour section.
    edit.show();
    edit.setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(&edit, Qt::Key_Up);
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("01:05:01"));
}

void TestEdits::missingUpImageLeavesPlainEditor()
{
    QJXTimeEdit edit;
    edit.setUpAndDownBtnImage(m_art->path(QStringLiteral("missing.png")), m_down, true);
    // A missing up picture leaves both buttons absent, even though the down picture exists.
    QVERIFY(!edit.upButton());
    QVERIFY(!edit.downButton());
    edit.resize(80, 22);
    // Painting goes through without arrow buttons.
    grabImage(&edit);
    // A later call with both pictures present creates the buttons.
    edit.setUpAndDownBtnImage(m_up, m_down, true);
    QVERIFY(edit.upButton());
}

void TestEdits::spinBoxArrowsStep()
{
    QWidget page;
    QJXDoubleSpinBox spin(&page);
    spin.setRange(0, 10);
    spin.setSingleStep(0.5);
    spin.setBackgroundImage(m_bg);
    // The background goes into a style sheet keyed on the QDoubleSpinBox selector.
    QVERIFY(spin.styleSheet().startsWith(QStringLiteral("QDoubleSpinBox")));
    spin.setUpAndDownBtnImage(m_up, m_down, true);
    spin.resize(60, 22);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(spin.upButton()->pos(), QPoint(51, 0));
    QTest::mouseClick(spin.upButton(), Qt::LeftButton, {}, QPoint(2, 2));
    // One click steps by the single step of 0.5.
    QCOMPARE(spin.value(), 0.5);
    // Held for nine ticks: three repeated steps, then the release's click.
    RepeatTicks repeat(&spin);
    QTest::mousePress(spin.upButton(), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(repeat.tick(9));
    // Six waiting ticks, then three steps from 0.5: 0.5 + 3 × 0.5 = 2.0.
    QCOMPARE(spin.value(), 2.0);
    QTest::mouseRelease(spin.upButton(), Qt::LeftButton, {}, QPoint(2, 2));
    // The release adds the click's step: 2.0 + 0.5 = 2.5.
    QCOMPARE(spin.value(), 2.5);
    QVERIFY(repeat.running().isEmpty());
}

QTEST_MAIN(TestEdits)
#include "tst_edits.moc"
