// The numeric edit: key filter, text rules, unfocused painting, range check.
#include "forms/NumberText.h"
#include "forms/TNumEdit.h"
#include "forms/UiRecorder.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <charconv>

namespace {

// Rows carry their numbers as decimal text and come through here, so a value like
// 12345678901234567890 reaches long double without first passing through a double. from_chars
// takes a dot as the decimal point whatever the locale, and leaves v at 0 when the text does not
// start with a number.
long double parseLong(const QByteArray &text)
{
    long double v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

// Types `keys` into the focused widget: "\b" is Backspace, "\r" Enter,
// "\x7f" Delete, any other character the key that types it.
void typeKeys(QWidget *w, const QString &keys)
{
    // One click per character, so a test can count refusals per key. toLatin1() turns a character
    // outside Latin-1 into 0, so key strings must stay within that set.
    for (QChar c : keys) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(w, Qt::Key_Backspace);
        else if (c == QLatin1Char('\r'))
            QTest::keyClick(w, Qt::Key_Return);
        else if (c == QChar(0x7f))
            QTest::keyClick(w, Qt::Key_Delete);
        else
            QTest::keyClick(w, c.toLatin1());
    }
}

// A shown, active window holding a numeric edit and a plain edit after it.
struct Window
{
    // Owns both edits through the Qt parent link. The raw pointers below are valid as long as this
    // struct lives and must not be deleted by a test.
    QDialog dialog;
    TNumEdit *num;
    QLineEdit *other;

    Window()
    {
        // Created before the plain edit, which puts it first in the tab order: Tab here leads to
        // `other`, as the range check test relies on.
        num = new TNumEdit(&dialog);
        num->setObjectName(QStringLiteral("num"));
        num->setGeometry(10, 10, 160, 24);
        other = new QLineEdit(&dialog);
        other->setObjectName(QStringLiteral("other"));
        other->setGeometry(10, 50, 160, 24);
        dialog.resize(200, 100);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // hasFocus() is true only inside the active window, so the tests must not move focus
        // before this wait is over. A timeout just prints a warning and the test carries on.
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("window did not become active");
    }
};

} // namespace

// Qt Test runs the private slots in order, and a slot with a `_data` partner once per row of its
// table. The tests separate three views of one number: text(), which the user edits; Value(), read
// out of that text; and paintedText(), the formatted form shown without focus. Tests that need
// focus build their own window, so no state passes between them.
class TstNumEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void textToValue_data();
    void textToValue();
    void formatNumber_data();
    void formatNumber();

    void keys_data();
    void keys();
    void typedTextMustFitTheBox();
    void pastedTextIsReadLeniently();

    void focusRewritesAndUnfocusedPaintsFormatted();
    void paintedTextFollowsAlignment_data();
    void paintedTextFollowsAlignment();
    void firstClickSelectsAll();
    void enterRunsOncePerVisit();
    void enteringKeepsTheValueOfLongNumbers_data();
    void enteringKeepsTheValueOfLongNumbers();

    void rangeCheckOnLeaving_data();
    void rangeCheckOnLeaving();
};

void TstNumEdit::initTestCase()
{
    // The expected texts use the Brazilian comma for decimals and dot for groups. Fixing the
    // default locale first keeps the results from depending on the machine that runs the tests.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void TstNumEdit::textToValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("empty") << "" << QByteArray("0");
    // The dot is dropped as a group mark and the comma becomes the decimal point.
    QTest::newRow("grouped with decimals") << "1.234,56" << QByteArray("1234.56");
    QTest::newRow("negative fraction") << "-0,5" << QByteArray("-0.5");
    // A minus sign anywhere but first is ignored.
    QTest::newRow("trailing minus") << "5-" << QByteArray("5");
    // No digit follows the sign, so the result is 0, the same as for empty text. The state is
    // normal while a user starts typing a negative number.
    QTest::newRow("lone minus") << "-" << QByteArray("0");
    // Only the first separator counts; later ones are skipped like letters.
    QTest::newRow("second separator skipped") << "1,2,3" << QByteArray("1.23");
    QTest::newRow("letters and blanks skipped") << " 1a2 " << QByteArray("12");
    QTest::newRow("letters only") << "abc" << QByteArray("0");
    // A dot is a group mark even when it is the sole separator: this is minus one thousand, not
    // minus one.
    QTest::newRow("negative thousands") << "-1.000" << QByteArray("-1000");
    QTest::newRow("separator first") << ",5" << QByteArray("0.5");
    // The number lies below 2^64 (about 1.8e19), so a long double with a 64-bit mantissa holds it
    // exactly. A double, with 53 bits, would round it and fail the comparison.
    QTest::newRow("twenty digits kept") << "12345678901234567890" << QByteArray("12345678901234567890");
}

void TstNumEdit::textToValue()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, value);
    // QCOMPARE is tolerant for float and double but compares long double exactly, so both
    // conversions must arrive at the very same value.
    QCOMPARE(TNumEdit::TextToValue(text), parseLong(value));
}

void TstNumEdit::formatNumber_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouped") << QByteArray("1234567.891") << 2 << true << "1.234.567,89";
    QTest::newRow("fixed") << QByteArray("1234567.891") << 2 << false << "1234567,89";
    // With 0 decimals the comma goes too; the dot left in the text is the group mark.
    QTest::newRow("zero decimals no separator") << QByteArray("1234") << 0 << true << "1.234";
    QTest::newRow("zero") << QByteArray("0") << 2 << true << "0,00";
    QTest::newRow("pads decimals") << QByteArray("7") << 3 << false << "7,000";
    // Halves round away from zero on the decimal digits.
    QTest::newRow("half up") << QByteArray("0.125") << 2 << false << "0,13";
    QTest::newRow("negative half") << QByteArray("-1234.5") << 0 << true << "-1.235";
    // 9.999 is 999.9 hundredths, which rounds to 1000 and so gains an integer digit: 10,00.
    QTest::newRow("carry into integer") << QByteArray("9.999") << 2 << true << "10,00";
    // Rounding must come before grouping: 999999.996 becomes 1000000.00, which needs a second dot
    // that the unrounded integer part would not have.
    QTest::newRow("carry adds a group") << QByteArray("999999.996") << 2 << true << "1.000.000,00";
    // A negative that rounds to zero loses its sign.
    QTest::newRow("negative rounds to zero") << QByteArray("-0.001") << 2 << false << "0,00";
    QTest::newRow("small fraction") << QByteArray("0.004") << 2 << false << "0,00";
    QTest::newRow("tiny") << QByteArray("0.000001") << 6 << false << "0,000001";
    // 20 significant digits survive in the extended type.
    QTest::newRow("twenty digits") << QByteArray("12345678901234567890") << 0 << true
                                   << "12.345.678.901.234.567.890";
    // 1.5e21 has 22 integer digits, too many for fixed point. The scientific form ignores both
    // settings: no padding to two decimals and no group marks, although the row asks for them.
    QTest::newRow("scientific beyond twenty digits") << QByteArray("1.5e21") << 2 << true << "1,5E+21";
    QTest::newRow("negative scientific") << QByteArray("-2e25") << 0 << false << "-2E+25";
}

void TstNumEdit::formatNumber()
{
    QFETCH(QByteArray, value);
    QFETCH(int, decimals);
    QFETCH(bool, grouped);
    QFETCH(QString, text);
    QCOMPARE(r20::formatNumber(parseLong(value), decimals, grouped), text);
}

void TstNumEdit::keys_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selectionLength"); // from the caret; -1 selects all
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedCaret");
    QTest::addColumn<QByteArray>("expectedValue");
    // Counts refused keys. A key that is accepted, or that just moves the caret or changes
    // nothing, must stay silent.
    QTest::addColumn<int>("beeps");

    QTest::newRow("digits") << 2 << "" << 0 << 0 << "123"
                            << "123" << 3 << QByteArray("123") << 0;
    QTest::newRow("full stop types the comma") << 2 << "12" << 2 << 0 << "."
                                               << "12," << 3 << QByteArray("12") << 0;
    QTest::newRow("comma then decimals") << 2 << "12" << 2 << 0 << ",5"
                                         << "12,5" << 4 << QByteArray("12.5") << 0;
    QTest::newRow("letter beeps") << 2 << "12" << 2 << 0 << "a"
                                  << "12" << 2 << QByteArray("12") << 1;
    QTest::newRow("blank beeps") << 2 << "12" << 2 << 0 << " "
                                 << "12" << 2 << QByteArray("12") << 1;
    // Outside a form that takes Enter as Tab, Enter reaches the edit and is refused.
    QTest::newRow("enter beeps") << 2 << "12" << 2 << 0 << "\r"
                                 << "12" << 2 << QByteArray("12") << 1;
    // Two keys, two beeps: with 0 decimals the full stop is refused just like the comma it would
    // otherwise type.
    QTest::newRow("no decimals refuses both separators") << 0 << "12" << 2 << 0 << ",."
                                                         << "12" << 2 << QByteArray("12") << 2;
    // The comma already stands at index 2, so the key moves the caret from 1 to 3 and leaves the
    // text alone, without a beep.
    QTest::newRow("second separator jumps after the first") << 2 << "12,34" << 1 << 0 << ","
                                                            << "12,34" << 3 << QByteArray("12.34") << 0;
    // The separator at the caret may leave only Decimals digits after it.
    QTest::newRow("separator cuts to decimals") << 2 << "1234" << 1 << 0 << ","
                                                << "1,23" << 2 << QByteArray("1.23") << 0;
    // Nothing stands to the right of the caret, so all four digits stay in the integer part and
    // the value is unchanged.
    QTest::newRow("separator at the end cuts nothing") << 2 << "1234" << 4 << 0 << ","
                                                       << "1234," << 5 << QByteArray("1234") << 0;
    QTest::newRow("separator replaces a selected minus") << 2 << "-20" << 0 << 1 << ","
                                                         << ",20" << 1 << QByteArray("0.2") << 0;
    // The selected "2" goes first, leaving "1" and "345" around the new comma; the right side is
    // then cut to two digits, giving "1,34".
    QTest::newRow("separator replaces a selection and cuts") << 2 << "12345" << 1 << 1 << ","
                                                             << "1,34" << 2 << QByteArray("1.34") << 0;
    // The old comma is part of the selection and disappears with it, so the jump to an existing
    // separator must not apply here.
    QTest::newRow("separator replaces whole selection") << 2 << "12,34" << 0 << -1 << ","
                                                        << "," << 1 << QByteArray("0") << 0;
    // At the very end there is no later digit to push out, so the key is refused, unlike the next
    // row where the caret stands before the last digit.
    QTest::newRow("full decimals at the end beep") << 2 << "12,34" << 5 << 0 << "9"
                                                   << "12,34" << 5 << QByteArray("12.34") << 1;
    // The digit typed inside a full decimal part pushes the last one out.
    QTest::newRow("full decimals inside replace the last") << 2 << "12,34" << 4 << 0 << "5"
                                                           << "12,35" << 5 << QByteArray("12.35") << 0;
    QTest::newRow("backspace is never limited") << 2 << "12,34" << 5 << 0 << "\b"
                                                << "12,3" << 4 << QByteArray("12.3") << 0;
    // Delete and the arrows edit the text without going through the filter.
    QTest::newRow("delete is not filtered") << 2 << "12,34" << 0 << 0 << "\x7f"
                                            << "2,34" << 0 << QByteArray("2.34") << 0;
    // The caret stands just before the comma, so the digit joins the integer part, which the
    // decimal limit does not touch.
    QTest::newRow("integer part free with full decimals") << 2 << "12,34" << 2 << 0 << "7"
                                                          << "127,34" << 3 << QByteArray("127.34") << 0;
    // The new sign shifts the text by one, so the caret moves from 2 to 3 and still stands between
    // the "2" and the comma.
    QTest::newRow("minus toggles on, caret stays between digits") << 2 << "12,5" << 2 << 0 << "-"
                                                                  << "-12,5" << 3 << QByteArray("-12.5") << 0;
    QTest::newRow("minus twice toggles back") << 2 << "12,5" << 2 << 0 << "--"
                                              << "12,5" << 2 << QByteArray("12.5") << 0;
    // Zero has no sign to toggle, so the key is ignored without a beep. Empty text also reads as 0
    // but is treated differently in the next row, or a negative number could not be started with
    // its sign.
    QTest::newRow("minus on zero changes nothing") << 2 << "0" << 1 << 0 << "-"
                                                   << "0" << 1 << QByteArray("0") << 0;
    QTest::newRow("minus on empty types the sign") << 2 << "" << 0 << 0 << "-"
                                                   << "-" << 1 << QByteArray("0") << 0;
    QTest::newRow("digits after a lone minus are negative") << 2 << "" << 0 << 0 << "-42"
                                                            << "-42" << 3 << QByteArray("-42") << 0;
    // With everything selected the minus is typed over the text, starting a new number. A partial
    // selection, as in the next row pair, toggles the sign of the whole number instead.
    QTest::newRow("minus replaces whole selection") << 2 << "12" << 0 << -1 << "-3"
                                                    << "-3" << 2 << QByteArray("-3") << 0;
    // The selected "2" is kept. The caret ends at 2, which is the start of the selection, 1, moved
    // along by the new sign.
    QTest::newRow("minus with partial selection toggles") << 2 << "123" << 1 << 1 << "-"
                                                          << "-123" << 2 << QByteArray("-123") << 0;
    // Accepting the digit would give "5-12", and since a minus that is not first is ignored, that
    // would read as 512. The key is refused to keep the sign in front.
    QTest::newRow("digit in front of the minus beeps") << 2 << "-12" << 0 << 0 << "5"
                                                       << "-12" << 0 << QByteArray("-12") << 1;
    QTest::newRow("minus at the front of a negative removes it") << 2 << "-12" << 0 << 0 << "-"
                                                                 << "12" << 0 << QByteArray("12") << 0;
    QTest::newRow("digit in front of a lone minus beeps") << 2 << "-" << 0 << 0 << "5"
                                                          << "-" << 0 << QByteArray("0") << 1;
    QTest::newRow("separator in front of minus zero beeps") << 2 << "-0" << 0 << 0 << ","
                                                            << "-0" << 0 << QByteArray("0") << 1;
    // Here the selection covers the minus, so the digit replaces it and nothing is left behind a
    // sign: "512" is accepted.
    QTest::newRow("digit in front of the minus with selection") << 2 << "-12" << 0 << 1 << "5"
                                                                << "512" << 1 << QByteArray("512") << 0;
    // The comma and the "a" each beep; the 3 still lands after "12", and the final minus toggles
    // the sign in front, moving the caret from 3 to 4.
    QTest::newRow("product code: digits and sign only") << 0 << "" << 0 << 0 << "12,a3-"
                                                        << "-123" << 4 << QByteArray("-123") << 2;
}

void TstNumEdit::keys()
{
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, selectionLength);
    QFETCH(QString, keys);
    QFETCH(QString, expectedText);
    QFETCH(int, expectedCaret);
    QFETCH(QByteArray, expectedValue);
    QFETCH(int, beeps);

    Window w;
    w.num->setDecimals(decimals);
    // Focus has to come before setText(): entering the edit rewrites its text and selects it,
    // which would spoil the starting text and caret of the row.
    w.num->setFocus();
    QVERIFY(w.num->hasFocus());
    w.num->setText(text);
    if (selectionLength < 0)
        w.num->selectAll();
    else if (selectionLength > 0)
        w.num->setSelection(caret, selectionLength);
    else
        w.num->setCursorPosition(caret);

    // Created after the setup, so the beeps checked below belong to the typed keys.
    r20::UiRecorder ui;
    typeKeys(w.num, keys);
    QCOMPARE(w.num->text(), expectedText);
    QCOMPARE(w.num->cursorPosition(), expectedCaret);
    QCOMPARE(w.num->Value(), parseLong(expectedValue));
    QCOMPARE(ui.beeps(), beeps);
    QVERIFY(ui.messages().isEmpty());
}

void TstNumEdit::typedTextMustFitTheBox()
{
    Window w;
    // Narrow enough that twenty digits cannot fit. How many do depends on the font, so the checks
    // below ask for some, but not all, instead of a fixed count.
    w.num->setGeometry(10, 10, 40, 24);
    w.num->setDecimals(0);
    w.num->setFocus();
    w.num->setText(QString());
    r20::UiRecorder ui;
    typeKeys(w.num, QStringLiteral("12345678901234567890"));
    const QString typed = w.num->text();
    QVERIFY2(typed.size() > 0 && typed.size() < 20, qPrintable(typed));
    // A refused digit must leave the text as it was, so what remains is an unbroken start of the
    // typed string.
    QVERIFY(QStringLiteral("12345678901234567890").startsWith(typed));
    QVERIFY(w.num->fontMetrics().horizontalAdvance(typed) < w.num->width());
    // Twenty keys were sent, so each one missing from the text must have beeped exactly once.
    QCOMPARE(ui.beeps(), 20 - typed.size());

    // Code may write beyond the box.
    w.num->setValue(123456789012345.0L);
    QCOMPARE(w.num->text(), QStringLiteral("123456789012345"));
    // And so may the sign key, which changes the text itself.
    w.num->setCursorPosition(3);
    QTest::keyClick(w.num, Qt::Key_Minus);
    QCOMPARE(w.num->text(), QStringLiteral("-123456789012345"));
}

void TstNumEdit::pastedTextIsReadLeniently()
{
    Window w;
    w.num->setFocus();
    w.num->setText(QString());
    // The letter and the four decimals would both be stopped by the key filter; pasting goes past
    // it, and the letter is skipped when the value is read.
    QApplication::clipboard()->setText(QStringLiteral("1a2,3456"));
    r20::UiRecorder ui;
    QTest::keyClick(w.num, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.num->text(), QStringLiteral("1a2,3456"));
    QCOMPARE(ui.beeps(), 0);
    // More decimals than shown: Value keeps them, the painting rounds.
    QCOMPARE(w.num->Value(), 12.3456L);
    w.other->setFocus();
    QCOMPARE(w.num->paintedText(), QStringLiteral("12,35"));
    QCOMPARE(w.num->text(), QStringLiteral("1a2,3456")); // leaving rewrites nothing
}

void TstNumEdit::focusRewritesAndUnfocusedPaintsFormatted()
{
    Window w;
    w.num->setValue(1234567.891L);
    QCOMPARE(w.num->paintedText(), QStringLiteral("1.234.567,89"));
    w.num->setShowSeparator(false);
    // The setting controls the group dots alone; the decimal comma stays.
    QCOMPARE(w.num->paintedText(), QStringLiteral("1234567,89"));
    w.num->setShowSeparator(true);

    w.other->setFocus();
    // Set while the other edit has focus, so the rewrite to "5,00" can come from entering and from
    // nothing else.
    w.num->setText(QStringLiteral("5,"));
    w.num->setFocus(Qt::TabFocusReason);
    QCOMPARE(w.num->text(), QStringLiteral("5,00"));
    QCOMPARE(w.num->selectedText(), w.num->text());

    w.num->setDecimals(1);
    QCOMPARE(w.num->text(), QStringLiteral("5,0"));
    QCOMPARE(w.num->selectedText(), w.num->text()); // focused: all selected again

    // A window switch is not a new visit: the text is left as typed.
    w.num->setText(QStringLiteral("7,"));
    // A second top-level window takes the activation away while the dialog remembers which of its
    // edits had focus. If coming back counted as entering, "7," would turn into "7,0" with the
    // single decimal set above.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QApplication::setActiveWindow(&w.dialog);
    QVERIFY(QTest::qWaitForWindowActive(&w.dialog));
    QVERIFY(w.num->hasFocus());
    QCOMPARE(w.num->text(), QStringLiteral("7,"));
}

void TstNumEdit::paintedTextFollowsAlignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::newRow("left") << int(TNumEdit::taLeftJustify);
    QTest::newRow("right") << int(TNumEdit::taRightJustify);
    QTest::newRow("centre") << int(TNumEdit::taCenter);
}

void TstNumEdit::paintedTextFollowsAlignment()
{
    QFETCH(int, alignment);
    Window w;
    w.other->setFocus();
    w.num->setAlignment(TNumEdit::TAlignment(alignment));
    w.num->setValue(1234.5L);
    const QRect r = w.num->paintedTextRect();
    const int width = w.num->width();
    // The rectangle is as wide as the formatted text, group dot included, not as wide as the edit.
    QCOMPARE(r.width(), w.num->fontMetrics().horizontalAdvance(QStringLiteral("1.234,50")));
    switch (alignment) {
    case TNumEdit::taLeftJustify:
        QVERIFY2(r.left() >= 1 && r.left() <= 6, qPrintable(QString::number(r.left())));
        break;
    case TNumEdit::taRightJustify:
        // QRect::right() is the last column inside the rectangle, so this difference is the number
        // of free pixels to its right: with width 160 and right() at 155, 160 - 1 - 155 = 4.
        QVERIFY2(width - 1 - r.right() >= 1 && width - 1 - r.right() <= 6,
                 qPrintable(QString::number(r.right())));
        break;
    case TNumEdit::taCenter:
        // One pixel of slack covers integer halving of odd widths.
        QVERIFY(qAbs(r.center().x() - width / 2) <= 1);
        break;
    }
    QVERIFY(r.top() >= 0 && r.bottom() < w.num->height());

    // The ink of the painted text lies inside that rectangle.
    const QImage img = w.num->grab().toImage();
    // Starting values that any ink pixel replaces; if none is found maxX stays at -1, which the
    // check after the loop reports.
    int minX = img.width(), maxX = -1;
    const QColor base = w.num->palette().color(QPalette::Base);
    // The outer rows and columns are skipped so that the frame of the edit is not taken for text.
    for (int y = 4; y < img.height() - 4; ++y) {
        for (int x = 3; x < img.width() - 3; ++x) {
            const QColor c = img.pixelColor(x * img.devicePixelRatio(), y * img.devicePixelRatio());
            // Lightness runs from 0 to 255. The high threshold counts clear strokes and passes
            // over faint smoothed edges.
            if (qAbs(c.lightness() - base.lightness()) > 100) {
                minX = qMin(minX, x);
                maxX = qMax(maxX, x);
            }
        }
    }
    QVERIFY2(maxX >= 0, "nothing painted");
    QVERIFY2(minX >= r.left() - 1 && maxX <= r.right() + 1,
             qPrintable(QStringLiteral("ink %1..%2, text %3..%4")
                            .arg(minX)
                            .arg(maxX)
                            .arg(r.left())
                            .arg(r.right())));
}

void TstNumEdit::firstClickSelectsAll()
{
    Window w;
    // Focus must be elsewhere first, or the click below would count as a click in a focused edit
    // and just place the caret.
    w.other->setFocus();
    w.num->setValue(1234.5L);
    QTest::mouseClick(w.num, Qt::LeftButton, {}, QPoint(20, 12));
    QVERIFY(w.num->hasFocus());
    // Entering switches from the painted "1.234,50" to the editable form without group dots, and
    // that whole text is selected.
    QCOMPARE(w.num->selectedText(), QStringLiteral("1234,50"));
    // A click in a focused edit just places the caret.
    QTest::mouseClick(w.num, Qt::LeftButton, {}, QPoint(w.num->width() - 8, 12));
    QVERIFY(!w.num->hasSelectedText());
}

void TstNumEdit::enterRunsOncePerVisit()
{
    // The first control of a window that opens is entered (a page box
    // generates its report there); switching windows is no new visit;
    // showing the window again is.
    QDialog dialog;
    auto *num = new TNumEdit(&dialog);
    auto *other = new QLineEdit(&dialog);
    other->move(0, 30);
    int enters = 0;
    num->setOnEnter([&](QObject *sender) {
        // On a mismatch QCOMPARE returns from the lambda, before the count goes up.
        QCOMPARE(sender, num);
        ++enters;
    });
    num->setValue(3);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(num->hasFocus());
    // Opening the window gives focus to the first control without any setFocus() call, and that
    // must already count as one visit.
    QCOMPARE(enters, 1);
    QCOMPARE(num->selectedText(), QStringLiteral("3,00"));

    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(num->hasFocus());
    QCOMPARE(enters, 1);

    other->setFocus();
    // Leaving for another control of the same window and coming back is a new visit, unlike the
    // window switch above.
    num->setFocus();
    QCOMPARE(enters, 2);

    dialog.hide();
    dialog.show();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Retries while events are processed, because the visit may be noticed only after the window
    // has been shown and activated again.
    QTRY_COMPARE(enters, 3);

    // Writing Value while focused selects the new text.
    num->setValue(42);
    QCOMPARE(num->selectedText(), QStringLiteral("42,00"));
}

void TstNumEdit::rangeCheckOnLeaving_data()
{
    QTest::addColumn<QByteArray>("min");
    QTest::addColumn<QByteArray>("max");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withHandler");
    QTest::addColumn<bool>("passes");

    QTest::newRow("no range accepts anything") << QByteArray("0") << QByteArray("0") << "-99999" << false << true;
    QTest::newRow("inside") << QByteArray("1") << QByteArray("10") << "5" << false << true;
    // Both bounds belong to the range.
    QTest::newRow("on the upper bound") << QByteArray("1") << QByteArray("10") << "10" << false << true;
    QTest::newRow("above, beeps") << QByteArray("1") << QByteArray("10") << "11" << false << false;
    QTest::newRow("below, handler instead of beep") << QByteArray("1") << QByteArray("10") << "0,5" << true << false;
    // Only both bounds at 0 mean "no range": max 0 with min -5 is a range.
    QTest::newRow("max zero is a bound") << QByteArray("-5") << QByteArray("0") << "3" << false << false;
}

void TstNumEdit::rangeCheckOnLeaving()
{
    QFETCH(QByteArray, min);
    QFETCH(QByteArray, max);
    QFETCH(QString, text);
    QFETCH(bool, withHandler);
    QFETCH(bool, passes);

    Window w;
    w.num->setMinValue(parseLong(min));
    w.num->setMaxValue(parseLong(max));
    int exits = 0, outOfRange = 0;
    QObject *outOfRangeSender = nullptr;
    w.num->setOnExit([&](QObject *) { ++exits; });
    if (withHandler)
        w.num->setOnOutOfRange([&](QObject *s) { ++outOfRange; outOfRangeSender = s; });
    // Entering comes before the text is set, since it would rewrite "0,5" to its two-decimal form.
    w.num->setFocus(Qt::TabFocusReason);
    w.num->setText(text);
    // Leaves nothing selected, so the selection found after a refused Tab must come from the
    // refusal itself.
    w.num->setCursorPosition(text.size());

    r20::UiRecorder ui;
    QTest::keyClick(w.num, Qt::Key_Tab);
    // A value out of range keeps the focus in the numeric edit; the plain edit must not get it
    // even though Tab was pressed.
    QCOMPARE(w.num->hasFocus(), !passes);
    QCOMPARE(w.other->hasFocus(), passes);
    // A refused Tab is not an exit, so OnExit must stay silent until the edit is really left.
    QCOMPARE(exits, passes ? 1 : 0);
    QCOMPARE(outOfRange, !passes && withHandler ? 1 : 0);
    if (outOfRange)
        QCOMPARE(outOfRangeSender, w.num);
    // The handler takes the place of the beep: a refusal causes one or the other, not both.
    QCOMPARE(ui.beeps(), !passes && !withHandler ? 1 : 0);
    QVERIFY(ui.messages().isEmpty());
    if (!passes) {
        QCOMPARE(w.num->selectedText(), w.num->text());
        QCOMPARE(w.num->Value(), TNumEdit::TextToValue(text)); // not corrected
        // Corrected, the next Tab leaves and raises OnExit once.
        w.num->setValue(parseLong(min) + 1);
        QTest::keyClick(w.num, Qt::Key_Tab);
        QVERIFY(w.other->hasFocus());
        QCOMPARE(exits, 1);
    }
}

QTEST_MAIN(TstNumEdit)

void TstNumEdit::enteringKeepsTheValueOfLongNumbers_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("entered");
    QTest::newRow("twenty digits: fixed point") << 0 << "12345678901234567890"
                                                << "12345678901234567890";
    QTest::newRow("more than twenty digits stay as typed") << 0 << "2222222222222222222222222"
                                                           << "2222222222222222222222222";
    // The integer part alone has 21 digits, so the text stays as typed and is not even padded to
    // ",50".
    QTest::newRow("with decimals") << 2 << "123456789012345678901,5"
                                   << "123456789012345678901,5";
}

// Focus coming back rewrites the text in fixed-point form; a number too long
// for it must not come back as "2,2E+24", which reads as 2.2224.
void TstNumEdit::enteringKeepsTheValueOfLongNumbers()
{
    QFETCH(int, decimals);
    QFETCH(QString, typed);
    Window w;
    w.num->setDecimals(decimals);
    w.num->setFocus();
    // setText() goes past the key filter and the width limit, so a number wider than the box can
    // be used.
    w.num->setText(typed);
    // Taken before focus leaves, so the last check catches digits lost on the way out as well as
    // on the way back in.
    const long double before = w.num->Value();
    w.other->setFocus(Qt::TabFocusReason);
    w.num->setFocus(Qt::TabFocusReason);
    QVERIFY(w.num->hasFocus());
    // QTEST compares with the "entered" column of the current row, which is why that column is not
    // fetched above.
    QTEST(w.num->text(), "entered");
    QCOMPARE(w.num->Value(), before);
}
#include "tst_numedit.moc"
