/*
 * Prepares an open plant connection so that report statements find the same routines and schemas
 * on either backend. On PostgreSQL it sets the session time zone and calls a cleanup routine in
 * the database. On SQLite it registers C++ functions, attaches the plant file again under the
 * schema names, and fills an in-memory schema with staging and permission tables. Registration
 * comes first because the permission query already uses the replaced lower(). The current company
 * and the user live in one heap object, shared by the functions that need them and freed by
 * SQLite. A second call replaces the functions and the permission rows but keeps schemas already
 * attached.
 */
#include "plantsession.h"

#include "plantdates.h"
#include "planterror.h"
#include "plantroutines.h"
#include "sqlitefunctions.h"
#include "sqlutil.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTimeZone>

#include <sqlite3.h>

#include <cmath>

namespace r20db {

using namespace detail;

namespace detail {

// Rounds on decimal text, with a half going away from zero. 1.005 is stored as a double slightly
// below that value but prints as "1.005000000"; its third decimal, 5, raises the cents from 00 to
// 01 and the result is "1.01".
QString toCharFm9090(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("######");
    // Through decimal text so that 1.005 rounds as the decimal the user
    // typed, as a NUMERIC column holds it, not as the nearest double.
    const bool negative = value < 0;
    const QString digits = QString::number(std::fabs(value), 'f', 9);
    const int dot = digits.indexOf(QLatin1Char('.'));
    qint64 intPart = digits.left(dot).toLongLong();
    const QString frac = digits.mid(dot + 1);
    int cents = frac.left(2).toInt();
    if (frac.at(2) >= QLatin1Char('5'))
        ++cents;
    // The carry into the integer part: 1.999 has cents 99, rounds up to 100 and becomes "2.00".
    if (cents == 100) {
        cents = 0;
        ++intPart;
    }
    // Tested after the carry, because 99.995 has become 100 by now and no longer fits two integer
    // digits.
    if (intPart >= 100)
        return QStringLiteral("######");
    QString out = QString::number(intPart) + QLatin1Char('.') + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    // The sign is dropped when the rounded value is zero: -0.004 gives "0.00", while -0.005 gives
    // "-0.01".
    if (negative && (intPart != 0 || cents != 0))
        out.prepend(QLatin1Char('-'));
    return out;
}

QString formataCodRastreabilidade(qint64 company, const QString &sifIn, const QDate &date)
{
    const QString sif = sifIn.trimmed();
    // The result is a null string, not an empty one, so that resultText() hands SQL NULL to the
    // statement.
    if (sif.isEmpty() || !date.isValid())
        return QString();
    // The number is padded but not cut: 7 gives "07" and 123 stays "123".
    QString emp = QString::number(company);
    if (emp.size() < 2)
        emp = emp.rightJustified(2, QLatin1Char('0'));
    return sif + QLatin1Char('.') + date.toString(QStringLiteral("yyMMdd")) + QLatin1Char('.') + emp;
}

QString reformataCodRastreabilidade(qint64 company, const QString &stored)
{
    const QString v = stored.trimmed();
    if (v.isEmpty())
        return QString();
    // The first group is lazy and the date is anchored at the end, so the text before the last
    // semicolon is the sif. "2154 ; 1/12/2026" splits into "2154", 1, 12 and 2026, and for company
    // 1 becomes "2154.261201.01".
    static const QRegularExpression label(
        QStringLiteral(R"(^(.*?)\s*;\s*(\d{1,2})/(\d{1,2})/(\d{4})$)"));
    const auto m = label.match(v);
    if (!m.hasMatch() || m.captured(1).trimmed().isEmpty())
        return v;
    // QDate takes year, month, day, the reverse of the label's order. A day that does not exist,
    // such as 31/02/2026, leaves the stored text as it was, trimmed.
    const QDate date(m.captured(4).toInt(), m.captured(3).toInt(), m.captured(2).toInt());
    if (!date.isValid() || date.year() < 1)
        return v;
    return formataCodRastreabilidade(company, m.captured(1), date);
}

} // namespace detail

namespace {

// Per-connection state of the registered functions (the SQLite side of
// the session's package variables).
struct SessionState
{
    // A QVariant keeps "no company chosen" apart from company 0.
    QVariant empresa; // null until pkg_valto_set_empresa
    QString user;
};

// Use it just in functions that define() registered with a SessionState; the others carry a null
// pointer as user data.
SessionState *state(sqlite3_context *ctx)
{
    return static_cast<SessionState *>(sqlite3_user_data(ctx));
}

QString textArg(sqlite3_value *v)
{
    // The text is fetched before its byte count: sqlite3_value_text() may convert the value, and
    // the count must be that of the converted UTF-8 form.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    // A null QString becomes SQL NULL, while an empty one stays an empty text.
    if (text.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because the byte array dies
    // when this function returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *ctx, const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// Numeric value of an argument: integers, reals and numeric texts; false otherwise.
bool numberArg(sqlite3_value *v, double *out)
{
    // SQLite tries to convert a text to a number here: '12.5' is accepted, while '12a' and NULL
    // reach the default branch.
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        *out = sqlite3_value_double(v);
        return true;
    default:
        return false;
    }
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toUpper());
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, textArg(argv[0]).toLower());
}

void fnToChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString format = textArg(argv[1]);
    // The format is checked before the value, so an unsupported format is an error even when the
    // number is NULL.
    if (format.compare(QLatin1String("fm90.90"), Qt::CaseInsensitive) != 0)
        return resultError(ctx,
                           QStringLiteral("to_char: formato não suportado: \"%1\"").arg(format));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    double value = 0;
    if (!numberArg(argv[0], &value))
        return resultError(
            ctx, QStringLiteral("to_char: valor não numérico: \"%1\"").arg(textArg(argv[0])));
    resultText(ctx, toCharFm9090(value));
}

void fnTrunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The branch follows the stored type without converting it, so a text is read as a date even
    // if it looks like a number. Reals are cut toward zero: -2.7 gives -2.0.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    case SQLITE_FLOAT:
        return sqlite3_result_double(ctx, std::trunc(sqlite3_value_double(argv[0])));
    default: {
        const QString text = textArg(argv[0]);
        const QDateTime dt = parseSqliteDate(text);
        if (!dt.isValid())
            return resultError(ctx, QStringLiteral("trunc: data inválida: \"%1\"").arg(text));
        resultText(ctx, sqliteDateText(dt.date()));
    }
    }
}

void fnSysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, sqliteDateText(QDateTime::currentDateTime()));
}

void fnSessionUser(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, state(ctx)->user);
}

void fnSetNls(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_null(ctx);
}

void fnSetEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    SessionState *s = state(ctx);
    // NULL clears the current company, so the getter returns NULL again as it did before the first
    // set.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        s->empresa = QVariant();
        return sqlite3_result_null(ctx);
    }
    double value = 0;
    if (!numberArg(argv[0], &value))
        return resultError(ctx, QStringLiteral("pkg_valto_set_empresa: empresa inválida: \"%1\"")
                                    .arg(textArg(argv[0])));
    // Reached only with a valid number, so a rejected argument leaves the earlier company in
    // place. The text '7' is stored as 7.0.
    s->empresa = value;
    sqlite3_result_null(ctx);
}

void fnGetEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    const SessionState *s = state(ctx);
    if (s->empresa.isNull())
        return sqlite3_result_null(ctx);
    const double v = s->empresa.toDouble();
    // Whole numbers go back as integers, so a company set as 7 reads 7 and not 7.0. Below 9.0e15 a
    // double holds every integer exactly, and the cast cannot overflow.
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15)
        return sqlite3_result_int64(ctx, qint64(v));
    sqlite3_result_double(ctx, v);
}

// Reports the error to SQLite itself, so a caller that gets false must return without setting
// another result. Fractions are cut: 3.9 gives company 3. Callers test for NULL first, because
// NULL would count as an invalid number here.
bool companyArg(sqlite3_context *ctx, sqlite3_value *v, qint64 *out)
{
    double value = 0;
    if (!numberArg(v, &value)) {
        resultError(ctx, QStringLiteral("empresa inválida: \"%1\"").arg(textArg(v)));
        return false;
    }
    *out = qint64(std::trunc(value));
    return true;
}

void fnFormata(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 company = 0;
    if (!companyArg(ctx, argv[0], &company))
        return;
    const QString dateText = textArg(argv[2]);
    const QDateTime date = parseSqliteDate(dateText);
    // A date that cannot be read is an error, whereas a NULL argument or a blank sif gives NULL.
    if (!date.isValid())
        return resultError(
            ctx,
            QStringLiteral("formata_cod_rastreabilidade: data inválida: \"%1\"").arg(dateText));
    resultText(ctx, formataCodRastreabilidade(company, textArg(argv[1]), date.date()));
}

void fnReformata(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 company = 0;
    if (!companyArg(ctx, argv[0], &company))
        return;
    resultText(ctx, reformataCodRastreabilidade(company, textArg(argv[1])));
}

void destroyState(void *p)
{
    delete static_cast<SessionState *>(p);
}

sqlite3 *handleOf(QSqlDatabase &db)
{
    // The driver hands out its native pointer inside a QVariant, and the type name is compared
    // before the cast because another driver's handle would be misread. The pointer still belongs
    // to Qt: do not close it.
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw PlantError(QStringLiteral("A conexão não é uma conexão SQLite."));
    auto *handle = *static_cast<sqlite3 *const *>(v.data());
    if (!handle)
        throw PlantError(QStringLiteral("A conexão SQLite não está aberta."));
    return handle;
}

using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);

void define(sqlite3 *h, const char *name, int args, bool deterministic, Fn fn, SessionState *s,
            bool ownsState)
{
    // A deterministic function lets SQLite reuse a result for equal arguments. Functions that read
    // the clock or the session state must not carry the flag, or a statement could see a stale
    // value.
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    const int rc = sqlite3_create_function_v2(h, name, args, flags, s, fn, nullptr, nullptr,
                                              ownsState ? destroyState : nullptr);
    if (rc != SQLITE_OK)
        throw PlantError(QStringLiteral("Não foi possível registrar a função %1: %2")
                             .arg(QLatin1String(name), QString::fromUtf8(sqlite3_errmsg(h))));
}

QStringList attachedSchemas(QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA database_list")))
        while (q.next())
            out << q.value(1).toString().toUpper();
    return out;
}

// The sign is written apart from the digits: an offset of -10800 seconds is 180 minutes and gives
// "-03:00", and 20700 seconds gives "+05:45".
QString zoneOffsetText()
{
    const int seconds = QDateTime::currentDateTime().offsetFromUtc();
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void preparePostgres(QSqlDatabase &db)
{
    // The clock check compares the server clock with this machine's: read
    // the server clock in this machine's zone.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    bool zoneSet = false;
    if (!zone.isEmpty()) {
        QSqlQuery q(db);
        // set_config() is used because SET takes no bound parameters; false makes the setting last
        // for the session, not just the transaction.
        zoneSet = q.prepare(QStringLiteral("SELECT pg_catalog.set_config('TimeZone', ?, false)"));
        q.bindValue(0, QString::fromLatin1(zone));
        zoneSet = zoneSet && q.exec();
    }
    // Reached when this machine has no zone name or the server rejects it. The fixed offset gives
    // the right wall clock now but does not follow a later daylight-saving change.
    if (!zoneSet)
        exec(db, QStringLiteral("SET TIME ZONE INTERVAL '%1' HOUR TO MINUTE").arg(zoneOffsetText()),
             QStringLiteral("Fuso horário da sessão"));
    exec(db, QStringLiteral("SELECT valto.limpa_clausula_in_orfas()"),
         QStringLiteral("Limpeza da tabela VALTO.CLAUSULA_IN"));
}

void prepareSqlite(QSqlDatabase &db, const QString &sessionUser)
{
    registerSqliteFunctions(db, sessionUser);
    const QStringList attached = attachedSchemas(db);
    const QString file = db.databaseName();
    for (const QString &schema :
         {QStringLiteral("VALTO_PCP"), QStringLiteral("VALTO_PEC"), QStringLiteral("VALTO_VEN"),
          QStringLiteral("VALTO_MAT"), QStringLiteral("VALTO_FIS")}) {
        // A schema attached by an earlier call is kept, since SQLite refuses a second ATTACH under
        // the same name.
        if (attached.contains(schema))
            continue;
        execQuery(db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(schema), {file},
                  QStringLiteral("ATTACH %1").arg(schema));
    }
    // The in-memory database belongs to this connection alone, so its staged rows are unseen by
    // others and vanish on close. The CHECK on DATA accepts '2026-12-01 00:00:00' but refuses
    // '2026-12-01', which is too short, and a 'T' between date and time; other forms would break
    // the text order of dates.
    if (!attached.contains(QStringLiteral("VALTO"))) {
        exec(db, QStringLiteral("ATTACH DATABASE ':memory:' AS VALTO"));
        exec(db, QStringLiteral("CREATE TABLE VALTO.CLAUSULA_IN (CHAVE INTEGER, NUMERO NUMERIC, "
                                "CARACTER TEXT, DATA TEXT "
                                "CHECK (DATA IS NULL OR (length(DATA) = 19 AND DATA GLOB "
                                "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] "
                                "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]')))"));
        // The report statements join and probe the staged rows by key and
        // number (orders, piece types) and by key and text (destinations):
        // with the key alone every probe scans all staged orders.
        exec(db, QStringLiteral("CREATE INDEX VALTO.IX_CLAUSULA_IN_NUMERO ON CLAUSULA_IN (CHAVE, NUMERO)"));
        // In SQLite the schema is written on the index name; the table is then looked up in that
        // same schema and must stand unqualified.
        exec(db, QStringLiteral("CREATE INDEX VALTO.IX_CLAUSULA_IN_CARACTER ON CLAUSULA_IN (CHAVE, CARACTER)"));
        exec(db,
             QStringLiteral(
                 "CREATE TABLE VALTO.empresas_permitidas (codigo_empresa INTEGER PRIMARY KEY)"));
    }
    // The rows may stem from an earlier call with another user, so they are cleared before the
    // refill. The table is a snapshot: a grant added later shows up only after prepareSession()
    // runs again.
    exec(db, QStringLiteral("DELETE FROM VALTO.empresas_permitidas"));
    // Same rule as the PostgreSQL view valto.empresas_permitidas.
    execQuery(db,
              QStringLiteral("INSERT INTO VALTO.empresas_permitidas (codigo_empresa) "
                             "SELECT e.CODIGO_EMPRESA FROM VALTO_FIS.EMPRESA e "
                             "WHERE NOT EXISTS (SELECT 1 FROM VALTO_FIS.EMPRESA_USUARIO u WHERE "
                             "lower(u.USUARIO) = lower(?)) "
                             "OR EXISTS (SELECT 1 FROM VALTO_FIS.EMPRESA_USUARIO u WHERE "
                             "lower(u.USUARIO) = lower(?) "
                             "AND u.CODIGO_EMPRESA = e.CODIGO_EMPRESA)"),
              {sessionUser, sessionUser}, QStringLiteral("Empresas permitidas"));
}

} // namespace

void registerSqliteFunctions(QSqlDatabase &db, const QString &sessionUser)
{
    // Fetched before the state is allocated, so a connection that is not an open SQLite one throws
    // with nothing to free.
    sqlite3 *h = handleOf(db);
    auto *s = new SessionState{QVariant(), sessionUser};
    // The first registration owns the state; SQLite frees it when that
    // function is replaced or the connection closes. The others share it,
    // so they are registered first and the owner last.
    try {
        define(h, "upper", 1, true, fnUpper, nullptr, false);
        define(h, "lower", 1, true, fnLower, nullptr, false);
        define(h, "to_char", 2, true, fnToChar, nullptr, false);
        define(h, "trunc", 1, true, fnTrunc, nullptr, false);
        define(h, sqliteFunctionName("SYSDATE"), 0, false, fnSysdate, nullptr, false);
        define(h, sqliteFunctionName("VALTO.SET_NLS_PARAMETERS"), 0, false, fnSetNls, nullptr, false);
        define(h, sqliteFunctionName("VALTO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE"), 3, true, fnFormata, nullptr, false);
        define(h, sqliteFunctionName("VALTO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE"), 2, true, fnReformata, nullptr, false);
        define(h, sqliteFunctionName("USER"), 0, false, fnSessionUser, s, false);
        define(h, sqliteFunctionName("VALTO.PKG_VALTO.GET_EMPRESA"), 0, false, fnGetEmpresa, s, false);
    } catch (...) {
        delete s;
        throw;
    }
    // This call stands outside the try block because SQLite runs the destructor itself when the
    // registration fails, and a delete there would free the state twice. On a repeated call,
    // replacing this function frees the old state, and by then the other two sharing functions
    // already point to the new one. The new state starts with no company chosen.
    define(h, sqliteFunctionName("VALTO.PKG_VALTO.SET_EMPRESA"), 1, false, fnSetEmpresa, s, true);
}

void prepareSession(QSqlDatabase &db, const QString &sessionUser)
{
    if (!db.isOpen())
        throw PlantError(QStringLiteral("A conexão com o banco de dados não está aberta."));
    if (isSqlite(db))
        prepareSqlite(db, sessionUser);
    else
        preparePostgres(db);
}

} // namespace r20db
