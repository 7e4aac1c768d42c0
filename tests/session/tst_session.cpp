// The session data module and the helper routines on a real demo plant,
// once per backend.
#include "TestPlant.h"

#include "session/ClientDataSet.h"
#include "session/Connection.h"
#include "session/DatabaseHelpers.h"
#include "session/Dialect.h"
#include "session/Errors.h"
#include "session/Global_Library.h"
#include "session/Query.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace r20;
using r20test::TestPlant;

// Runs the session library against a demo plant, with most cases repeated for SQLite and
// PostgreSQL through a backend column. A typical case makes its plant, opens a TGlobal_Library
// through connect, points the process-wide Global_Library at it and calls the free helper
// routines, which reach the database through that pointer. The pointer does not own the library,
// so the local object must outlive the helper calls, and cleanup resets it after each row. The
// settings cases change environment variables for the whole process and rely on scope guards to
// put them back.
class TstSession : public QObject
{
    Q_OBJECT

    // A session data module connected to the plant as DBSyncXE connects it.
    static std::unique_ptr<TGlobal_Library> connect(const TestPlant &plant,
                                                    const QString &company = QStringLiteral("1"),
                                                    const QString &password = QString())
    {
        // All parameters must be in place before open(), because the role, the language settings
        // and the company are set up inside that call. A failure there throws, and the caller gets
        // no library.
        auto lib = std::make_unique<TGlobal_Library>();
        Connection &c = *lib->DBXConnection;
        c.setDatabase(plant.serverName());
        c.setUserName(plant.user());
        // Only a null password falls back to the plant's own. An empty but non-null text is passed
        // on as it is, so a caller can still ask for an empty password.
        c.setPassword(password.isNull() ? plant.password() : password);
        c.setParam(QStringLiteral("DEFAULT COMPANY"), company);
        c.open();
        return lib;
    }

    // The session's value of one expression, through the binding helper.
    static QVariant scalar(const QString &sql)
    {
        Query q(*Global_Library->DBXConnection);
        q.setSql(sql);
        q.exec();
        // Only the first column of the first row is read. No row gives an invalid QVariant, whose
        // toInt() is 0 just like a real zero; the count(*) queries avoid that doubt because they
        // return a row in any case.
        return q.next() ? q.value(0) : QVariant();
    }

private slots:
    void cleanup()
    {
        // Qt Test calls this after each data row, failed ones included. The library objects are
        // locals of the test functions and are gone by now, so without the reset the pointer would
        // still name a destroyed object when the next row starts.
        Global_Library = nullptr;
    }

    void companyText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("company");
        QTest::newRow("plain") << "pt_BR"
                               << "15" << 15.0;
        QTest::newRow("blanks around") << "pt_BR"
                                       << " 2 " << 2.0;
        // Qt tells a null QString from an empty one, so both are tried. Each must give company 0,
        // the same answer as text that is no number.
        QTest::newRow("missing") << "pt_BR" << QString() << 0.0;
        QTest::newRow("empty") << "pt_BR"
                               << "" << 0.0;
        QTest::newRow("not a number") << "pt_BR"
                                      << "abc" << 0.0;
        // The process's decimal separator decides.
        QTest::newRow("comma in pt_BR") << "pt_BR"
                                        << "1,5" << 1.5;
        // The text of the row before changes its meaning here: in the C locale the comma separates
        // groups, so "1,5" is neither 1.5 nor 15 but unreadable, which gives 0.
        QTest::newRow("comma in C") << "C"
                                    << "1,5" << 0.0;
        QTest::newRow("point in C") << "C"
                                    << "1.5" << 1.5;
        // A group separator is no part of a company code.
        QTest::newRow("grouping refused") << "pt_BR"
                                          << "1.000" << 0.0;
    }
    void companyText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(double, company);
        // A default-constructed QLocale copies the current default, which makes it the value to
        // put back. companyFromText takes no locale argument, so the test has to change the
        // default of the whole process.
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        const double got = TGlobal_Library::companyFromText(text);
        // The locale goes back before the comparison, because a failing QCOMPARE returns at once
        // and would leave the later tests running in this row's locale.
        QLocale::setDefault(saved);
        QCOMPARE(got, company);
    }

    // Connecting sets the role, the language settings and the company;
    // SetEmpresa switches the company and leaves "DEFAULT COMPANY" alone.
    void sessionSetUp_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("defaultCompany");
        QTest::addColumn<int>("expected");
        for (const char *be : {"sqlite", "postgresql"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 company 2").arg(be))) << be << "2" << 2;
            // A null text stands for a host that names no company. Setting it must leave the
            // parameter absent, which the test checks with hasParam, and the session then starts
            // at company 0.
            QTest::newRow(qPrintable(QStringLiteral("%1 no company").arg(be))) << be << QString() << 0;
            QTest::newRow(qPrintable(QStringLiteral("%1 company 1, blanks around").arg(be))) << be << " 1 " << 1;
        }
    }
    void sessionSetUp()
    {
        QFETCH(QString, backend);
        QFETCH(QString, defaultCompany);
        QFETCH(int, expected);
        R20_REQUIRE_BACKEND(backend);
        R20_MAKE_PLANT(plant, backend);
        auto lib = connect(*plant, defaultCompany);
        Global_Library = lib.get();
        QCOMPARE(lib->DBXConnection->hasParam(QStringLiteral("DEFAULT COMPANY")), !defaultCompany.isEmpty());
        QCOMPARE(EmpresaAtual(), TaggedValue::fromInt32(expected));

        // In the "company 2" row this is a real switch from 2 to 1, in the "no company" row it
        // goes from 0 to 1, and in the last row it names the current company again, which must be
        // accepted too.
        lib->SetEmpresa(1);
        QCOMPARE(EmpresaAtual(), TaggedValue::fromInt32(1));
        // The name is looked up in lower case though it was set in capitals, so parameter names
        // must match without regard to case. The value must be the text as given: " 1 " keeps its
        // blanks even though the company was read from it as 1.
        QCOMPARE(lib->DBXConnection->param(QStringLiteral("default company")), defaultCompany);

        // The session user is the login user, whatever role is active.
        QCOMPARE(scalar(QStringLiteral("select USER from dual")).toString(),
                 plant->user());
        // In PostgreSQL, SET ROLE changes current_user, and a bare USER means the same thing
        // there. The check above therefore passes only if the session gives USER the meaning of
        // the login user. SQLite has neither roles nor a date style, so it skips these lines.
        if (!plant->isSqlite()) {
            QCOMPARE(scalar(QStringLiteral("select current_user")).toString(), QStringLiteral("valto_user"));
            // The language settings read day-first date texts.
            QCOMPARE(scalar(QStringLiteral("select cast('25/12/2024' as date)")).toDate(), QDate(2024, 12, 25));
        }
        // The server clock reads in the client's zone, to the second.
        const QDateTime server = DataHoraServidor();
        QCOMPARE(server.time().msec(), 0);
        // The minute of tolerance covers a slow run or a small clock difference. A reading taken
        // in the wrong time zone would be off by far more than that and fail.
        QVERIFY2(qAbs(server.secsTo(QDateTime::currentDateTime())) < 60,
                 qPrintable(server.toString(Qt::ISODate)));
    }

    // Company codes that are no key of the plant, and companies it does
    // not have, are refused at the call that names them, before anything
    // runs: the session keeps its company. Given as "DEFAULT COMPANY", the
    // session does not open.
    void companyRefused_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<double>("code");
        QTest::addColumn<QString>("errorHas");
        const QString range = QStringLiteral("SetEmpresa takes a whole number from 0 to 2147483647, not ");
        for (const char *be : {"sqlite", "postgresql"}) {
            // The lambda fills the backend column and hands back the row by reference, so the
            // caller continues with << for the code and the message. The values must follow the
            // order of the addColumn calls.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(be), QLatin1String(name))))
                       << QString::fromLatin1(be);
            };
            row("NaN") << std::numeric_limits<double>::quiet_NaN() << range + QStringLiteral("nan");
            row("+inf") << std::numeric_limits<double>::infinity() << range + QStringLiteral("inf");
            row("-inf") << -std::numeric_limits<double>::infinity() << range + QStringLiteral("-inf");
            row("1e300") << 1e300 << range + QStringLiteral("1e+300");
            // 2147483647 is the largest signed 32-bit integer. This value is one more and exact as
            // a double, so it is the nearest whole number that must be caught before a conversion
            // to int.
            row("2^31") << 2147483648.0 << range + QStringLiteral("2147483648");
            row("-1") << -1.0 << range + QStringLiteral("-1");
            row("2.5") << 2.5 << range + QStringLiteral("2.5");
            // 9 is a whole number in range and passes the first check. It is refused because the
            // plant has no such company, hence the different message.
            row("a company the plant does not have") << 9.0
                                                     << QStringLiteral("A empresa 9 não está cadastrada no banco de dados.");
        }
    }
    void companyRefused()
    {
        QFETCH(QString, backend);
        QFETCH(double, code);
        QFETCH(QString, errorHas);
        R20_REQUIRE_BACKEND(backend);
        R20_MAKE_PLANT(plant, backend);
        // Starting at company 2, which is neither 0 nor the usual 1, lets the check after the
        // refusal tell a kept company from one that fell back to a default.
        auto lib = connect(*plant, QStringLiteral("2"));
        Global_Library = lib.get();
        try {
            lib->SetEmpresa(code);
            QFAIL("the company must be refused");
        } catch (const GeneralError &e) {
            QCOMPARE(e.message(), errorHas);
        }
        QCOMPARE(EmpresaAtual(), TaggedValue::fromInt32(2));

        // The same value as the host's "DEFAULT COMPANY": no session.
        const QString text = std::isnan(code) ? QStringLiteral("nan") : QString::number(code, 'g', 17);
        // Both infinities, 2.5 and 1e300 end here, tested through SetEmpresa alone. NaN, 2^31, -1
        // and 9 go on to the second half.
        if (std::isinf(code) || code == 2.5 || code == 1e300) // texts the locale spells its own way
            return;
        // This library is set up by hand instead of through connect, because open() is expected to
        // throw and the connection is still needed afterwards to see that it stayed closed.
        auto other = std::make_unique<TGlobal_Library>();
        Connection &c = *other->DBXConnection;
        c.setDatabase(plant->serverName());
        c.setUserName(plant->user());
        c.setPassword(plant->password());
        c.setParam(QStringLiteral("DEFAULT COMPANY"), text);
        try {
            c.open();
            QFAIL(qPrintable(QStringLiteral("DEFAULT COMPANY=%1 must be refused").arg(text)));
        } catch (const GeneralError &e) {
            // For 9 the text is a valid number, so the message must be the one SetEmpresa gives
            // for an unknown company. The other texts fail earlier, on the rule for the parameter
            // itself, and the message names DEFAULT COMPANY.
            QVERIFY2(e.message().contains(code == 9.0 ? errorHas : QStringLiteral("DEFAULT COMPANY takes a whole number")),
                     qPrintable(e.message()));
        }
        // Whether company 9 exists can be known only after a login, so in that row open() must
        // also undo a connection that had already worked.
        QVERIFY(!c.connected());
    }

    void failuresReachTheCaller_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("failure");
        // What staff read first; empty: a failure not recognised, whose
        // message is the driver's text alone.
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("message"); // in the driver's text (the detail)
        QTest::newRow("sqlite missing file") << "sqlite"
                                             << "server"
                                             << "O arquivo do banco de dados da planta não existe"
                                             << "não encontrado";
        QTest::newRow("sqlite file that is no database") << "sqlite"
                                                         << "not a database"
                                                         << "O banco de dados informado"
                                                         << "file is not a database";
        QTest::newRow("sqlite database without the plant") << "sqlite"
                                                           << "no plant"
                                                           << "O banco de dados informado"
                                                           << "no such table";
        QTest::newRow("postgresql wrong password") << "postgresql"
                                                   << "password"
                                                   << "Usuário ou senha inválidos no banco de dados"
                                                   << "password authentication failed";
        QTest::newRow("postgresql unreachable server") << "postgresql"
                                                       << "server"
                                                       << "O servidor do banco de dados"
                                                       << "No such file";
        // The login works but SET ROLE is refused: the set-up stops there.
        QTest::newRow("postgresql role refused") << "postgresql"
                                                 << "role" << QString() << "permission denied to set role";
        // The company routine itself fails: the last set-up statement.
        QTest::newRow("postgresql company refused") << "postgresql"
                                                    << "company" << QString()
                                                    << "permission denied for function";
    }
    void failuresReachTheCaller()
    {
        QFETCH(QString, backend);
        QFETCH(QString, failure);
        QFETCH(QString, summary);
        QFETCH(QString, message);
        R20_REQUIRE_BACKEND(backend);
        R20_MAKE_PLANT(plant, backend);
        TGlobal_Library lib;
        Connection &c = *lib.DBXConnection;
        c.setDatabase(plant->serverName());
        c.setUserName(plant->user());
        c.setPassword(plant->password());
        // The folder is declared outside the branches because the database files made in two of
        // them must still exist when open() runs further down.
        QTemporaryDir dir;
        if (failure == QLatin1String("server")) {
            // libpq takes a host that starts with a slash as the folder of a Unix socket. The
            // missing folder fails at once with "No such file", without a name lookup or a wait on
            // the network.
            c.setDatabase(plant->isSqlite() ? plant->serverName() + QStringLiteral(".nao")
                                            : QStringLiteral("postgresql:///x?host=/nonexistent&port=1"));
        } else if (failure == QLatin1String("not a database")) {
            const QString path = dir.filePath(QStringLiteral("notas.db"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The 4096 bytes lack SQLite's file header. SQLite opens files lazily, so the error
            // comes from the first statement that reads the file, and open() has to run one to
            // notice it.
            f.write(QByteArray(4096, 'x'));
            f.close();
            c.setDatabase(path);
        } else if (failure == QLatin1String("no plant")) {
            const QString path = dir.filePath(QStringLiteral("outro.db"));
            {
                // The inner block ends the life of this handle before removeDatabase is called. Qt
                // warns that a connection is still in use if a QSqlDatabase for it exists at that
                // moment.
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outro"));
                other.setDatabaseName(path);
                QVERIFY(other.open());
                // One unrelated table makes this a real SQLite database, so the failure has to
                // come from the plant's missing tables and not from the file format.
                QVERIFY(!other.exec(QStringLiteral("CREATE TABLE t (a)")).lastError().isValid());
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("outro"));
            c.setDatabase(path);
        } else if (failure == QLatin1String("password")) {
            c.setPassword(QStringLiteral("errada"));
        } else if (failure == QLatin1String("role")) {
            // Roles belong to the whole PostgreSQL server, not to one database, so a role left by
            // an interrupted run would make CREATE ROLE fail. The new role may log in but has not
            // been granted the role the session switches to.
            plant->exec(QStringLiteral("DROP ROLE IF EXISTS r20_sem_papel"));
            plant->exec(QStringLiteral("CREATE ROLE r20_sem_papel LOGIN PASSWORD 'outra'"));
            c.setUserName(QStringLiteral("r20_sem_papel"));
            c.setPassword(QStringLiteral("outra"));
        } else if (failure == QLatin1String("company")) {
            // PostgreSQL lets PUBLIC execute new functions by default. Taking that right away
            // leaves the login and SET ROLE working, so the failure comes from the company call
            // alone.
            plant->exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION valto.pkg_valto_set_empresa(numeric) "
                                       "FROM PUBLIC"));
        }
        try {
            c.open();
            QFAIL("the connection must fail");
        } catch (const DatabaseError &e) {
            if (summary.isEmpty()) {
                QVERIFY2(e.summary().contains(message) && e.detail().isEmpty(), qPrintable(e.message()));
            } else {
                QVERIFY2(e.summary().startsWith(summary), qPrintable(e.message()));
                QVERIFY2(e.detail().contains(message), qPrintable(e.message()));
                // The address the user gave, for the messages about reaching it.
                if (failure == QLatin1String("server") || failure == QLatin1String("password"))
                    QVERIFY2(e.summary().contains(c.database().left(20)), qPrintable(e.summary()));
                QCOMPARE(e.message(), e.summary() + QLatin1Char('\n') + e.detail());
            }
            QVERIFY2(!e.message().contains(QLatin1Char('\t')) && !e.message().contains(QLatin1String("()")),
                     qPrintable(e.message()));
            // An empty text is contained in every string, so for a plant without a password the
            // check would fail for no reason.
            if (!plant->password().isEmpty())
                QVERIFY(!e.message().contains(plant->password()));
        }
        QVERIFY(!c.connected());
        // A Query refuses a closed connection in its constructor, before any SQL is set, so the
        // failed open() shows up at the first attempt to use the connection.
        QVERIFY_THROWS_EXCEPTION(GeneralError, Query q(c));
        if (failure == QLatin1String("role"))
            plant->exec(QStringLiteral("DROP ROLE IF EXISTS r20_sem_papel"));
    }

    // A driver's text of any size, with PostgreSQL's continuation lines and
    // Qt's empty "()", becomes one bounded line; a huge quoted input keeps
    // its start and says how much was left out.
    void driverTextIsOneBoundedLine_data()
    {
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("detail");
        QTest::newRow("lost server")
            << "FATAL:  terminating connection due to administrator command\n\tThis probably means the server "
               "terminated abnormally\n() QPSQL: Unable to create query"
            << "A conexão com o banco de dados foi perdida. Tente de novo: a próxima ação reconecta; se o erro "
               "continuar, avise o suporte."
            << "FATAL: terminating connection due to administrator command This probably means the server "
               "terminated abnormally QPSQL: Unable to create query";
        // The two blanks after "ERROR:" shrink to one, and the tab and the empty "()" at the end
        // disappear. Since the text is not recognised, what is left becomes the summary and the
        // detail stays empty.
        QTest::newRow("not recognised") << "ERROR:  division by zero\t()"
                                        << "ERROR: division by zero"
                                        << "";
    }
    void driverTextIsOneBoundedLine()
    {
        QFETCH(QString, driverText);
        QFETCH(QString, summary);
        QFETCH(QString, detail);
        // 57P01 is PostgreSQL's state for a shutdown by the administrator. Only the recognised row
        // is checked on this object; the other row builds a second error from the text alone,
        // without a code.
        const DatabaseError e(driverText, QStringLiteral("57P01"));
        if (!detail.isEmpty()) {
            QCOMPARE(e.summary(), summary);
            QCOMPARE(e.detail(), detail);
        } else {
            const DatabaseError plain(driverText);
            QCOMPARE(plain.summary(), summary);
            QCOMPARE(plain.detail(), QString());
            // what() gives UTF-8 and, with no detail to add, holds the summary and nothing more.
            QCOMPARE(QString::fromUtf8(plain.what()), summary);
        }
    }
    void hugeMessagesAreBounded()
    {
        // 8 << 20 is 8,388,608 letters, standing for an input of a size no message may repeat. The
        // bound below is checked on the UTF-8 bytes of what(), not only on the length of the
        // QString.
        const QString huge = QStringLiteral("postgresql://") + QString(8 << 20, QLatin1Char('a'));
        const DatabaseError e(QStringLiteral("Não foi possível conectar a %1: could not translate host name").arg(huge));
        QVERIFY2(qstrlen(e.what()) < 5000, qPrintable(QString::number(qstrlen(e.what()))));
        QVERIFY(e.detail().startsWith(QStringLiteral("Não foi possível conectar a postgresql://aaa")));
        QVERIFY2(e.detail().endsWith(QStringLiteral("caracteres omitidos)")), qPrintable(e.detail().right(80)));
        const GeneralError g(QStringLiteral("Filtro desconhecido: '%1'").arg(huge));
        QVERIFY(g.message().size() < 5000);
        // A character outside the BMP at the cut is never split.
        QString pairs;
        for (int i = 0; i < 4000; ++i)
            pairs += QString::fromUcs4(U"\U0001F42E");
        // Each cow takes two UTF-16 units, so the text has 8001 units and must be cut. The single
        // "x" shifts every pair to an odd index, so a cut after an even number of units would fall
        // between the two halves of a pair.
        const GeneralError p(QStringLiteral("x") + pairs);
        // A lone surrogate would come back from UTF-8 as U+FFFD.
        QVERIFY(QString::fromUtf8(p.what()) == p.message());
    }

    // The second connection copies the session's parameters before it
    // connects, with EnableBCD off.
    void secondConnectionCopiesParameters()
    {
        R20_MAKE_PLANT(plant, QStringLiteral("sqlite"));
        auto lib = connect(*plant, QStringLiteral("2"));
        QVERIFY(!lib->SQLconectionThreads->connected());
        // Opening the main connection leaves this one closed; the copy is made by its own open().
        // The copy replaces the list instead of adding to it, so a parameter set here beforehand
        // must be gone afterwards.
        lib->SQLconectionThreads->setParam(QStringLiteral("Old"), QStringLiteral("gone"));
        lib->SQLconectionThreads->open();
        QVERIFY(lib->SQLconectionThreads->connected());
        Connection::Params expected = lib->DBXConnection->params();
        // The expected list is the session's own with EnableBCD at the end. The lists are compared
        // element by element, so the order of the parameters counts as well as their values.
        expected.append({QStringLiteral("EnableBCD"), QStringLiteral("False")});
        QCOMPARE(lib->SQLconectionThreads->params(), expected);
    }

    void buscaValorCampo_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<TaggedValue>("key");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<TaggedValue>("expected");
        for (const char *be : {"sqlite", "postgresql"}) {
            // A plain auto return type drops the reference and would copy the QTestData, so the
            // lambda returns a pointer and the rows below dereference it. Qt Test keeps the row
            // itself, so the pointer outlives the lambda.
            auto row = [&](const char *name) {
                return &(QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(be, name))) << QString::fromLatin1(be));
            };
            *row("found, 32-bit key") << TaggedValue::fromInt32(777001) << QString()
                                      << TaggedValue::fromString(QStringLiteral("Produto de teste"));
            *row("found, double key") << TaggedValue::fromDouble(777001) << QString()
                                      << TaggedValue::fromString(QStringLiteral("Produto de teste"));
            *row("no row") << TaggedValue::fromInt32(123) << QString() << TaggedValue::null();
            // A null column is empty text, not null.
            *row("null column") << TaggedValue::fromInt32(777002) << QString()
                                << TaggedValue::fromString(QString(""));
            *row("condition kept") << TaggedValue::fromInt32(777001) << "ATIVO = 1"
                                   << TaggedValue::fromString(QStringLiteral("Produto de teste"));
            *row("condition excludes") << TaggedValue::fromInt32(777001) << "ATIVO = 0"
                                       << TaggedValue::null();
        }
    }
    void buscaValorCampo()
    {
        QFETCH(QString, backend);
        QFETCH(TaggedValue, key);
        QFETCH(QString, condition);
        QFETCH(TaggedValue, expected);
        R20_REQUIRE_BACKEND(backend);
        R20_MAKE_PLANT(plant, backend);
        // Statements sent through plant->exec take their table name from plant->table(), while
        // BuscaValorCampo is given the dotted name as it stands and must find the table on either
        // backend.
        const QString produto = plant->table(QStringLiteral("VALTO_VEN.PRODUTO"));
        // Copying product 9001 fills the remaining columns with values the table already accepts,
        // so only the key, the code and the description are given. One arg() call replaces both %1
        // markers.
        const QString copy = QStringLiteral(
                                 "INSERT INTO %1 (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, ID_TIPO_CONSERVACAO, "
                                 "ID_GRUPO, CODIGO_MATERIAL, ATIVO) SELECT ?, ?, ?, ID_TIPO_CONSERVACAO, ID_GRUPO, "
                                 "CODIGO_MATERIAL, 1 FROM %1 WHERE CODIGO_PRODUTO = 9001")
                                 .arg(produto);
        plant->exec(copy, {990001, 777001, QStringLiteral("Produto de teste")});
        // A QVariant made from a type alone is a null of that type and is stored as NULL, not as
        // empty text. This is the row behind the "null column" case.
        plant->exec(copy, {990002, 777002, QVariant(QMetaType(QMetaType::QString))});
        auto lib = connect(*plant);
        Global_Library = lib.get();
        const TaggedValue got = BuscaValorCampo(QStringLiteral("VALTO_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                                                QStringLiteral("CODIGO_PRODUTO"), condition, key);
        // Type, text and nullness are compared separately, because QString treats null and empty
        // as equal and the text alone might not tell the "null column" row from the "no row" one.
        QCOMPARE(got.type(), expected.type());
        QCOMPARE(got.toString(), expected.toString());
        QCOMPARE(got.payload().isNull(), expected.payload().isNull());
        // An unknown column must surface as an error. Were it answered with null, the caller could
        // not tell it from a search that matched no row.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 BuscaValorCampo(QStringLiteral("VALTO_VEN.PRODUTO"), QStringLiteral("NAO_EXISTE"),
                                                 QStringLiteral("CODIGO_PRODUTO"), QString(), key));
    }

    // Each accepted type lands in its column; rejected types insert nothing.
    void insereClausulaIn_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<TaggedValue>("value");
        QTest::addColumn<QString>("column"); // empty: rejected
        QTest::addColumn<QString>("stored");
        for (const char *be : {"sqlite", "postgresql"}) {
            // The type tag decides the outcome, not the number: 2 is accepted as an unsigned byte
            // but refused as a signed byte, word, long word or 64-bit integer. A caller with such
            // a value has to convert it first.
            auto row = [&](const char *name) {
                return &(QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(be, name))) << QString::fromLatin1(be));
            };
            *row("int16") << TaggedValue::fromInt16(-3) << "NUMERO"
                          << "-3";
            *row("int32") << TaggedValue::fromInt32(123456) << "NUMERO"
                          << "123456";
            *row("single") << TaggedValue::fromSingle(1.5f) << "NUMERO"
                           << "1.5";
            *row("double") << TaggedValue::fromDouble(2.25) << "NUMERO"
                           << "2.25";
            *row("currency") << TaggedValue::fromCurrency(10.5) << "NUMERO"
                             << "10.5";
            // A piece type arrives as an unsigned byte.
            *row("unsigned byte") << TaggedValue::fromByte(2) << "NUMERO"
                                  << "2";
            *row("date") << TaggedValue::fromDateTime(QDateTime(QDate(2024, 9, 12), QTime(0, 0)))
                         << "DATA"
                         << "2024-09-12";
            *row("UTF-16 string, blanks kept") << TaggedValue::fromString(QStringLiteral(" MI ")) << "CARACTER"
                                               << " MI ";
            *row("single-byte string") << TaggedValue::fromAnsiString(QStringLiteral("UE")) << "CARACTER"
                                       << "UE";
            *row("signed byte") << TaggedValue::fromInt8(2) << ""
                                << "";
            *row("boolean") << TaggedValue::fromBool(true) << ""
                            << "";
            *row("word") << TaggedValue::fromWord(2) << ""
                         << "";
            *row("long word") << TaggedValue::fromLongWord(2) << ""
                              << "";
            *row("int64") << TaggedValue::fromInt64(2) << ""
                          << "";
            *row("null") << TaggedValue::null() << ""
                         << "";
            *row("empty") << TaggedValue() << ""
                          << "";
            *row("ole string") << TaggedValue(TaggedValue::OleStr, QStringLiteral("x")) << ""
                               << "";
            *row("array") << TaggedValue(TaggedValue::Array | TaggedValue::Integer, QVariant()) << ""
                          << "";
        }
    }
    void insereClausulaIn()
    {
        QFETCH(QString, backend);
        QFETCH(TaggedValue, value);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        R20_REQUIRE_BACKEND(backend);
        R20_MAKE_PLANT(plant, backend);
        auto lib = connect(*plant);
        Global_Library = lib.get();
        LimpaClausulaIn(7);                             // no rows yet: nothing to delete, no error
        InsereClausulaIn(8, TaggedValue::fromInt32(1)); // another key stays untouched
        if (column.isEmpty()) {
            try {
                InsereClausulaIn(7, value);
                QFAIL("the type must be refused");
            } catch (const GeneralError &e) {
                QCOMPARE(e.message(), QStringLiteral("Tipo de dado inválido!"));
            }
            // The count shows that the refusal came before anything was inserted. A row with three
            // empty columns under key 7 would otherwise stay behind and be read as part of the
            // filter.
            QCOMPARE(scalar(QStringLiteral("select count(*) from VALTO.CLAUSULA_IN where chave = 7")).toInt(), 0);
            return;
        }
        InsereClausulaIn(7, value);
        Query q(*lib->DBXConnection);
        q.setSql(QStringLiteral("select NUMERO, CARACTER, DATA from VALTO.CLAUSULA_IN where CHAVE = :chave"));
        // The statement writes :chave and the binding says CHAVE, so parameter names must match
        // without regard to case.
        q.bindInt32(QStringLiteral("CHAVE"), 7);
        ClientDataSet ds;
        // The fields are listed in another order than the select list, with DATA before CARACTER,
        // so the data set has to pair them with the result by name and not by position.
        ds.open(q, {{"NUMERO", FieldType::Double}, {"DATA", FieldType::Date}, {"CARACTER", FieldType::String}});
        QCOMPARE(ds.recordCount(), 1);
        for (const QString &c : {QStringLiteral("NUMERO"), QStringLiteral("CARACTER"), QStringLiteral("DATA")}) {
            const DataSetField &f = ds.fieldByName(c);
            // The two columns that do not belong to the type must be null. A value stored in a
            // second column as well would fail here.
            if (c != column) {
                QVERIFY2(f.isNull(), qPrintable(c));
                continue;
            }
            // QString::number writes six significant digits by default, which is just enough for
            // 123456. A seventh digit in a test value would switch to the exponent form and no
            // longer match the stored text.
            const QString text = c == QLatin1String("DATA")     ? f.asDate().toString(Qt::ISODate)
                                 : c == QLatin1String("NUMERO") ? QString::number(f.asFloat())
                                                                : f.asString();
            QCOMPARE(text, stored);
        }
        // Staged rows are what the report's sub-queries read.
        QCOMPARE(scalar(QStringLiteral("select count(*) from VALTO.CLAUSULA_IN where chave = 8")).toInt(), 1);
        // Deletion goes by key: the count for 7 falls from 1 to 0, while the row staged under 8 at
        // the start must still be there.
        LimpaClausulaIn(7);
        QCOMPARE(scalar(QStringLiteral("select count(*) from VALTO.CLAUSULA_IN where chave = 7")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from VALTO.CLAUSULA_IN where chave = 8")).toInt(), 1);
    }

    // One limit for staged texts on both backends (PostgreSQL's column holds
    // 4000 characters, SQLite's any length), counted in characters as the
    // server counts them, with the same message; U+0000 never reaches a
    // driver. A refused value stages nothing.
    void stagedTextLimits_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: staged
        // This character takes two UTF-16 units. 4000 of them make a QString of size 8000 that
        // must be accepted, and 4001 make size 8002 but must be reported as 4001, so a limit based
        // on QString::size() would fail both rows.
        const QString cow = QString::fromUcs4(U"\U0001F404");
        for (const char *be : {"sqlite", "postgresql"}) {
            // 4000 letters "ç" need 8000 bytes in UTF-8 and are still accepted, so the limit is
            // not counted in bytes either. The "nul" row has only five characters and is refused
            // for its content, not its length.
            auto row = [&](const char *name) {
                return &(QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(be, name))) << QString::fromLatin1(be));
            };
            *row("4000 letters") << QString(4000, u'A') << QString();
            *row("4000 accented letters") << QString(4000, u'ç') << QString();
            *row("4000 emoji") << cow.repeated(4000) << QString();
            *row("4001 letters") << QString(4001, u'A') << "O texto de filtro tem 4001 caracteres; o limite é 4000.";
            *row("4001 emoji") << cow.repeated(4001) << "O texto de filtro tem 4001 caracteres; o limite é 4000.";
            *row("100000 letters") << QString(100000, u'A') << "O texto de filtro tem 100000 caracteres; o limite é 4000.";
            *row("nul") << QStringLiteral("MI\u0000UE") << "O texto de filtro contém o caractere nulo (U+0000)";
        }
    }
    void stagedTextLimits()
    {
        QFETCH(QString, backend);
        QFETCH(QString, text);
        QFETCH(QString, message);
        R20_REQUIRE_BACKEND(backend);
        R20_MAKE_PLANT(plant, backend);
        auto lib = connect(*plant);
        Global_Library = lib.get();
        LimpaClausulaIn(3);
        if (message.isEmpty()) {
            InsereClausulaIn(3, TaggedValue::fromString(text));
            // Reading the whole text back and comparing it shows a silent truncation, which a
            // count of rows would miss.
            QCOMPARE(scalar(QStringLiteral("select CARACTER from VALTO.CLAUSULA_IN where chave = 3")).toString(), text);
            return;
        }
        try {
            InsereClausulaIn(3, TaggedValue::fromString(text));
            QFAIL("the text must be refused");
        } catch (const GeneralError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(scalar(QStringLiteral("select count(*) from VALTO.CLAUSULA_IN where chave = 3")).toInt(), 0);
    }

    // The lock, statement and print timeouts: from the environment, else the
    // settings file, else the defaults; anything but whole seconds in range
    // is an error naming the setting.
    void timeoutSettings_data()
    {
        QTest::addColumn<QByteArray>("environment"); // null: unset
        QTest::addColumn<QString>("file");           // null: no settings file
        // A third value is used below: -2 means the built-in default. It differs per setting, so
        // the test takes it from the constants of TGlobal_Library instead of from the table.
        QTest::addColumn<int>("seconds");            // -1: an error
        QTest::newRow("defaults") << QByteArray() << QString() << -2;
        QTest::newRow("environment") << QByteArray("5") << QString() << 5;
        QTest::newRow("blanks around") << QByteArray(" 7 ") << QString() << 7;
        // 0 turns the limit off for locks and statements. For printing the same 0 is an error, so
        // this row has a branch of its own in the test.
        QTest::newRow("no limit") << QByteArray("0") << QString() << 0;
        QTest::newRow("settings file") << QByteArray() << "12" << 12;
        QTest::newRow("environment wins") << QByteArray("3") << "12" << 3;
        // A variable that is set but empty counts as not set, so the search goes on to the
        // settings file and then to the default instead of reporting a bad number.
        QTest::newRow("empty environment, defaults") << QByteArray("") << QString() << -2;
        QTest::newRow("not a number") << QByteArray("abc") << QString() << -1;
        QTest::newRow("fraction") << QByteArray("1.5") << QString() << -1;
        QTest::newRow("negative") << QByteArray("-1") << QString() << -1;
        // A day has 86400 seconds, the largest value accepted; this is one more.
        QTest::newRow("over a day") << QByteArray("86401") << QString() << -1;
        QTest::newRow("bad in the file") << QByteArray() << "muito" << -1;
    }
    void timeoutSettings()
    {
        QFETCH(QByteArray, environment);
        QFETCH(QString, file);
        QFETCH(int, seconds);
        QTemporaryDir config;
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        // On Linux, Qt looks for user settings under XDG_CONFIG_HOME. An empty temporary folder
        // keeps the r20.conf of whoever runs the tests from deciding the "defaults" rows.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        if (!file.isNull()) {
            QDir(config.path()).mkpath(QStringLiteral("r20"));
            // The object lives only in this block, and its destructor writes the file out. Kept
            // alive any longer, the values might not be on disk yet when the library reads them.
            QSettings settings(config.path() + QStringLiteral("/r20/r20.conf"), QSettings::IniFormat);
            settings.setValue(QStringLiteral("database/lock_timeout"), file);
            settings.setValue(QStringLiteral("database/statement_timeout"), file);
            settings.setValue(QStringLiteral("print/timeout"), file);
        }
        // The guard is made before the variables are set, so they are cleared again even when a
        // failed check returns early. Otherwise this row's limits would apply to later tests that
        // open a session.
        const auto restore = qScopeGuard([&] {
            qunsetenv(TGlobal_Library::LockTimeoutVariable);
            qunsetenv(TGlobal_Library::StatementTimeoutVariable);
            qunsetenv(TGlobal_Library::PrintTimeoutVariable);
            qputenv("XDG_CONFIG_HOME", savedConfig);
        });
        for (const char *variable : {TGlobal_Library::LockTimeoutVariable, TGlobal_Library::StatementTimeoutVariable,
                                     TGlobal_Library::PrintTimeoutVariable}) {
            // isNull() separates QByteArray(), which unsets the variable, from QByteArray(""),
            // which sets it to an empty value. isEmpty() would merge the two rows.
            if (environment.isNull())
                qunsetenv(variable);
            else
                qputenv(variable, environment);
        }
        if (seconds == -1) {
            try {
                TGlobal_Library::lockTimeoutSeconds();
                QFAIL("the setting must be refused");
            } catch (const GeneralError &e) {
                QVERIFY2(e.message().contains(QLatin1String(TGlobal_Library::LockTimeoutVariable)), qPrintable(e.message()));
            }
            QVERIFY_THROWS_EXCEPTION(GeneralError, TGlobal_Library::statementTimeoutSeconds());
            QVERIFY_THROWS_EXCEPTION(GeneralError, TGlobal_Library::printTimeoutSeconds());
            return;
        }
        // A print must not wait for ever: no "no limit" there.
        if (seconds == 0) {
            // 0 lies outside the print range of 1 to 86400 but inside the range of the other two
            // settings, which are checked after this block with the same row.
            try {
                TGlobal_Library::printTimeoutSeconds();
                QFAIL("a print timeout of 0 must be refused");
            } catch (const GeneralError &e) {
                QVERIFY2(e.message().contains(QLatin1String("R20_PRINT_TIMEOUT (print/timeout)"))
                             && e.message().contains(QLatin1String("entre 1 e 86400")),
                         qPrintable(e.message()));
            }
        } else {
            QCOMPARE(TGlobal_Library::printTimeoutSeconds(),
                     seconds == -2 ? TGlobal_Library::DefaultPrintTimeout : seconds);
        }
        QCOMPARE(TGlobal_Library::lockTimeoutSeconds(), seconds == -2 ? TGlobal_Library::DefaultLockTimeout : seconds);
        QCOMPARE(TGlobal_Library::statementTimeoutSeconds(),
                 seconds == -2 ? TGlobal_Library::DefaultStatementTimeout : seconds);
    }

    // The settings file as it lies on disk: a value with an unquoted comma
    // reads as a list and is refused like any other bad value; a settings
    // "file" that is a FIFO, a folder or too large for a settings file is an
    // error at once, never a wait or the defaults.
    void settingsFileOnDisk_data()
    {
        QTest::addColumn<QString>("kind"); // "text", "fifo", "folder"
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("seconds");      // -1: an error
        QTest::addColumn<QString>("errorHas"); // for the error rows
        const QString lock = QString::fromLatin1(TGlobal_Library::LockTimeoutVariable);
        QTest::newRow("whole seconds") << "text" << QByteArray("[database]\nlock_timeout=4\n") << 4 << "";
        QTest::newRow("quoted comma is still no number")
            << "text" << QByteArray("[database]\nlock_timeout=\"3,4\"\n") << -1 << lock;
        // QSettings reads "3,4" as the list (3, 4): once taken as "no value".
        QTest::newRow("decimal comma") << "text" << QByteArray("[database]\nlock_timeout=3,4\n") << -1 << lock;
        QTest::newRow("no such key: default") << "text" << QByteArray("[database]\nother=1\n") << -2 << "";
        // The key at the top is valid and the rest is a comment line, so only the size can cause
        // the refusal: 70 * 1024 is 71,680 bytes, over the 65,536 of 64 KB.
        QTest::newRow("larger than a settings file")
            << "text" << QByteArray("[database]\nlock_timeout=4\n; ") + QByteArray(70 * 1024, 'x') + "\n"
            << -1
            << "mais de 64 KB";
        QTest::newRow("a FIFO") << "fifo" << QByteArray() << -1 << "não é um arquivo comum";
        QTest::newRow("a folder") << "folder" << QByteArray() << -1 << "não é um arquivo comum";
    }
    void settingsFileOnDisk()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(int, seconds);
        QFETCH(QString, errorHas);
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath(QStringLiteral("r20")));
        const QString file = config.path() + QStringLiteral("/r20/r20.conf");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // The environment takes precedence over the file, so a variable left set would answer the
        // question and the file would never be looked at.
        for (const char *variable : {TGlobal_Library::LockTimeoutVariable, TGlobal_Library::RolePasswordVariable})
            qunsetenv(variable);
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", savedConfig); });
        if (kind == QLatin1String("text")) {
            QFile f(file);
            // The bytes are written directly because QSettings puts quotes round a text with a
            // comma when it saves, and the "decimal comma" row could not be made that way.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(file));
        } else {
            QVERIFY(mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        }
        // A reader that waits on the FIFO is let go after a while (a writer
        // opens and closes it), so that a library that opens it fails this
        // test instead of hanging it.
        std::atomic<bool> done{false};
        // The thread is started for every kind and returns at once unless the file is a FIFO, so
        // the guard below can join it without asking which case this is.
        std::thread writer([&] {
            if (kind != QLatin1String("fifo"))
                return;
            for (int i = 0; i < 100 && !done; ++i) {
                QThread::msleep(50);
                // The first 60 rounds of 50 ms only wait, which gives the library three seconds to
                // refuse the file by itself. The remaining 40 rounds try to release a blocked
                // reader for about two seconds more.
                if (i < 60)
                    continue;
                // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody reads it,
                // so this thread cannot hang in turn. Once it succeeds there is a reader, and
                // closing the descriptor gives that reader an end of file.
                const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    return;
                }
            }
        });
        // Destroying a thread that was not joined ends the whole process, and the check macros
        // below can return early, so a guard does the join. It is declared after done and writer
        // and therefore runs before they are destroyed. Setting done stops the loop after at most
        // one more round of 50 ms.
        const auto join = qScopeGuard([&] {
            done = true;
            writer.join();
        });
        if (seconds == -1) {
            try {
                const int got = TGlobal_Library::lockTimeoutSeconds();
                QFAIL(qPrintable(QStringLiteral("the settings file must be refused, not read as %1").arg(got)));
            } catch (const GeneralError &e) {
                QVERIFY2(e.message().contains(errorHas), qPrintable(e.message()));
            }
            // The role password, read at every session start, comes from
            // the same file: for a file that is no file, the same error.
            if (kind != QLatin1String("text"))
                QVERIFY_THROWS_EXCEPTION(GeneralError, TGlobal_Library::rolePassword());
            return;
        }
        QCOMPARE(TGlobal_Library::lockTimeoutSeconds(), seconds == -2 ? TGlobal_Library::DefaultLockTimeout : seconds);
    }

    // On PostgreSQL a lock another session holds, or a statement that runs
    // too long, ends in a clear error instead of a wait without end; the
    // session stays usable.
    void timeoutsEndTheWait_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("lock held by another session") << "lock"
                                                      << "bloqueados por outra sessão";
        QTest::newRow("statement runs too long") << "statement"
                                                 << "excedeu o tempo limite de execução";
    }
    void timeoutsEndTheWait()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        // These limits are enforced by the PostgreSQL server and read back with its show command,
        // so there is no SQLite row.
        R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
        R20_MAKE_PLANT(plant, QStringLiteral("postgresql"));
        // The variables must be set before connect, which applies them while opening the session.
        // The lock limit is the shorter one: a statement blocked by a lock ends after 1 s with the
        // lock error, before the 2 s statement limit could end it with the other.
        qputenv(TGlobal_Library::LockTimeoutVariable, "1");
        qputenv(TGlobal_Library::StatementTimeoutVariable, "2");
        const auto restore = qScopeGuard([] {
            qunsetenv(TGlobal_Library::LockTimeoutVariable);
            qunsetenv(TGlobal_Library::StatementTimeoutVariable);
        });
        auto lib = connect(*plant);
        Global_Library = lib.get();
        QCOMPARE(scalar(QStringLiteral("show lock_timeout")).toString(), QStringLiteral("1s"));
        QCOMPARE(scalar(QStringLiteral("show statement_timeout")).toString(), QStringLiteral("2s"));

        // The other session: the plant's admin connection, inside a transaction.
        QSqlDatabase other = plant->admin();
        const QString produto = plant->table(QStringLiteral("VALTO_VEN.PRODUTO"));
        if (what == QLatin1String("lock")) {
            // A table lock lasts until its transaction ends, so the LOCK needs one around it.
            // ACCESS EXCLUSIVE conflicts even with a plain select, which is all that
            // BuscaValorCampo sends.
            QVERIFY(other.transaction());
            plant->exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(produto));
        }
        // Released by a guard, so that a failed check does not leave the table locked. After a
        // normal run the transaction has already been rolled back below; the second rollback then
        // has nothing to do and its result is ignored.
        const auto release = qScopeGuard([&] {
            if (what == QLatin1String("lock"))
                other.rollback();
        });
        // The second branch takes no lock on a table and would sleep for 30 s, so only the
        // statement limit can end it. The first branch would otherwise wait for as long as the
        // other session holds its lock.
        try {
            if (what == QLatin1String("lock"))
                BuscaValorCampo(QStringLiteral("VALTO_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                                QStringLiteral("CODIGO_PRODUTO"), QString(), TaggedValue::fromInt32(9001));
            else
                scalar(QStringLiteral("select pg_sleep(30)"));
            QFAIL("the wait must end in an error");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // 55P03 is PostgreSQL's lock_not_available and 57014 its query_canceled. Checking the
            // code as well as the text shows which of the two limits ended the wait.
            QCOMPARE(e.nativeCode(), what == QLatin1String("lock") ? QStringLiteral("55P03") : QStringLiteral("57014"));
        }
        // The same session carries on once the lock is gone.
        if (what == QLatin1String("lock"))
            QVERIFY(other.rollback());
        // This sends a new query on the connection that has just failed, so it would raise an
        // error if the session had been left in an aborted transaction. Company 1 is the one given
        // at connect, so the set-up has survived as well.
        QCOMPARE(EmpresaAtual(), TaggedValue::fromInt32(1));
    }

    void logo_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("company");
        QTest::addColumn<bool>("image");
        for (const char *be : {"sqlite", "postgresql"}) {
            auto row = [&](const char *name) {
                return &(QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(be, name))) << QString::fromLatin1(be));
            };
            *row("company with a logo") << 1 << true;
            *row("company without a row") << 99 << false;
            *row("null logo") << 97 << false;
            *row("unreadable bytes") << 98 << false;
        }
    }
    void logo()
    {
        QFETCH(QString, backend);
        QFETCH(int, company);
        QFETCH(bool, image);
        R20_REQUIRE_BACKEND(backend);
        R20_MAKE_PLANT(plant, backend);
        const QString empresa = plant->table(QStringLiteral("VALTO_FIS.EMPRESA"));
        // The placeholders stand for the code, the SIF and the logo, in that order; the other
        // columns come from company 1. Companies 97 and 98 thus differ from it in just these three
        // values, and 99 gets no row at all.
        const QString copy = QStringLiteral(
                                 "INSERT INTO %1 (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, SIF, CIDADE, UF, LOGOTIPO) "
                                 "SELECT ?, RAZAO_SOCIAL, NOME_FANTASIA, ?, CIDADE, UF, ? FROM %1 WHERE CODIGO_EMPRESA = 1")
                                 .arg(empresa);
        // The null byte array is stored as NULL, while company 98 gets bytes that no image format
        // recognises. The two must end in the same empty image by different ways.
        plant->exec(copy, {97, QStringLiteral("9997"), QVariant(QMetaType(QMetaType::QByteArray))});
        plant->exec(copy, {98, QStringLiteral("9998"), QByteArray("isto nao e uma imagem")});
        // The library refuses a company the plant does not have; the
        // session's routine is told directly, as a session switched by
        // another program would be.
        auto lib = connect(*plant, company == 99 ? QStringLiteral("1") : QString::number(company));
        Global_Library = lib.get();
        if (company == 99) {
            Query q(*lib->DBXConnection);
            // The same block in Oracle's form runs on both backends, so it is Query that has to
            // make it understood by SQLite and PostgreSQL. It goes around SetEmpresa, which would
            // refuse 99.
            q.setSql(QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(:empresa); END;"));
            q.bindDouble(QStringLiteral("empresa"), 99);
            q.exec();
        }
        const QImage logo = CarregaLogotipoEmpresa();
        // A missing row, a NULL logo and unreadable bytes must all give a null image and no
        // exception, so a caller needs only isNull() to decide whether there is something to draw.
        QCOMPARE(!logo.isNull(), image);
        if (image)
            QVERIFY(logo.width() > 0 && logo.height() > 0);
    }

    // Without an open session the routines raise a clear error (the logo,
    // which never raises, gives nothing).
    void helpersWithoutSession()
    {
        // The library exists but was never opened, so the helpers find a valid pointer with a
        // closed connection behind it.
        TGlobal_Library lib;
        Global_Library = &lib;
        QVERIFY(CarregaLogotipoEmpresa().isNull());
        QVERIFY_THROWS_EXCEPTION(GeneralError, EmpresaAtual());
        QVERIFY_THROWS_EXCEPTION(GeneralError, LimpaClausulaIn(1));
        QVERIFY_THROWS_EXCEPTION(GeneralError, lib.SetEmpresa(1));
        // Now there is no library at all. The helper must check the pointer before using it and
        // raise the same kind of error as for a closed session.
        Global_Library = nullptr;
        QVERIFY_THROWS_EXCEPTION(GeneralError, DataHoraServidor());
    }
};

QTEST_GUILESS_MAIN(TstSession)
#include "tst_session.moc"
