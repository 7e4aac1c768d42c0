// The preview window's find bar (FindBar), hidden until Ctrl+F: the field
// edtLocalizar and the buttons "Anterior", "Próxima" and "✕". In the field
// Enter asks for the next match, Shift+Enter for the previous, and Esc
// closes the bar only (elsewhere Esc closes the window).
#pragma once

#include <QFrame>

class QLineEdit;
class QToolButton;

// The find bar's controls, as the window shows them to its code and tests.
struct PreviewFindBarControls
{
    QLineEdit *edtLocalizar = nullptr;
    QToolButton *B_LocalizarAnterior = nullptr;
    QToolButton *B_LocalizarProxima = nullptr;
    QToolButton *B_FechaLocalizar = nullptr;
};

class PreviewFindBar : public QFrame
{
    Q_OBJECT

public:
    // Makes the controls, filling `controls`.
    PreviewFindBar(QWidget *parent, PreviewFindBarControls &controls);

signals:
    // Enter (forward) or Shift+Enter in the field.
    void stepRequested(bool forward);
    // Esc in the field.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
};
