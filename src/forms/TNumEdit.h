// TNumEdit: a single-line edit for one number.
//
// Focused, it is a plain edit holding a fixed-point text that a key filter
// guards (digits, one decimal separator, a sign that the minus key toggles,
// at most Decimals decimals). Unfocused, it paints Value itself, rounded to
// Decimals, grouped when ShowSeparator, aligned as Alignment says. Leaving it
// runs a range check (MinValue..MaxValue, none when both are 0) that keeps
// the focus and suppresses OnExit on failure.
//
// Value is a long double (x87 extended precision on x86: 18 significant
// digits, a double has 15) derived from the text at every read; writing it rewrites the
// text. Separators are those of the default QLocale.
//
// Handlers (OnEnter, OnExit, OnKeyDown, OnOutOfRange) run inside the UI error
// boundary: an exception they raise is shown and ends the current action.
#pragma once

#include <QLineEdit>

#include <functional>

class TNumEdit : public QLineEdit
{
    Q_OBJECT

public:
    enum TAlignment {
        taLeftJustify,
        taRightJustify,
        taCenter
    };
    Q_ENUM(TAlignment)

    using NotifyEvent = std::function<void(QObject *sender)>;
    // `key` is a Qt::Key; setting it to 0 consumes the key.
    using KeyEvent = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;

    explicit TNumEdit(QWidget *parent = nullptr);
    ~TNumEdit() override;

    long double Value() const;
    void setValue(long double value);
    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals); // 0..255
    void setShowSeparator(bool show);
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    long double MinValue() const { return m_minValue; }
    void setMinValue(long double v) { m_minValue = v; }
    long double MaxValue() const { return m_maxValue; }
    void setMaxValue(long double v) { m_maxValue = v; }

    void setOnEnter(NotifyEvent handler) { m_onEnter = std::move(handler); }
    void setOnExit(NotifyEvent handler) { m_onExit = std::move(handler); }
    void setOnKeyDown(KeyEvent handler) { m_onKeyDown = std::move(handler); }
    // Without it, a failed range check beeps.
    void setOnOutOfRange(NotifyEvent handler) { m_onOutOfRange = std::move(handler); }

    static long double TextToValue(const QString &text);

    // Passes when there is no range or MinValue <= Value <= MaxValue. On
    // failure raises OnOutOfRange (or beeps), selects all the text and puts
    // the focus back on the control.
    bool CheckRange();
    // What leaving the control does: the range check, then OnExit. Returns
    // false when either failed (the failure is counted by the boundary).
    bool DoExit();
    // Runs OnKeyDown as a key press would; returns the key after it (0 when
    // consumed). For the form's key preview, which swallows Enter before the
    // control sees it.
    int DoKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // What the control paints when unfocused, and where (widget coordinates).
    QString paintedText() const;
    QRect paintedTextRect() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The key filter, in the order it runs; each may set `key` to null to
    // discard it.
    void CheckKey(QChar &key);
    void ToggleSign(QChar &key);
    void HandleDecimalSeparator(QChar &key);
    void LimitDecimals(QChar &key);

    QString fixedText(long double value) const;
    QChar decimalSeparator() const;
    int caret() const;
    bool allSelected() const;
    bool fitsInBox(const QString &text) const;
    QRect textArea() const;
    void insertTyped(QChar key);
    void pasteChecked();

    TAlignment m_alignment = taRightJustify;
    int m_decimals = 2;
    long double m_maxValue = 0;
    long double m_minValue = 0;
    bool m_showSeparator = true;
    bool m_entered = false;
    bool m_selectOnMouse = false;
    NotifyEvent m_onEnter;
    NotifyEvent m_onExit;
    NotifyEvent m_onOutOfRange;
    KeyEvent m_onKeyDown;
};
