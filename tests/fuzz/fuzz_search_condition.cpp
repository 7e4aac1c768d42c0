// The search dialogs' condition builder with random column names, texts,
// types, case options and operators, run on SQLite through the binding
// helper (tst_searchcorpus replays the corpus on PostgreSQL too).
//
// Properties: the statement prepares and runs with the text bound (never
// spliced); the one row matches or not, but the database never refuses the
// statement. Text holding U+0000 may be refused, with a clear error.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "SearchCase.h"
#include "session/Errors.h"
#include "session/Query.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <memory>

using r20fuzz::shown;

namespace {

std::unique_ptr<r20::Dialect> g_sqlite;
std::unique_ptr<r20::Dialect> g_postgres;
QSqlDatabase g_db;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    g_sqlite = r20::Dialect::forBackend(r20::Backend::Sqlite);
    g_postgres = r20::Dialect::forBackend(r20::Backend::Postgresql);
    g_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
    g_db.setDatabaseName(QStringLiteral(":memory:"));
    if (!g_db.open())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    r20fuzz::FuzzInput in(data, size);
    const r20fuzz::SearchCase c = r20fuzz::SearchCase::decode(in);
    const QString context = QStringLiteral("column %1, item %2, text %3")
                                .arg(shown(c.column), c.operatorItem, shown(c.text));
    QVariant value;
    QString sql;
    try {
        // The PostgreSQL statement is only built here (the corpus test runs it).
        QVariant unused;
        c.statement(*g_postgres, &unused);
        sql = c.statement(*g_sqlite, &value);
    } catch (const r20::GeneralError &e) {
        FUZZ_CHECK(c.column.isEmpty(), context + ": " + e.message());
        return 0;
    }
    const bool hasNul = c.column.contains(QChar(0)) || c.text.contains(QChar(0));
    try {
        r20::Query q(g_db, *g_sqlite);
        q.setSql(sql);
        q.bindValue(r20::lookup::SearchParameter, value);
        q.exec();
        while (q.next()) {
        }
    } catch (const r20::Error &e) {
        FUZZ_CHECK(hasNul, context + "\n" + sql + "\n  refused: " + e.message());
    }
    return 0;
}
