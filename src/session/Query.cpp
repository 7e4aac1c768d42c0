#include "Query.h"

#include "Connection.h"
#include "Dialect.h"
#include "Errors.h"
#include "SqlText.h"
#include "common/TimingTotal.h"

#include <QSqlError>
#include <QSqlRecord>

namespace r20 {

namespace {

// Time spent in the driver's calls (statement runs and row fetches).
TimingTotal &sqlTimeTotal()
{
    static TimingTotal total("sql");
    return total;
}

// Adds the time of one driver call to the total.
class SqlClock : public TimingClock
{
public:
    SqlClock() : TimingClock(sqlTimeTotal()) {}
};

} // namespace

QString driverMessage(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    // Qt refuses a statement on a closed connection without any error of its
    // own; the PostgreSQL driver closes the connection once the server is
    // gone, so later statements of the same action would fail with no text.
    if (text.isEmpty() && error.type() == QSqlError::NoError)
        text = QStringLiteral("A sessão com o banco de dados não está aberta.");
    return text;
}

namespace {

// The one case rule for parameter names, used to list, bind and look them
// up: each character upper-cased on its own after folding. Unlike
// QString::toUpper it never changes a name's length (':ß' stays 'ß', not
// 'SS'), so a listed name is always one that binds, and spellings that
// differ only in case ('ß', 'ẞ') meet.
QString nameKey(const QString &name)
{
    QString key = name;
    for (QChar &c : key) {
        if (!c.isSurrogate())
            c = c.toCaseFolded().toUpper();
    }
    return key;
}

// What the user reads for a statement the server gave up on: a lock another
// session holds past the session's lock timeout, or the statement timeout.
DatabaseError databaseError(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("55P03"))
        return DatabaseError(QStringLiteral("Os dados estão bloqueados por outra sessão do banco de dados "
                                            "e o tempo limite de espera se esgotou. Tente novamente mais tarde."),
                             code);
    if (code == QLatin1String("57014"))
        return DatabaseError(QStringLiteral("A consulta foi cancelada pelo banco de dados: excedeu o tempo "
                                            "limite de execução ou foi interrompida pelo administrador."),
                             code);
    return DatabaseError(driverMessage(error), code);
}

// U+0000 ends a C string: drivers cut the text there or, Qt's SQLite
// driver among them, crash on it. Refused before anything is sent.
void refuseNulCharacters(const QString &sql, const QStringList &names, const QHash<QString, QVariant> &values)
{
    if (sql.contains(QChar(u'\0')))
        throw GeneralError(QStringLiteral("O texto do comando contém o caractere nulo (U+0000), "
                                          "que o banco de dados não aceita."));
    for (const QString &n : names) {
        const QVariant v = values.value(nameKey(n));
        if (v.metaType().id() == QMetaType::QString && v.toString().contains(QChar(u'\0')))
            throw GeneralError(QStringLiteral("O valor do parâmetro '%1' contém o caractere nulo (U+0000), "
                                              "que o banco de dados não aceita.")
                                   .arg(n));
    }
}

} // namespace

Query::Query(Connection &connection) : m_dialect(nullptr)
{
    // Before anything of the connection is taken: a lost session may be
    // replaced here, at the first statement of an action.
    connection.reopenIfLost();
    m_query = QSqlQuery(connection.sqlDatabase());
    m_query.setForwardOnly(true);
    m_dialect = &connection.dialect();
}

Query::Query(const QSqlDatabase &db, const Dialect &dialect) : m_query(db), m_dialect(&dialect)
{
    m_query.setForwardOnly(true);
}

Query::~Query() = default;

void Query::setSql(const QString &text)
{
    m_query.finish();
    m_sql = text;
    m_names.clear();
    m_keys.clear();
    m_values.clear();
    m_executed.clear();
    m_prepared.clear();
    m_names = m_dialect->driverText(text).names;
    // Bound by name one at a time: a statement with hundreds of
    // parameters (a chunk of staged rows) would otherwise compare every
    // name with every other.
    for (const QString &n : m_names)
        m_keys.insert(nameKey(n));
}

void Query::setSql(const QStringList &lines) { setSql(lines.join(QLatin1Char('\n'))); }

QStringList Query::paramNames() const
{
    QStringList out;
    for (const QString &n : m_names) {
        const QString u = nameKey(n);
        if (!out.contains(u))
            out.append(u);
    }
    return out;
}

bool Query::hasParam(const QString &name) const { return m_keys.contains(nameKey(name)); }

void Query::bindValue(const QString &name, const QVariant &value)
{
    if (!hasParam(name))
        throw GeneralError(QStringLiteral("Parameter '%1' not found").arg(name));
    m_values.insert(nameKey(name), value);
}

void Query::bind(const QString &name, const TaggedValue &value)
{
    if (value.type() == TaggedValue::Empty || value.type() == TaggedValue::Null) {
        bindValue(name, value.payload().isValid() ? value.payload()
                                                  : QVariant(QMetaType(QMetaType::QString)));
        return;
    }
    bindValue(name, value.toVariant());
}

void Query::bindInt16(const QString &name, qint16 value) { bindValue(name, QVariant::fromValue(value)); }
void Query::bindInt32(const QString &name, qint32 value) { bindValue(name, QVariant(value)); }
void Query::bindDouble(const QString &name, double value) { bindValue(name, QVariant(value)); }
void Query::bindDate(const QString &name, const QDate &value) { bindValue(name, QVariant(value)); }
void Query::bindDateTime(const QString &name, const QDateTime &value)
{
    bindValue(name, QVariant(value));
}
void Query::bindText(const QString &name, const QString &value) { bindValue(name, QVariant(value)); }
QVariant Query::boundValue(const QString &name) const { return m_values.value(nameKey(name)); }

void Query::exec()
{
    for (const QString &n : m_names)
        if (!m_values.contains(nameKey(n)))
            throw GeneralError(QStringLiteral("No value for parameter '%1'").arg(n));
    refuseNulCharacters(m_sql, m_names, m_values);

    SqlClock clock;
    const Dialect::DriverText text = m_dialect->driverText(m_sql);
    const QStringList &order = text.order;
    m_executed = text.sql;
    m_query.finish();
    if (order.isEmpty()) {
        m_prepared.clear();
        if (!m_query.exec(m_executed))
            throw databaseError(m_query.lastError());
        return;
    }
    // Re-running the same text (a data set re-opened with new values)
    // reuses the statement the server already prepared.
    if (m_prepared != m_executed) {
        m_prepared.clear();
        if (!m_query.prepare(m_executed))
            throw databaseError(m_query.lastError());
        m_prepared = m_executed;
    }
    for (int i = 0; i < order.size(); ++i) {
        const QVariant v = m_dialect->toDriverValue(m_values.value(nameKey(order.at(i))));
        m_query.bindValue(i, v);
    }
    if (!m_query.exec())
        throw databaseError(m_query.lastError());
}

bool Query::next()
{
    SqlClock clock;
    return m_query.isActive() && m_query.isSelect() && m_query.next();
}

QVariant Query::value(int column) const { return m_query.value(column); }

QVariant Query::value(const QString &column) const
{
    const QSqlRecord rec = m_query.record();
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return m_query.value(i);
    throw GeneralError(QStringLiteral("Field '%1' not found").arg(column));
}

QSqlRecord Query::record() const { return m_query.record(); }

void Query::close() { m_query.finish(); }

} // namespace r20
