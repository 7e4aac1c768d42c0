#include "DateTyping.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace r20 {

namespace {

class FirstSectionOnClick : public QObject
{
public:
    explicit FirstSectionOnClick(QDateTimeEdit *edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            if (watched != m_edit)
                break;
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            // A digit that fills a section moves on to the next one by itself:
            // the separator typed after it ("01/01/2020") is then already
            // behind the cursor and would skip a whole section.
            const bool advanced = m_digitSection >= 0 && m_edit->currentSectionIndex() != m_digitSection;
            m_digitSection = -1;
            if (advanced && text.size() == 1 && text.at(0).isPunct() && key->modifiers() == Qt::NoModifier)
                return true;
            if (text.size() == 1 && text.at(0).isDigit())
                m_digitSection = m_edit->currentSectionIndex();
            break;
        }
        case QEvent::FocusIn:
            m_digitSection = -1;
            m_clickedIn = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
            break;
        case QEvent::MouseButtonRelease:
            if (m_clickedIn) {
                m_clickedIn = false;
                // After the edit has placed its cursor for the click.
                QTimer::singleShot(0, m_edit, [edit = m_edit] {
                    if (edit && edit->hasFocus())
                        edit->setSelectedSection(edit->sectionAt(0));
                });
            }
            break;
        case QEvent::FocusOut:
            m_clickedIn = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QDateTimeEdit> m_edit;
    bool m_clickedIn = false;
    int m_digitSection = -1; // where the last key, a digit, was typed
};

} // namespace

void typeFromTheStartAfterAClick(QDateTimeEdit *edit)
{
    auto *filter = new FirstSectionOnClick(edit);
    edit->installEventFilter(filter);
    // The click itself lands on the edit's text field.
    if (QLineEdit *field = edit->findChild<QLineEdit *>())
        field->installEventFilter(filter);
}

} // namespace r20
