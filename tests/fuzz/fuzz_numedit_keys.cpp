// The numeric edit under random key sequences, as a user types them (a real
// TNumEdit on the offscreen platform, QTest key clicks).
//
// Properties after every key: the text is a number as typed (an optional
// leading '-', digits, at most one decimal separator), has no more decimals
// than Decimals and no separator at all with Decimals 0. Pasting is left out:
// pasted text is not filtered by design, only read leniently.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "forms/TNumEdit.h"
#include "forms/UiServices.h"

#include <QApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

using r20fuzz::shown;

namespace {

struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    char text; // 0: none
};

const Key kKeys[] = {
    {Qt::Key_0, Qt::NoModifier, '0'},
    {Qt::Key_1, Qt::NoModifier, '1'},
    {Qt::Key_2, Qt::NoModifier, '2'},
    {Qt::Key_5, Qt::NoModifier, '5'},
    {Qt::Key_9, Qt::NoModifier, '9'},
    {Qt::Key_Comma, Qt::NoModifier, ','},
    {Qt::Key_Period, Qt::NoModifier, '.'},
    {Qt::Key_Minus, Qt::NoModifier, '-'},
    {Qt::Key_Minus, Qt::KeypadModifier, '-'},
    {Qt::Key_A, Qt::NoModifier, 'a'},
    {Qt::Key_Space, Qt::NoModifier, ' '},
    {Qt::Key_Plus, Qt::NoModifier, '+'},
    {Qt::Key_E, Qt::NoModifier, 'e'},
    {Qt::Key_Backspace, Qt::NoModifier, 0},
    {Qt::Key_Delete, Qt::NoModifier, 0},
    {Qt::Key_Left, Qt::NoModifier, 0},
    {Qt::Key_Right, Qt::NoModifier, 0},
    {Qt::Key_Home, Qt::NoModifier, 0},
    {Qt::Key_End, Qt::NoModifier, 0},
    {Qt::Key_Left, Qt::ShiftModifier, 0},
    {Qt::Key_Right, Qt::ShiftModifier, 0},
    {Qt::Key_Home, Qt::ShiftModifier, 0},
    {Qt::Key_End, Qt::ShiftModifier, 0},
    {Qt::Key_A, Qt::ControlModifier, 0},
    {Qt::Key_X, Qt::ControlModifier, 0},
    {Qt::Key_C, Qt::ControlModifier, 0},
    {Qt::Key_Z, Qt::ControlModifier, 0},
    {Qt::Key_Return, Qt::NoModifier, 0},
    {Qt::Key_Escape, Qt::NoModifier, 0},
};
constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);
// Beyond the keys: select everything (what entering the control does) and
// leave and re-enter the control.
constexpr int kSelectAll = kKeyCount;
constexpr int kReenter = kKeyCount + 1;

QWidget *g_window = nullptr;
TNumEdit *g_edit = nullptr;
TNumEdit *g_other = nullptr;

void checkText(int decimals, const QString &context)
{
    const QString text = g_edit->text();
    static const QRegularExpression shape(QStringLiteral("^-?[0-9]*(,[0-9]*)?$"));
    FUZZ_CHECK(shape.match(text).hasMatch(), context + " gives " + shown(text));
    const qsizetype sep = text.indexOf(u',');
    if (decimals == 0)
        FUZZ_CHECK(sep < 0, context + " gives " + shown(text));
    if (sep >= 0)
        FUZZ_CHECK(text.size() - sep - 1 <= decimals,
                   context + " gives " + shown(text) + " with Decimals " + QString::number(decimals));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own exit-time clean-up runs after libFuzzer's exit.
    new QApplication(*argc, *argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    r20::UiServices::setBeepHandler([] {});
    g_window = new QWidget;
    g_edit = new TNumEdit(g_window);
    g_edit->setGeometry(0, 0, 200, 24);
    g_other = new TNumEdit(g_window);
    g_other->setGeometry(0, 30, 200, 24);
    g_window->resize(220, 60);
    g_window->show();
    QApplication::setActiveWindow(g_window);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    r20fuzz::FuzzInput in(data, size);
    const int decimals = in.choice(5);
    g_edit->setDecimals(decimals);
    g_edit->setValue(0);
    g_edit->setText(QString());
    g_edit->setFocus(Qt::OtherFocusReason);
    QString context = QStringLiteral("Decimals %1, keys").arg(decimals);
    for (int steps = 0; !in.atEnd() && steps < 64; ++steps) {
        const int op = in.choice(kKeyCount + 2);
        if (op == kSelectAll) {
            g_edit->selectAll();
            context += QStringLiteral(" [all]");
        } else if (op == kReenter) {
            g_other->setFocus(Qt::TabFocusReason);
            g_edit->setFocus(Qt::TabFocusReason);
            context += QStringLiteral(" [tab]");
        } else {
            const Key &k = kKeys[op];
            const QString text = k.text ? QString(QLatin1Char(k.text)) : QString();
            QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, text);
            QApplication::sendEvent(g_edit, &press);
            QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, text);
            QApplication::sendEvent(g_edit, &release);
            context += QStringLiteral(" [%1%2]")
                           .arg(k.modifiers & Qt::ShiftModifier     ? QStringLiteral("S-")
                                : k.modifiers & Qt::ControlModifier ? QStringLiteral("C-")
                                                                    : QString())
                           .arg(k.text ? QString(QLatin1Char(k.text))
                                       : QKeySequence(k.key).toString());
        }
        checkText(decimals, context);
    }
    return 0;
}
