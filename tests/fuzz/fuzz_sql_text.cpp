// Statement text: positional rewriting, the backends' translation and the
// binding helper's parameter names.
//
// Properties: parameter names are non-empty runs of name characters; the
// rewritten text has no parameter left; translating for either backend keeps
// the parameters exactly as written (names and order); every name that
// Query::paramNames() lists binds, and binding them all leaves no
// placeholder of the text without a value.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "session/Dialect.h"
#include "session/Errors.h"
#include "session/Query.h"
#include "session/SqlText.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <memory>

using r20fuzz::shown;

namespace {

std::unique_ptr<r20::Dialect> g_sqlite;
std::unique_ptr<r20::Dialect> g_postgres;
// Never destroyed: Qt SQL's own exit-time clean-up would run first.
r20::Query *g_query = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    g_sqlite = r20::Dialect::forBackend(r20::Backend::Sqlite);
    g_postgres = r20::Dialect::forBackend(r20::Backend::Postgresql);
    // Naming and binding never touch the database; an in-memory one keeps
    // QSqlQuery quiet.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    g_query = new r20::Query(db, *g_sqlite);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    r20fuzz::FuzzInput in(data, size);
    const QString sql = in.rest();

    QStringList names;
    const QString positional = r20::sqltext::toPositional(sql, &names);
    for (const QString &n : std::as_const(names)) {
        FUZZ_CHECK(!n.isEmpty(), shown(sql));
        for (const QChar c : n)
            FUZZ_CHECK(c.isLetterOrNumber() || c == u'_', shown(sql) + " name " + shown(n));
    }
    QStringList again;
    r20::sqltext::toPositional(positional, &again);
    FUZZ_CHECK(again.isEmpty(), shown(sql) + " -> " + shown(positional) + " still has "
                                    + shown(again.join(u',')));

    for (const r20::Dialect *dialect : {g_sqlite.get(), g_postgres.get()}) {
        QStringList translated;
        const QString text = dialect->translate(sql);
        r20::sqltext::toPositional(text, &translated);
        FUZZ_CHECK(translated == names, shown(sql) + " -> " + shown(text));
    }

    g_query->setSql(sql);
    const QStringList listed = g_query->paramNames();
    for (const QString &n : listed) {
        FUZZ_CHECK(g_query->hasParam(n), shown(sql) + " lists " + shown(n));
        try {
            g_query->bindInt32(n, 1);
        } catch (const r20::GeneralError &e) {
            FUZZ_CHECK(false, shown(sql) + " lists " + shown(n) + " but: " + e.message());
        }
    }
    for (const QString &n : std::as_const(names))
        FUZZ_CHECK(g_query->boundValue(n).isValid(), shown(sql) + " leaves " + shown(n) + " unbound");
    return 0;
}
