#include "TNumEdit.h"

#include "ExitHandler.h"
#include "NumberText.h"
#include "SilentAbort.h"
#include "UiServices.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

constexpr QChar kNoKey{};
constexpr char16_t kCtrlC = 3;
constexpr char16_t kBackspace = 8;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kCtrlV = 22;
constexpr char16_t kCtrlX = 24;
constexpr char16_t kEscape = 27;

// QLineEdit keeps this many pixels between its contents rectangle and the
// text on each side.
constexpr int kLineEditHorizontalMargin = 2;

Qt::Alignment qtAlignment(TNumEdit::TAlignment a)
{
    switch (a) {
    case TNumEdit::taLeftJustify:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case TNumEdit::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TNumEdit::taRightJustify:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// The character a key press types, as the keyboard layer of a classic edit
// control would deliver it (Ctrl+letter gives the control code); null for
// keys that type nothing (arrows, Delete, function keys...), which go to the
// edit unfiltered.
QChar typedChar(const QKeyEvent *e)
{
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return kNoKey;
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QChar(mods & Qt::ControlModifier ? kLineFeed : kCarriageReturn);
    if (key == Qt::Key_Backspace)
        return QChar(kBackspace);
    if (key == Qt::Key_Escape)
        return QChar(kEscape);
    if (key == Qt::Key_Tab)
        return QChar(u'\t');
    if (mods & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QChar(char16_t(key - Qt::Key_A + 1));
        return kNoKey;
    }
    if (key == Qt::Key_Delete)
        return kNoKey; // an editing key, like the arrows, not a character
    const QString text = e->text();
    if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127)
        return kNoKey;
    return text.at(0);
}

bool isControlEnter(const QFocusEvent *e)
{
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason
           && e->reason() != Qt::MenuBarFocusReason;
}

} // namespace

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(qtAlignment(m_alignment));
    // Composed input would reach the text without passing the key filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

TNumEdit::~TNumEdit() = default;

long double TNumEdit::TextToValue(const QString &text)
{
    return r20::textToValue(text, QLocale());
}

long double TNumEdit::Value() const
{
    // A text that is the control's own object name is a placeholder, not a number.
    if (!objectName().isEmpty() && text() == objectName())
        return 0;
    return TextToValue(text());
}

QString TNumEdit::fixedText(long double value) const
{
    return r20::formatNumber(value, m_decimals, false, QLocale());
}

void TNumEdit::setValue(long double value)
{
    setText(fixedText(value));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals)
{
    const long double value = Value();
    m_decimals = qBound(0, decimals, 255);
    setText(fixedText(value));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool show)
{
    if (show == m_showSeparator)
        return;
    m_showSeparator = show;
    update();
}

void TNumEdit::setAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    QLineEdit::setAlignment(qtAlignment(alignment));
    if (hasFocus())
        selectAll();
    update();
}

QChar TNumEdit::decimalSeparator() const
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char(',') : point.at(0);
}

// The caret as the key rules see it: the start of the selection when there
// is one.
int TNumEdit::caret() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

bool TNumEdit::allSelected() const
{
    return selectedText().size() == text().size();
}

// ---------------------------------------------------------------- key filter

void TNumEdit::CheckKey(QChar &key)
{
    if (key.isNull())
        return;
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        key = decimalSeparator();
    const char16_t c = key.unicode();
    const bool accepted = c == kCtrlC || c == kBackspace || c == kCtrlV || c == kCtrlX
                          || key == decimalSeparator() || key == QLatin1Char('-')
                          || (c >= u'0' && c <= u'9');
    if (!accepted) {
        key = kNoKey;
        r20::UiServices::beep();
        return;
    }
    // Nothing may be typed in front of the minus sign, also while the text
    // still reads 0 ("-", "-0"): a digit there would leave "5-" behind.
    if (text().startsWith(QLatin1Char('-')) && cursorPosition() == 0 && !hasSelectedText()
        && key != QLatin1Char('-')) {
        key = kNoKey;
        r20::UiServices::beep();
        return;
    }
    if (key == decimalSeparator() && m_decimals == 0) {
        key = kNoKey;
        r20::UiServices::beep();
    }
}

void TNumEdit::ToggleSign(QChar &key)
{
    if (key != QLatin1Char('-'))
        return;
    if (allSelected())
        return; // the minus replaces the whole text
    const int pos = caret();
    const QString before = text();
    const long double value = Value();
    QString after = before;
    if (value > 0)
        after.prepend(QLatin1Char('-'));
    else if (value < 0)
        after.remove(0, 1);
    if (after != before) {
        setText(after);
        setCursorPosition(qMax(0, pos + int(after.size() - before.size())));
    }
    key = kNoKey;
}

void TNumEdit::HandleDecimalSeparator(QChar &key)
{
    if (key.isNull() || key != decimalSeparator())
        return;
    const QString t = text();
    const qsizetype existing = t.indexOf(decimalSeparator());
    if (existing >= 0 && !allSelected()) {
        setCursorPosition(int(existing) + 1);
        key = kNoKey;
        return;
    }
    // The separator lands at the caret, in place of any selection: keep at
    // most Decimals characters after it. The cut is made on the text as it
    // will be without the selection (setText drops the selection, so cutting
    // the text with it would leave the selected "-" behind the separator).
    const int pos = caret();
    if (allSelected())
        return;
    QString rest = t;
    if (hasSelectedText())
        rest.remove(selectionStart(), selectedText().size());
    if (rest.size() - pos > m_decimals) {
        setText(rest.left(pos + m_decimals));
        setCursorPosition(pos);
    }
}

void TNumEdit::LimitDecimals(QChar &key)
{
    if (key.isNull() || key.unicode() == kBackspace)
        return;
    const QString t = text();
    const qsizetype sep = t.indexOf(decimalSeparator());
    const int pos = cursorPosition();
    if (sep < 0 || pos <= sep || hasSelectedText() || t.size() - sep - 1 < m_decimals)
        return;
    if (pos < t.size()) {
        // The typed digit takes the place of the last one.
        setText(t.left(t.size() - 1));
        setCursorPosition(pos);
    } else {
        key = kNoKey;
        r20::UiServices::beep();
    }
}

// ---------------------------------------------------------------- editing

QRect TNumEdit::textArea() const
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins());
    return r.adjusted(kLineEditHorizontalMargin, 0, -kLineEditHorizontalMargin, 0);
}

// The box does not scroll sideways: typed text must fit it (one pixel is
// kept for the caret).
bool TNumEdit::fitsInBox(const QString &candidate) const
{
    return fontMetrics().horizontalAdvance(candidate) + 1 <= textArea().width();
}

void TNumEdit::insertTyped(QChar key)
{
    QString candidate = text();
    if (hasSelectedText())
        candidate.replace(selectionStart(), selectedText().size(), key);
    else
        candidate.insert(cursorPosition(), key);
    if (!fitsInBox(candidate)) {
        r20::UiServices::beep();
        return;
    }
    insert(QString(key));
}

void TNumEdit::pasteChecked()
{
    QString pasted = QApplication::clipboard()->text();
    // A single-line edit keeps the first line only.
    const qsizetype nl = pasted.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (nl >= 0)
        pasted.truncate(nl);
    QString candidate = text();
    if (hasSelectedText())
        candidate.replace(selectionStart(), selectedText().size(), pasted);
    else
        candidate.insert(cursorPosition(), pasted);
    if (!fitsInBox(candidate)) {
        r20::UiServices::beep();
        return;
    }
    insert(pasted);
}

int TNumEdit::DoKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_onKeyDown)
        return key;
    int k = key;
    if (!r20::runGuarded([&] { m_onKeyDown(this, k, modifiers); }, window()))
        return 0;
    return k;
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    if (DoKeyDown(event->key(), event->modifiers()) == 0) {
        event->accept();
        return;
    }
    QChar key = typedChar(event);
    if (key.isNull()) {
        QLineEdit::keyPressEvent(event); // navigation, Delete...
        return;
    }
    event->accept();
    if (isReadOnly()) {
        if (key.unicode() == kCtrlC)
            copy();
        return;
    }
    CheckKey(key);
    ToggleSign(key);
    HandleDecimalSeparator(key);
    LimitDecimals(key);
    if (key.isNull())
        return;
    switch (key.unicode()) {
    case kCtrlC:
        copy();
        break;
    case kCtrlX:
        cut();
        break;
    case kCtrlV:
        pasteChecked();
        break;
    case kBackspace:
        backspace();
        break;
    default:
        insertTyped(key);
        break;
    }
}

// ---------------------------------------------------------------- focus

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    if (m_entered && !isControlEnter(event)) {
        // The window came back: still the same visit to this control.
        QLineEdit::focusInEvent(event);
        return;
    }
    m_entered = true;
    // A value beyond the fixed-point form's digits would come back in
    // scientific form, whose "E+nn" the key rules cannot edit and which
    // reads as another number: such a text stays as typed.
    const QString fixed = fixedText(Value());
    if (!fixed.contains(QLatin1Char('E')))
        setText(fixed);
    QLineEdit::focusInEvent(event);
    if (m_onEnter)
        r20::runGuarded([&] { m_onEnter(this); }, window());
    selectAll();
    m_selectOnMouse = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_selectOnMouse = false;
    // Only a control that got its focus-in is left (the focus may have
    // bounced back to another control's range check before reaching us).
    if (m_entered && r20::isControlExit(this, event)) {
        m_entered = false;
        DoExit();
    }
    update();
}

bool TNumEdit::CheckRange()
{
    if (m_maxValue == 0 && m_minValue == 0)
        return true;
    const long double v = Value();
    if (m_minValue <= v && v <= m_maxValue)
        return true;
    if (m_onOutOfRange)
        m_onOutOfRange(this);
    else
        r20::UiServices::beep();
    selectAll();
    setFocus(Qt::OtherFocusReason);
    return false;
}

bool TNumEdit::DoExit()
{
    return r20::runGuarded(
        [&] {
            if (!CheckRange())
                throw r20::SilentAbort();
            update();
            if (m_onExit)
                m_onExit(this);
        },
        window());
}

void TNumEdit::hideEvent(QHideEvent *event)
{
    // Shown again, the window starts a new visit.
    m_entered = false;
    QLineEdit::hideEvent(event);
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The click that brought the focus selects everything (the press itself
    // placed the caret).
    if (m_selectOnMouse && event->button() == Qt::LeftButton) {
        m_selectOnMouse = false;
        selectAll();
    }
}

// ---------------------------------------------------------------- painting

QString TNumEdit::paintedText() const
{
    return r20::formatNumber(Value(), m_decimals, m_showSeparator, QLocale());
}

QRect TNumEdit::paintedTextRect() const
{
    const QRect area = textArea();
    const QFontMetrics fm = fontMetrics();
    const int width = fm.horizontalAdvance(paintedText());
    int x = area.left();
    switch (m_alignment) {
    case taLeftJustify:
        break;
    case taRightJustify:
        // Where the focused edit ends its text, so nothing jumps on focus.
        x = area.right() - width;
        break;
    case taCenter:
        x = (area.left() + area.right() - width) / 2;
        break;
    }
    const int y = area.top() + (area.height() - fm.height() + 1) / 2;
    return QRect(x, y, width, fm.height());
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QStyleOptionFrame contentsOpt;
    initStyleOption(&contentsOpt);
    const QRect clip = style()->subElementRect(QStyle::SE_LineEditContents, &contentsOpt, this);
    p.setClipRect(clip);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QRect r = paintedTextRect();
    p.drawText(r.left(), r.top() + fontMetrics().ascent(), paintedText());
}
