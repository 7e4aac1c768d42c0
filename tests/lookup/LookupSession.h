// A demo plant per backend with the library's session connected to it, as
// the search dialogs find it at run time (Global_Library->DBXConnection),
// plus helpers to drive a modal dialog from inside its exec().
#pragma once

#include "tests/common/backends.h"
#include "tests/common/librarysession.h"

#include <QDialog>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <functional>
#include <memory>

namespace r20test {

class LookupSession : public LibrarySession
{
public:
    explicit LookupSession(const QString &backend) : LibrarySession(backend) {}

    // First value of a query on the writer connection.
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(plant().adminDb());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
};

#define R20_LOOKUP_SESSION(var, backend) \
    R20_REQUIRE_BACKEND(backend);        \
    r20test::LookupSession var(backend); \
    QVERIFY2(var.ok(), qPrintable(var.error()))

// Runs `whileShown` once the dialog's exec() has started (after its show
// handler), then leaves the dialog to whatever `whileShown` did. A dialog
// still open after `timeoutMs` is cancelled so a failing test cannot hang.
inline void whenShown(QDialog *dialog, std::function<void()> whileShown, int timeoutMs = 20000)
{
    QPointer<QDialog> d(dialog);
    QTimer::singleShot(0, dialog, [d, whileShown] {
        if (d && d->isVisible())
            whileShown();
    });
    QTimer::singleShot(timeoutMs, dialog, [d] {
        if (d && d->isVisible()) {
            qWarning("dialog still open at the time-out: cancelled");
            d->reject();
        }
    });
}

} // namespace r20test
