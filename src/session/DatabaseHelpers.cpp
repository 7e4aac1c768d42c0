/*
 * Wraps single SQL statements as plain calls: a routine takes the connection from session(),
 * executes its statement and either turns the first row into a typed result or changes staging
 * rows. Errors pass through to the caller, except in the logo loader, which swallows them.
 * LimpaClausulaIn and InsereClausulaIn work on the same table, where the key keeps one set of
 * values apart from another. Inserting only adds rows, so a key that may still hold old ones has
 * to be cleared first.
 */
#include "DatabaseHelpers.h"

#include "Connection.h"
#include "Errors.h"
#include "Global_Library.h"
#include "Query.h"

#include "db/plantdates.h"

#include <cmath>

namespace {

r20::Connection &session()
{
    // A broken session is still the session: the query reopens it.
    if (!Global_Library
        || (!Global_Library->DBXConnection->connected() && !Global_Library->DBXConnection->broken()))
        throw r20::GeneralError(QStringLiteral("The database session is not open"));
    return *Global_Library->DBXConnection;
}

// A column value as text, by the one rule of TaggedValue::toString().
QString asText(const QVariant &v)
{
    // Null is tested before the conversion, so a null column ends up as empty text whatever its
    // driver type.
    return v.isNull() ? QString() : TaggedValue::fromVariant(v).toString();
}

} // namespace

QImage CarregaLogotipoEmpresa()
{
    // The block starts before session() is called, so a closed session also ends in a null image.
    try {
        r20::Query q(session());
        q.setSql(QStringList{QStringLiteral("SELECT LOGOTIPO FROM VALTO_FIS.EMPRESA"),
                             QStringLiteral(" WHERE CODIGO_EMPRESA = VALTO.PKG_VALTO.GET_EMPRESA")});
        q.exec();
        if (!q.next())
            return QImage();
        const QVariant v = q.value(0);
        if (v.isNull())
            return QImage();
        QImage image;
        if (!image.loadFromData(v.toByteArray()))
            return QImage();
        return image;
    } catch (...) {
        return QImage();
    }
}

TaggedValue BuscaValorCampo(const QString &table, const QString &column,
                            const QString &keyColumn, const QString &condition,
                            const TaggedValue &key)
{
    QStringList lines{QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table
                      + QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = :1")};
    // The parentheses keep an OR inside the condition: without them, "A = 1 OR B = 2" would also
    // match rows with another key.
    if (!condition.isEmpty())
        lines.append(QStringLiteral("AND (") + condition + QStringLiteral(")"));
    r20::Query q(session());
    q.setSql(lines);
    q.bind(QStringLiteral("1"), key);
    q.exec();
    // No row gives Null, while a row with a null column gives empty text, so callers can tell the
    // two apart.
    if (!q.next())
        return TaggedValue::null();
    return TaggedValue::fromString(asText(q.value(0)));
}

TaggedValue EmpresaAtual()
{
    r20::Query q(session());
    q.setSql(QStringLiteral("select VALTO.PKG_VALTO.Get_Empresa EMPRESA from dual"));
    q.exec();
    if (!q.next())
        return TaggedValue::fromInt32(0);
    const QVariant v = q.value(QStringLiteral("EMPRESA"));
    if (v.isNull())
        return TaggedValue::fromInt32(0);
    const double d = v.toDouble();
    // Checked before rounding, because converting NaN or an oversized number to an integer has no
    // defined result. 2147483647.4 is already refused here, so llround cannot step past the 32-bit
    // range.
    if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0)
        throw r20::GeneralError(QStringLiteral("Company code %1 is out of range").arg(v.toString()));
    return TaggedValue::fromInt32(qint32(std::llround(d)));
}

QDateTime DataHoraServidor()
{
    r20::Query q(session());
    q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.exec();
    if (!q.next())
        throw r20::GeneralError(QStringLiteral("The server returned no date"));
    const QVariant v = q.value(QStringLiteral("Data"));
    QDateTime dt;
    // A driver with a real date-time type is converted to local time; SQLite hands the date over
    // as text, which is parsed instead.
    if (v.metaType().id() == QMetaType::QDateTime)
        dt = v.toDateTime().toLocalTime();
    else
        dt = r20db::parseSqliteDate(v.toString());
    q.close();
    if (!dt.isValid())
        throw r20::GeneralError(QStringLiteral("The server date '%1' cannot be read").arg(v.toString()));
    // Whole seconds, as the server's clock counts them.
    return dt.addMSecs(-dt.time().msec());
}

void LimpaClausulaIn(int chave)
{
    r20::Query q(session());
    q.setSql(QStringLiteral("DELETE VALTO.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.bindInt32(QStringLiteral("Chave"), chave);
    q.exec();
}

void InsereClausulaIn(int chave, const TaggedValue &dados)
{
    QString column;
    // The tag picks the target column, and each piece also closes the parenthesis opened after
    // CHAVE in the statement below.
    switch (dados.type()) {
    case TaggedValue::SmallInt:
    case TaggedValue::Integer:
    case TaggedValue::Single:
    case TaggedValue::Double:
    case TaggedValue::Currency:
    case TaggedValue::Byte:
        column = QStringLiteral("NUMERO ) ");
        break;
    case TaggedValue::Date:
        column = QStringLiteral("DATA )");
        break;
    case TaggedValue::AnsiString:
    case TaggedValue::UString: {
        column = QStringLiteral("CARACTER ) ");
        // The staging column holds 4000 characters on every backend; a
        // longer text gets the same message on both, before any driver.
        const QString text = dados.toString();
        // A character outside the basic plane takes two QChars, and skipping the low surrogate
        // counts it once: 4000 emoji are 8000 QChars but still fit.
        qsizetype characters = 0; // code points, as the server counts them
        for (const QChar c : text)
            characters += c.isLowSurrogate() ? 0 : 1;
        if (text.contains(QChar(u'\0')))
            throw r20::GeneralError(QStringLiteral("O texto de filtro contém o caractere nulo (U+0000), "
                                                   "que o banco de dados não aceita."));
        if (characters > StagedTextLimit)
            throw r20::GeneralError(QStringLiteral("O texto de filtro tem %1 caracteres; o limite é %2.")
                                        .arg(characters)
                                        .arg(StagedTextLimit));
        break;
    }
    default:
        throw r20::GeneralError(QStringLiteral("Tipo de dado inválido!"));
    }
    // The query is created only after the value has passed the checks, so a refused one never
    // reaches the database.
    r20::Query q(session());
    q.setSql(QStringList{QStringLiteral("INSERT INTO VALTO.CLAUSULA_IN ( CHAVE , "), column,
                         QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    q.bindInt32(QStringLiteral("CHAVE"), chave);
    q.bind(QStringLiteral("DADOS"), dados);
    q.exec();
}
