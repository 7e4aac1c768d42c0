// The search fuzz target's corpus replayed on both backends: every column
// name, text, type, case option and operator it holds gives a statement
// that the database runs, with the text bound. The seeds in the repository
// always run; R20_FUZZ_CORPUS names another folder (a fuzzing run's corpus).
#include "tests/common/backends.h"

#include "db/plantserver.h"
#include "session/Errors.h"
#include "session/Query.h"
#include "tests/fuzz/SearchCase.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTest>

using r20fuzz::SearchCase;

class TstSearchCorpus : public QObject
{
    Q_OBJECT

private slots:
    void corpusRunsOnTheBackend_data() { r20test::addBackendRows(); }
    void corpusRunsOnTheBackend()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        QStringList folders = {qEnvironmentVariable("R20_SOURCE_DIR")
                               + QStringLiteral("/tests/fuzz/corpus/fuzz_search_condition")};
        if (!qEnvironmentVariableIsEmpty("R20_FUZZ_CORPUS"))
            folders << qEnvironmentVariable("R20_FUZZ_CORPUS");

        const bool pg = backend == QLatin1String("postgresql");
        const QString connection = QStringLiteral("searchcorpus_") + backend;
        QSqlDatabase db;
        if (pg) {
            db = r20db::PlantServer::parse(r20test::postgresAdminUrl()).openForWriting(connection);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
        }
        const auto dialect = r20::Dialect::forBackend(pg ? r20::Backend::Postgresql
                                                         : r20::Backend::Sqlite);
        int ran = 0;
        QStringList failures;
        for (const QString &folder : folders) {
            const QDir dir(folder);
            QVERIFY2(dir.exists(), qPrintable(folder));
            for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Name)) {
                QFile f(file.filePath());
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray bytes = f.readAll();
                r20fuzz::FuzzInput in(bytes);
                const SearchCase c = SearchCase::decode(in);
                // Columns and texts holding U+0000 are the driver guard's
                // business, not the condition builder's.
                if (c.column.isEmpty() || c.column.contains(QChar(0)) || c.text.contains(QChar(0)))
                    continue;
                QVariant value;
                try {
                    const QString sql = c.statement(*dialect, &value);
                    r20::Query q(db, *dialect);
                    q.setSql(sql);
                    q.bindValue(r20::lookup::SearchParameter, value);
                    q.exec();
                    while (q.next()) {
                    }
                    ++ran;
                } catch (const r20::Error &e) {
                    failures << QStringLiteral("%1: %2").arg(file.fileName(), e.message());
                }
            }
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QVERIFY(ran > 0);
    }
};

QTEST_GUILESS_MAIN(TstSearchCorpus)
#include "tst_searchcorpus.moc"
