// Combo box and check-box combo box: items in custom-drawn mode, style
// rules, arrow placement, row sizes and colours, and the check-box texts.

#include "controlart.h"
#include "widgetkit/qcheckboxcombobox.h"
#include "widgetkit/qcomboboxcheckbox.h"
#include "widgetkit/qjxbasebutton.h"
#include "widgetkit/qjxcombobox.h"

#include <QAbstractItemView>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
// Row colours distinct from the field's greys, so one sampled row pixel tells which colour rule
// was applied.
const QColor kRowBg(20, 20, 120);
const QColor kRowSelected(240, 130, 60);
const QColor kRowHover(30, 150, 30);

// Sends a synthetic Enter event so hover handling runs without moving the real mouse.
void sendEnter(QWidget *w)
{
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}
}

// Tests for QJXComboBox in custom-drawn mode and for QCheckboxCombobox; customCombo() and
// checkCombo() build the widgets most tests start from.
class TestCombo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void plainWithoutBackground();
    void firstCustomItemIsShown();
    void itemsAddedBeforeTheBackgroundSurvive();
    void styleRulesAreReplacedNotRepeated();
    void cutStyleStringRemovesOneRule();
    void arrowIsPlacedAndFollowsAWiderField();
    void explicitArrowMarginStays();
    void rowHeightsCarrySpacingAndSeparators();
    void rowColoursForHoverAndCurrent();
    void spacingBandsBetweenRows();
    void automaticItemWidthFitsTheWidestText();
    void fieldFramesFollowTheMouse();
    void clickOnFieldOpensThePopup();
    void popupOffsetPlacesThePopupUnderTheField();
    void itemTextAndRemoval();

    void multiCheckTexts();
    void singleCheckFollowsTheCurrentRow();
    void singleCheckBoxPressSelectsItsRow();
    void multiCheckBoxClickToggles();
    void deleteAllItemEmptiesEverything();

private:
    // Returns a new 100x24 combo box with the field picture set, which switches it to custom
    // drawing; the caller owns it, directly or through parent.
    QJXComboBox *customCombo(QWidget *parent = nullptr);
    // Returns a new check-box combo box whose check pictures are set before the field picture and
    // the items, so each item's box is custom-drawn.
    QCheckboxCombobox *checkCombo(QWidget *parent, const QStringList &texts);
    // Held by the test, so that the last one's folder goes with it.
    std::unique_ptr<ControlArt> m_art;
    // Picture paths: four-frame field and arrow strips, and the two single-colour check pictures.
    QString m_field, m_arrow, m_on, m_off;
};

void TestCombo::init()
{
    m_art = std::make_unique<ControlArt>();
    // The four greys serve as the normal, hover, pressed and disabled frames in
    // fieldFramesFollowTheMouse, so each sampled pixel shows which frame is drawn.
    m_field = m_art->strip(QStringLiteral("field.png"), 60, 48,
                           {QColor(50, 50, 50), QColor(90, 90, 90), QColor(140, 140, 140),
                            QColor(10, 10, 10)});
    // Four arrow frames; the first, red, is the one the idle arrow shows.
    m_arrow = m_art->strip(QStringLiteral("arrow.png"), 24, 16,
                           {Qt::red, Qt::green, Qt::blue, Qt::gray});
    m_on = m_art->solid(QStringLiteral("on.png"), 24, 24, QColor(0, 200, 0));
    m_off = m_art->solid(QStringLiteral("off.png"), 24, 24, QColor(200, 0, 0));
}

QJXComboBox *TestCombo::customCombo(QWidget *parent)
{
    auto *combo = new QJXComboBox(parent);
    combo->resize(100, 24);
    combo->setBackgroundImage(m_field);
    return combo;
}

QCheckboxCombobox *TestCombo::checkCombo(QWidget *parent, const QStringList &texts)
{
    auto *combo = new QCheckboxCombobox(parent);
    combo->resize(120, 24);
    combo->setCheckImage(m_on, m_off);
    combo->setBackgroundImage(m_field);
    combo->addItems(texts);
    return combo;
}

void TestCombo::plainWithoutBackground()
{
    QJXComboBox combo;
    combo.addItems({QStringLiteral("MP3"), QStringLiteral("WAV")});
    QCOMPARE(combo.count(), 2);
    // Without a field picture the combo box stays plain: no popup list, no row widgets, and
    // IsValid(0) is false even though two items exist.
    QVERIFY(!combo.isCustomDraw());
    QVERIFY(!combo.popupList());
    QVERIFY(!combo.getItemWidgt(0));
    QVERIFY(!combo.IsValid(0));
    combo.resize(100, 24);
    // The grab checks that plain painting still runs with items present.
    grabImage(&combo);
}

void TestCombo::firstCustomItemIsShown()
{
    std::unique_ptr<QJXComboBox> combo(customCombo());
    QVERIFY(combo->isCustomDraw());
    QVERIFY(combo->popupList());
    combo->addItem(QStringLiteral("High Quality"), 1);
    // The first item added becomes the shown text and the tooltip; the second item leaves both
    // alone until it is made current.
    QCOMPARE(combo->drawText(), QStringLiteral("High Quality"));
    QCOMPARE(combo->toolTip(), QStringLiteral("High Quality"));
    combo->addItem(QStringLiteral("Small Size"), 2);
    QCOMPARE(combo->count(), 2);
    QVERIFY(combo->itemRow(1));
    QCOMPARE(combo->itemData(1).toInt(), 2);
    QCOMPARE(combo->drawText(), QStringLiteral("High Quality"));
    combo->setCurrentIndex(1);
    QCOMPARE(combo->drawText(), QStringLiteral("Small Size"));
}

void TestCombo::itemsAddedBeforeTheBackgroundSurvive()
{
    QJXComboBox combo;
    combo.resize(100, 24);
    combo.addItem(QStringLiteral("Speakers"), QStringLiteral("sink-1"));
    combo.addItem(QStringLiteral("Headset"), QStringLiteral("sink-2"));
    combo.setCurrentIndex(1);
    // The field picture comes after the items, so rows must be built for the existing items,
    // keeping their texts, data and the current index.
    combo.setBackgroundImage(m_field);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QStringLiteral("Speakers"));
    QCOMPARE(combo.itemData(1).toString(), QStringLiteral("sink-2"));
    QVERIFY(combo.itemRow(0));
    QVERIFY(combo.itemRow(1));
    QCOMPARE(combo.currentIndex(), 1);
    QCOMPARE(combo.drawText(), QStringLiteral("Headset"));
    // Items added afterwards also get rows and keep their place.
    combo.addItem(QStringLiteral("Monitor"));
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(2), QStringLiteral("Monitor"));
}

void TestCombo::styleRulesAreReplacedNotRepeated()
{
    std::unique_ptr<QJXComboBox> combo(customCombo());
    const QString bg = QStringLiteral("QListView::item {background: ");
    combo->setItemBgColor(QColor(255, 0, 0));
    combo->setItemBgColor(QColor(0, 0, 255));
    // Each setter removes its old rule before appending the new one, so two calls leave one copy;
    // the colour is written as lower-case #rrggbb, e.g. (0, 0, 255) becomes #0000ff.
    QCOMPARE(combo->styleSheet().count(bg), 1);
    QVERIFY(combo->styleSheet().contains(bg + QStringLiteral("#0000ff;}")));
    QVERIFY(!combo->styleSheet().contains(QStringLiteral("#ff0000")));
    // Replaced also when the colour did not change.
    combo->setItemBgColor(QColor(0, 0, 255));
    QCOMPARE(combo->styleSheet().count(bg), 1);

    combo->setItemHoverColor(QColor(1, 2, 3));
    combo->setItemHoverColor(QColor(4, 5, 6));
    QCOMPARE(combo->styleSheet().count(QStringLiteral("QListView::item:hover")), 1);
    combo->setItemSelectedColor(QColor(7, 8, 9));
    combo->setItemSelectedColor(QColor(10, 11, 12));
    QCOMPARE(combo->styleSheet().count(QStringLiteral("QListView::item:selected")), 1);
    combo->setItemBorder(1, QColor(54, 53, 53));
    combo->setItemBorder(2, QColor(54, 53, 53));
    QCOMPARE(combo->styleSheet().count(QStringLiteral("border: ")), 1);
    // (54, 53, 53) is written as #363535, and the second border call has replaced the first.
    QVERIFY(combo->styleSheet().contains(QStringLiteral("border: 2px solid #363535}")));
    combo->setItemWidth(150);
    combo->setItemWidth(160);
    QCOMPARE(combo->styleSheet().count(QStringLiteral("min-width: ")), 1);
    QVERIFY(combo->styleSheet().contains(QStringLiteral("min-width: 160px}")));
    // Both the min-width rule and itemWidth() follow the last call.
    QCOMPARE(combo->itemWidth(), 160);
    // The other rules are still there once each.
    QCOMPARE(combo->styleSheet().count(bg), 1);
    // The rule that makes the field itself transparent and borderless is kept exactly once.
    QCOMPARE(combo->styleSheet().count(
                 QStringLiteral("QComboBox {background-color:transparent;border:none}")),
             1);
}

void TestCombo::cutStyleStringRemovesOneRule()
{
    QString sheet = QStringLiteral("A {x: 1;}B {y: 2;}A {x: 3;}");
    // cutStyleString removes the first match, from the start text through the end text; the later
    // A rule is untouched.
    QVERIFY(QJXComboBox::cutStyleString(sheet, QStringLiteral("A {x: "), QStringLiteral(";}")));
    QCOMPARE(sheet, QStringLiteral("B {y: 2;}A {x: 3;}"));
    // An absent start text returns false and leaves the sheet as it was.
    QVERIFY(!QJXComboBox::cutStyleString(sheet, QStringLiteral("C {"), QStringLiteral("}")));
    QCOMPARE(sheet, QStringLiteral("B {y: 2;}A {x: 3;}"));
    // When the end text is not found, only the start text is removed and the call still returns
    // true.
    QVERIFY(QJXComboBox::cutStyleString(sheet, QStringLiteral("B {"), QStringLiteral("#")));
    QCOMPARE(sheet, QStringLiteral("y: 2;}A {x: 3;}"));
}

void TestCombo::arrowIsPlacedAndFollowsAWiderField()
{
    QWidget page;
    QJXComboBox *combo = customCombo(&page);
    combo->setButtonImage(m_arrow, true);
    QVERIFY(combo->arrowButton());
    // From the 24x16 four-frame arrow strip, the button is expected to be 12x8.
    QCOMPARE(combo->arrowButton()->size(), QSize(12, 8));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The arrow sits against the right edge and is centred vertically: x = 100 - 12 = 88, y = (24
    // - 8) / 2 = 8.
    QCOMPARE(combo->arrowButton()->pos(), QPoint(88, 8));
    combo->resize(200, 24);
    // A wider field takes the arrow along, 200 - 12 = 188; at height 40 it recentres to y = (40 -
    // 8) / 2 = 16.
    QCOMPARE(combo->arrowButton()->pos(), QPoint(188, 8));
    combo->resize(200, 40);
    QCOMPARE(combo->arrowButton()->pos(), QPoint(188, 16));
    // The arrow is drawn where it sits, and the field text stops before it.
    const QImage image = grabImage(combo);
    // (194, 20) lies inside the arrow at x 188..199, y 16..23 and shows its first, red frame.
    QVERIFY(near(image.pixelColor(194, 20), Qt::red));
    // The right text margin is 200 - 1 - 188 = 11, so the text ends before the arrow.
    QCOMPARE(combo->drawTextMargins().right(), 200 - 1 - 188);
}

void TestCombo::explicitArrowMarginStays()
{
    QWidget page;
    QJXComboBox *combo = customCombo(&page);
    combo->setButtonImage(m_arrow, true);
    // Explicit margins pin the arrow at (86, 2), and it no longer follows resizes.
    combo->setBtnMargins(86, 2, 0, 0);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(combo->arrowButton()->pos(), QPoint(86, 2));
    combo->resize(180, 24);
    QCOMPARE(combo->arrowButton()->pos(), QPoint(86, 2));
    combo->setButtonKeepSize(false);
    // Without kept size the arrow stretches from its margin to the field's far edges: 180 - 86 =
    // 94 wide and 24 - 2 = 22 high.
    QCOMPARE(combo->arrowButton()->geometry(), QRect(86, 2, 94, 22));
    // A missing picture leaves the combo box without arrow.
    combo->setButtonImage(m_art->path(QStringLiteral("none.png")), true);
    QVERIFY(!combo->arrowButton());
}

void TestCombo::rowHeightsCarrySpacingAndSeparators()
{
    std::unique_ptr<QJXComboBox> combo(customCombo());
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo->setItemSpacing(4, Qt::black);
    combo->resetItemSize();
    QListWidget *list = combo->popupList();
    // The base row height is 19; with spacing 4 the first and last rows get half the spacing, 19 +
    // 2 = 21, and the middle row all of it, 19 + 4 = 23.
    QCOMPARE(list->item(0)->sizeHint().height(), 21);
    QCOMPARE(list->item(1)->sizeHint().height(), 23);
    QCOMPARE(list->item(2)->sizeHint().height(), 21);
    combo->setItemSeparator(1, true);
    combo->addSeparator();
    combo->resetItemSize();
    // A separator on row 1 adds one pixel (23 to 24), and addSeparator() does the same for the
    // last row (21 to 22).
    QCOMPARE(list->item(1)->sizeHint().height(), 24);
    QCOMPARE(list->item(2)->sizeHint().height(), 22);
    // Index 7 is past the three rows and must change nothing, so itemHeight() stays at the base
    // 19.
    combo->setItemSeparator(7, true);
    QCOMPARE(combo->itemHeight(), 19);
}

void TestCombo::rowColoursForHoverAndCurrent()
{
    QWidget page;
    QJXComboBox *combo = customCombo(&page);
    combo->setItemBgColor(kRowBg);
    combo->setItemSelectedColor(kRowSelected);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    QJXComboBoxItem *row0 = combo->itemRow(0);
    QJXComboBoxItem *row1 = combo->itemRow(1);
    // Rows are sized by hand so each grab has a known 100x19 area to sample without opening the
    // popup.
    row0->resize(100, 19);
    row1->resize(100, 19);
    combo->popupList()->setCurrentRow(0);
    // Without a hover colour: the hovered row takes the selected colour, the current row no mark.
    QVERIFY(near(grabImage(row0).pixelColor(50, 2), kRowBg));
    sendEnter(row1);
    QVERIFY(row1->isHovered());
    QVERIFY(near(grabImage(row1).pixelColor(50, 2), kRowSelected));

    combo->setItemHoverColor(kRowHover);
    // Once a hover colour exists, the current row takes the selected colour and reports
    // checkState(), and the hovered row takes the hover colour.
    QVERIFY(near(grabImage(row0).pixelColor(50, 2), kRowSelected));
    QVERIFY(row0->checkState());
    QVERIFY(near(grabImage(row1).pixelColor(50, 2), kRowHover));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row1, &leave);
    // Leave clears the hover and brings back the plain row colour.
    QVERIFY(near(grabImage(row1).pixelColor(50, 2), kRowBg));
}

void TestCombo::spacingBandsBetweenRows()
{
    std::unique_ptr<QJXComboBox> combo(customCombo());
    combo->setItemBgColor(kRowBg);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo->setItemSpacing(1, QColor(255, 255, 0));
    for (int i = 0; i < 3; ++i)
        combo->itemRow(i)->resize(100, 20);
    const QImage first = grabImage(combo->itemRow(0));
    const QImage last = grabImage(combo->itemRow(2));
    // With spacing 1 the first row has no band at its top edge but one on its bottom row, y = 19,
    // and the last row has none at its bottom.
    QVERIFY(near(first.pixelColor(50, 0), kRowBg));
    QVERIFY(near(first.pixelColor(50, 19), QColor(255, 255, 0)));
    QVERIFY(near(last.pixelColor(50, 19), kRowBg));

    combo->setItemSpacing(4, QColor(255, 255, 0));
    const QImage middle = grabImage(combo->itemRow(1));
    // Spacing 4 gives the middle row a 2-pixel band at each end, y 0..1 and 18..19, with the row
    // colour from 2 to 17.
    QVERIFY(near(middle.pixelColor(50, 1), QColor(255, 255, 0)));
    QVERIFY(near(middle.pixelColor(50, 2), kRowBg));
    QVERIFY(near(middle.pixelColor(50, 18), QColor(255, 255, 0)));
    QVERIFY(near(middle.pixelColor(50, 17), kRowBg));
}

void TestCombo::automaticItemWidthFitsTheWidestText()
{
    std::unique_ptr<QJXComboBox> combo(customCombo());
    combo->setItemBorder(1, Qt::gray);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    // While every text is narrow, the width is the field's 100 minus 2, with a 1-pixel border set.
    QCOMPARE(combo->calcItemMaxWidth(), 100 - 2);
    const QString wide = QStringLiteral("A rather long output device description");
    combo->addItem(wide);
    const QFontMetrics fm(combo->font());
    // A text wider than the field sets the width instead: its advance plus 3 pixels, as pinned
    // here.
    QCOMPARE(combo->calcItemMaxWidth(), fm.horizontalAdvance(wide) + 1 + 1 + 1);
    combo->resetItemSize();
    // resetItemSize() applies that width to both the list item's size hint and the row widget.
    QCOMPARE(combo->popupList()->item(0)->sizeHint().width(), combo->calcItemMaxWidth());
    QCOMPARE(combo->itemRow(0)->width(), combo->calcItemMaxWidth());
}

void TestCombo::fieldFramesFollowTheMouse()
{
    QWidget page;
    QJXComboBox *combo = customCombo(&page);
    combo->setBtnMode(true);
    combo->addItem(QStringLiteral("x"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // In button mode the field frame follows the mouse: normal (50) at rest, hover (90) after
    // Enter, pressed (140) while the button is down, and disabled (10) once the field is turned
    // off.
    QVERIFY(near(grabImage(combo).pixelColor(3, 12), QColor(50, 50, 50)));
    sendEnter(combo);
    QVERIFY(near(grabImage(combo).pixelColor(3, 12), QColor(90, 90, 90)));
    QTest::mousePress(combo, Qt::LeftButton, {}, QPoint(30, 12));
    QVERIFY(near(grabImage(combo).pixelColor(3, 12), QColor(140, 140, 140)));
    combo->hidePopup();
    QTest::mouseRelease(combo, Qt::LeftButton, {}, QPoint(30, 12));
    // The popup is closed both before and after the release, so the next grab sees the field with
    // no popup open and in its normal frame.
    combo->hidePopup();
    QVERIFY(near(grabImage(combo).pixelColor(3, 12), QColor(50, 50, 50)));
    combo->setEnabled(false);
    QVERIFY(near(grabImage(combo).pixelColor(3, 12), QColor(10, 10, 10)));
}

void TestCombo::clickOnFieldOpensThePopup()
{
    QWidget page;
    QJXComboBox *combo = customCombo(&page);
    combo->setButtonImage(m_arrow, true);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy clicked(combo, SIGNAL(emitClicked()));
    // A click on the field body opens the popup and emits emitClicked once; a click on the arrow
    // does the same again.
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(30, 12));
    QVERIFY(combo->view()->isVisible());
    QCOMPARE(clicked.count(), 1);
    combo->hidePopup();
    QVERIFY(!combo->view()->isVisible());
    QTest::mouseClick(combo->arrowButton(), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(combo->view()->isVisible());
    QCOMPARE(clicked.count(), 2);
    combo->hidePopup();
}

void TestCombo::popupOffsetPlacesThePopupUnderTheField()
{
    QWidget page;
    page.resize(300, 200);
    QJXComboBox *combo = customCombo(&page);
    combo->move(20, 30);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    combo->setCurrentIndex(2);
    combo->setPopupOffestPoint(QPoint(0, 5));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    combo->showPopup();
    QWidget *popup = combo->view()->window();
    QVERIFY(popup->isVisible());
    // With the third row current and an offset of (0, 5), the popup top is still expected at the
    // field's bottom edge: its global top plus its height of 24.
    QCOMPARE(popup->geometry().top(), combo->mapToGlobal(QPoint(0, 0)).y() + 24);
    combo->hidePopup();
}

void TestCombo::itemTextAndRemoval()
{
    std::unique_ptr<QJXComboBox> combo(customCombo());
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo->setItemText(0, QStringLiteral("A"));
    QCOMPARE(combo->itemText(0), QStringLiteral("A"));
    QCOMPARE(combo->drawText(), QStringLiteral("A"));
    // Index 9 does not exist, and the call must leave the items as they are.
    combo->setItemText(9, QStringLiteral("Z"));
    combo->removeItem(1);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(1), QStringLiteral("c"));
    // Removing index 5 of 2 items leaves the count unchanged.
    combo->removeItem(5);
    QCOMPARE(combo->count(), 2);
    // Inserting two items at 1 pushes c from index 1 to 3.
    combo->insertItems(1, {QStringLiteral("x"), QStringLiteral("y")});
    QCOMPARE(combo->itemText(1), QStringLiteral("x"));
    QCOMPARE(combo->itemText(2), QStringLiteral("y"));
    QCOMPARE(combo->itemText(3), QStringLiteral("c"));
}

void TestCombo::multiCheckTexts()
{
    QWidget page;
    QCheckboxCombobox *combo = checkCombo(&page, {QStringLiteral("A"), QStringLiteral("B"),
                                                  QStringLiteral("C")});
    QVERIFY(combo->isMultiCheck());
    // Check combos start in multi-check mode, and the shown text is empty while nothing is
    // checked.
    QCOMPARE(combo->drawText(), QString());
    combo->setCheckState(1, true);
    combo->setCheckState(2, true);
    // Checked texts are joined with ';' in row order, and the shown text and the tooltip follow
    // that string.
    QCOMPARE(combo->getSelectItemText(), QStringLiteral("B;C"));
    QCOMPARE(combo->drawText(), QStringLiteral("B;C"));
    QCOMPARE(combo->toolTip(), QStringLiteral("B;C"));
    // Changing the current row does not change the shown text in this mode.
    combo->setCurrentIndex(0);
    QCOMPARE(combo->drawText(), QStringLiteral("B;C"));
    // Unchecking all clears the shown text and every box.
    combo->setCheckAll(false);
    QCOMPARE(combo->drawText(), QString());
    QVERIFY(!combo->itemCheckState(1));
    // The boxes are custom-drawn because checkCombo() set the check pictures before the items.
    QVERIFY(combo->itemCheckbox(0)->isCustomDraw());
}

void TestCombo::singleCheckFollowsTheCurrentRow()
{
    QWidget page;
    QCheckboxCombobox *combo = checkCombo(&page, {QStringLiteral("Chapter 1"),
                                                  QStringLiteral("Chapter 2"),
                                                  QStringLiteral("Chapter 3")});
    combo->setCheckState(0, true);
    combo->setCurrentIndex(1);
    // Switching to single mode keeps only the current row checked, here row 1, and drops row 0's
    // earlier check.
    combo->setCheckMode(false);
    QVERIFY(!combo->itemCheckState(0));
    QVERIFY(combo->itemCheckState(1));
    QCOMPARE(combo->drawText(), QStringLiteral("Chapter 2"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Down moves the current row and the check together, and the shown text follows.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 2);
    QVERIFY(!combo->itemCheckState(1));
    QVERIFY(combo->itemCheckState(2));
    QCOMPARE(combo->drawText(), QStringLiteral("Chapter 3"));
}

void TestCombo::singleCheckBoxPressSelectsItsRow()
{
    QWidget page;
    QCheckboxCombobox *combo = checkCombo(&page, {QStringLiteral("a"), QStringLiteral("b")});
    combo->setCurrentIndex(1);
    combo->setCheckMode(false);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    combo->showPopup();
    QVERIFY(combo->view()->isVisible());
    QComboboxCheckbox *box = combo->itemCheckbox(0);
    // In single mode a press on a row's box is enough to make that row current, close the popup
    // and move the check there.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(!combo->view()->isVisible());
    QVERIFY(combo->itemCheckState(0));
    QVERIFY(!combo->itemCheckState(1));
}

void TestCombo::multiCheckBoxClickToggles()
{
    QWidget page;
    QCheckboxCombobox *combo = checkCombo(&page, {QStringLiteral("a"), QStringLiteral("b")});
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    combo->showPopup();
    QSignalSpy clicked(combo, SIGNAL(emitClickCheckbox(int)));
    QSignalSpy state(combo, SIGNAL(emitStateChange(int,int)));
    QComboboxCheckbox *box = combo->itemCheckbox(1);
    // Clicking box 1 in multi mode checks it, emits its index on emitClickCheckbox and (index,
    // state) on emitStateChange, where 2 is Qt::Checked.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(box->isChecked());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.last().at(0).toInt(), 1);
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.last().at(0).toInt(), 1);
    QCOMPARE(state.last().at(1).toInt(), 2);
    // Only row 1 is checked, so the shown text is just b.
    QCOMPARE(combo->drawText(), QStringLiteral("b"));
    combo->hidePopup();
}

void TestCombo::deleteAllItemEmptiesEverything()
{
    QWidget page;
    QCheckboxCombobox *combo = checkCombo(&page, {QStringLiteral("a"), QStringLiteral("b")});
    combo->setCheckAll(true);
    // deleteAllItem() clears the items, their boxes and the selected texts together.
    combo->deleteAllItem();
    QCOMPARE(combo->count(), 0);
    QVERIFY(!combo->itemCheckbox(0));
    QCOMPARE(combo->getSelectItemText(), QString());
    // A new item gets a fresh, unchecked box, not a leftover checked one.
    combo->addItem(QStringLiteral("c"));
    QVERIFY(combo->itemCheckbox(0));
    QVERIFY(!combo->itemCheckState(0));
    // A plain clear() also leaves no stale boxes behind.
    combo->clear();
    combo->addItems({QStringLiteral("d"), QStringLiteral("e")});
    combo->setCheckState(1, true);
    // Only the new row 1 is checked, so the selected text is e alone.
    QCOMPARE(combo->getSelectItemText(), QStringLiteral("e"));

    QCheckboxCombobox noPictures;
    // A missing check picture still gives each item a box, but one painted by Qt.
    noPictures.setCheckImage(m_art->path(QStringLiteral("missing.png")), m_off);
    noPictures.setBackgroundImage(m_field);
    noPictures.addItem(QStringLiteral("x"));
    QVERIFY(noPictures.itemCheckbox(0));
    QVERIFY(!noPictures.itemCheckbox(0)->isCustomDraw());
}

QTEST_MAIN(TestCombo)
#include "tst_combo.moc"
