// Statement text scanning: placeholders, routine names, anonymous blocks,
// and the dialects' spelling of the plant's names.
#include "session/PostgresDialect.h"
#include "session/SqlText.h"
#include "session/SqliteDialect.h"

#include <QTest>

using namespace r20;

// Table-driven checks of how SQL text and values are reshaped for the two backends: named
// placeholders become question marks, one statement is translated for SQLite and for PostgreSQL, a
// server name picks the dialect, and dates and small numbers get their bound form. Qt Test runs a
// slot ending in _data before its partner, then calls the partner once per row. Column names and
// types declared there must match those fetched in the partner. No slot keeps state for another.
class TstSqlText : public QObject
{
    Q_OBJECT
private slots:
    void placeholders_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("positional");
        QTest::addColumn<QStringList>("names");
        // Every occurrence gives its own list entry with its case kept, so entry n belongs to the
        // nth question mark. Two spellings of one name are not merged.
        QTest::newRow("mixed case kept as written")
            << "select 1 where a = :Id_Linha and b = :ID_LINHA"
            << "select 1 where a = ? and b = ?" << QStringList{"Id_Linha", "ID_LINHA"};
        // A name may consist of digits, and the list holds it without the colon.
        QTest::newRow("numeric name") << "x = :1"
                                      << "x = ?" << QStringList{"1"};
        QTest::newRow("colon inside a literal")
            << "select ':nao' || :sim from dual"
            << "select ':nao' || ? from dual"
            << QStringList{"sim"};
        // The doubled quote does not expose the rest of the literal: :x stays text, and only :y is
        // replaced and listed.
        QTest::newRow("doubled quote inside a literal")
            << "select 'it''s :x' , :y"
            << "select 'it''s :x' , ?" << QStringList{"y"};
        QTest::newRow("quoted identifier")
            << "select 1 \"a:b\", :c"
            << "select 1 \"a:b\", ?" << QStringList{"c"};
        // A PostgreSQL cast is not a parameter, even straight after one.
        QTest::newRow("casts") << "select :d::date, x::text"
                               << "select ?::date, x::text"
                               << QStringList{"d"};
        // Without the literal being skipped, :30 and :00 would pass for numeric names like the one
        // above.
        QTest::newRow("time literal") << "select '12:30:00'"
                                      << "select '12:30:00'" << QStringList{};
        // Comments holding ':' are dropped so no driver reads them as placeholders.
        QTest::newRow("line comment with colon")
            << "select :a -- note :b\nfrom dual"
            << "select ?  \nfrom dual" << QStringList{"a"};
        // One space takes the comment's place. With the spaces on either side that makes three
        // before the question mark, and the words around a comment can't run together.
        QTest::newRow("block comment with colon")
            << "select /* :b */ :a"
            << "select   ?" << QStringList{"a"};
        QTest::newRow("plain comment kept")
            << "select /*PRG #7867*/ 1"
            << "select /*PRG #7867*/ 1" << QStringList{};
        // A colon followed by = starts no name, so an assignment passes through.
        QTest::newRow("assignment-like colon") << "a := 1"
                                               << "a := 1" << QStringList{};
        QTest::newRow("unterminated literal swallows the rest")
            << "select 'abc :x"
            << "select 'abc :x" << QStringList{};
    }
    void placeholders()
    {
        QFETCH(QString, sql);
        QFETCH(QString, positional);
        QFETCH(QStringList, names);
        QStringList found;
        // The call returns the rewritten text and fills the list through the pointer, so it has to
        // run before the names are compared.
        QCOMPARE(sqltext::toPositional(sql, &found), positional);
        QCOMPARE(found, names);
    }

    void translation_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("postgresql");
        // Package and routine are lower-cased and joined with an underscore, and the missing
        // parentheses are added. SQLite loses the schema, while PostgreSQL keeps it as a
        // qualifier.
        QTest::newRow("function without parentheses")
            << "select VALTO.PKG_VALTO.Get_Empresa EMPRESA from dual"
            << "select pkg_valto_get_empresa() EMPRESA from dual"
            << "select valto.pkg_valto_get_empresa() EMPRESA from dual";
        // An argument list already there is kept, with no second pair of parentheses added.
        QTest::newRow("function with arguments")
            << "select valto_pcp.pkg_parametros.formata_cod_rastreabilidade(a, b, c) from t"
            << "select pkg_parametros_formata_cod_rastreabilidade(a, b, c) from t"
            << "select valto_pcp.pkg_parametros_formata_cod_rastreabilidade(a, b, c) from t";
        // A block around a single call turns into a SELECT of that call, without the closing
        // semicolon. The placeholder keeps its name, since translation does not do the positional
        // rewrite.
        QTest::newRow("procedure block")
            << "BEGIN VALTO.PKG_VALTO.SET_EMPRESA(:empresa); END;"
            << "SELECT pkg_valto_set_empresa(:empresa)"
            << "SELECT valto.pkg_valto_set_empresa(:empresa)";
        // Keywords match in either case and across line breaks. A name with no package part
        // becomes just the lower-cased routine name.
        QTest::newRow("procedure block without arguments")
            << "begin\n  VALTO.SET_NLS_PARAMETERS;\nend;"
            << "SELECT set_nls_parameters()"
            << "SELECT valto.set_nls_parameters()";
        // The clock word becomes a function call for SQLite and a timestamp with no fractional
        // seconds for PostgreSQL. The quoted alias keeps its case.
        QTest::newRow("server clock") << "SELECT SYSDATE \"Data\" FROM DUAL"
                                      << "SELECT sysdate() \"Data\" FROM DUAL"
                                      << "SELECT LOCALTIMESTAMP(0) \"Data\" FROM DUAL";
        // PostgreSQL's SESSION_USER is a keyword and takes no parentheses, unlike the SQLite
        // function.
        QTest::newRow("session user") << "select USER Nome_Usuario from dual"
                                      << "select session_user() Nome_Usuario from dual"
                                      << "select SESSION_USER Nome_Usuario from dual";
        // Names inside literals, comments, parameters and longer chains stay.
        QTest::newRow("untouched places")
            << "select 'SYSDATE', t.user, :user, x.sysdate /* USER */ from usertab"
            << "select 'SYSDATE', t.user, :user, x.sysdate /* USER */ from usertab"
            << "select 'SYSDATE', t.user, :user, x.sysdate /* USER */ from usertab";
        // Being qualified by the schema is not enough to be rewritten: this name has the same
        // two-part shape as VALTO.SET_NLS_PARAMETERS, yet it keeps its case and its dot.
        QTest::newRow("other tables of the schema")
            << "delete from VALTO.CLAUSULA_IN where chave = :c"
            << "delete from VALTO.CLAUSULA_IN where chave = :c"
            << "delete from VALTO.CLAUSULA_IN where chave = :c";
        QTest::newRow("delete without from")
            << "DELETE VALTO.CLAUSULA_IN WHERE CHAVE = :Chave"
            << "DELETE FROM VALTO.CLAUSULA_IN WHERE CHAVE = :Chave"
            << "DELETE FROM VALTO.CLAUSULA_IN WHERE CHAVE = :Chave";
        // FROM goes directly after the keyword, ahead of the line break, so the original layout
        // survives. It is inserted in capitals whatever the case of the statement.
        QTest::newRow("delete on its own line, lower case")
            << "\n  delete\n  valto.clausula_in"
            << "\n  delete FROM\n  valto.clausula_in"
            << "\n  delete FROM\n  valto.clausula_in";
        // A table whose name begins with "from" is still a table.
        QTest::newRow("delete of a from-table") << "delete fromage"
                                                << "delete FROM fromage"
                                                << "delete FROM fromage";
        // Unwrapping needs exactly one statement between BEGIN and END, because a single SELECT
        // could not stand for both a and b.
        QTest::newRow("block with two statements is not unwrapped")
            << "BEGIN a; b; END;"
            << "BEGIN a; b; END;"
            << "BEGIN a; b; END;";
    }
    void translation()
    {
        QFETCH(QString, sql);
        QFETCH(QString, sqlite);
        QFETCH(QString, postgresql);
        // Both dialects get the same untouched input, so neither result depends on the other.
        QCOMPARE(SqliteDialect().translate(sql), sqlite);
        QCOMPARE(PostgresDialect().translate(sql), postgresql);
    }

    void dialectChoice_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("postgresql");
        QTest::newRow("url") << "postgresql://postgres@/plant?host=/tmp&port=5" << true;
        // The scheme is matched without regard to case, and the short form counts as well as the
        // long one.
        QTest::newRow("short scheme, upper case") << "POSTGRES://h/db" << true;
        // A plain path carries no scheme, so it must not select PostgreSQL.
        QTest::newRow("file") << "/var/lib/r20/plant.db" << false;
        QTest::newRow("relative file") << "plant.db" << false;
        QTest::newRow("empty") << "" << false;
    }
    void dialectChoice()
    {
        QFETCH(QString, server);
        QFETCH(bool, postgresql);
        QCOMPARE(Dialect::forServerName(server)->backend() == Backend::Postgresql, postgresql);
    }

    void dateValues()
    {
        const QDate d(2024, 9, 12);
        // The SQLite literal spells out midnight, giving the same text as a bound date below, so
        // the two compare equal as strings.
        QCOMPARE(SqliteDialect().dateLiteral(d), QStringLiteral("'2024-09-12 00:00:00'"));
        QCOMPARE(PostgresDialect().dateLiteral(d), QStringLiteral("DATE '2024-09-12'"));
        // Dates are bound as one text form on both backends; other values pass.
        for (const Dialect *dialect : {static_cast<const Dialect *>(new SqliteDialect),
                                       static_cast<const Dialect *>(new PostgresDialect)}) {
            QCOMPARE(dialect->toDriverValue(QVariant(d)), QVariant(QStringLiteral("2024-09-12 00:00:00")));
            // Milliseconds are cut off, not rounded: 14:05:09.700 gives 14:05:09.
            QCOMPARE(dialect->toDriverValue(QVariant(QDateTime(d, QTime(14, 5, 9, 700)))),
                     QVariant(QStringLiteral("2024-09-12 14:05:09")));
            QCOMPARE(dialect->toDriverValue(QVariant(7)), QVariant(7));
            // Drivers would bind an 8-bit value as a character.
            QCOMPARE(dialect->toDriverValue(QVariant::fromValue(quint8(2))), QVariant(2));
            QCOMPARE(dialect->toDriverValue(QVariant::fromValue(qint8(-2))), QVariant(-2));
            QCOMPARE(dialect->toDriverValue(QVariant::fromValue(qint16(-300))), QVariant(-300));
            // Widening 0.1f directly would give about 0.1000000015, which differs from the double
            // 0.1 expected here.
            QCOMPARE(dialect->toDriverValue(QVariant::fromValue(0.1f)), QVariant(0.1));
            // A null date has to stay null and not turn into some date text.
            QVERIFY(dialect->toDriverValue(QVariant(QMetaType(QMetaType::QDate))).isNull());
            delete dialect;
        }
    }
};

// Supplies a main without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstSqlText)
#include "tst_sqltext.moc"
