// The binding helper: every statement of the library runs through it.
//
// Parameters are written :name in the statement and bound by name without
// regard to case (":id_linha_producao" takes ID_LINHA_PRODUCAO; each
// character is compared on its own, so ":ß" is listed and bound as "ß",
// never as "SS"); a name may
// appear several times and takes one value. Binding a name the statement
// lacks, or running with a placeholder left unbound, is an error (Qt's own
// bindValue is case-sensitive and silently leaves a stray placeholder
// null). ':' inside literals, quoted names and comments, and PostgreSQL
// casts (::type), are not parameters.
//
// The text is written once in the plant's spelling and translated by the
// connection's Dialect before it runs (routine names, SYSDATE, USER,
// BEGIN ... END blocks).
#pragma once

#include "TaggedValue.h"

#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace r20 {

class Connection;
class Dialect;

class Query
{
public:
    // The connection must be open; the query runs on it. The first query of
    // an action reopens a lost session (Connection::reopenIfLost).
    explicit Query(Connection &connection);
    Query(const QSqlDatabase &db, const Dialect &dialect);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Replaces the statement; bound values are forgotten. Lines are joined
    // with line breaks.
    void setSql(const QString &text);
    void setSql(const QStringList &lines);
    const QString &sql() const { return m_sql; }

    // Distinct parameter names in upper case, in order of first appearance.
    QStringList paramNames() const;
    bool hasParam(const QString &name) const;

    // Binds by the value's own type (QVariant of int, short, double, QDate,
    // QDateTime, QString; a null QVariant of a type binds null of that type).
    // Throws GeneralError "Parameter 'NAME' not found" for an unknown name.
    void bindValue(const QString &name, const QVariant &value);
    void bind(const QString &name, const TaggedValue &value);
    void bindInt16(const QString &name, qint16 value);
    void bindInt32(const QString &name, qint32 value);
    void bindDouble(const QString &name, double value);
    void bindDate(const QString &name, const QDate &value);
    void bindDateTime(const QString &name, const QDateTime &value);
    void bindText(const QString &name, const QString &value);
    QVariant boundValue(const QString &name) const;

    // Runs the statement. Throws GeneralError "No value for parameter
    // 'NAME'" when a placeholder is unbound, GeneralError before anything
    // reaches the driver when the statement or a bound text holds U+0000,
    // DatabaseError with the driver's message when the database refuses it
    // (a clear Portuguese message, with the SQLSTATE as native code, when
    // the session's lock or statement timeout expired).
    void exec();

    // Result rows of the last exec (forward only).
    bool next();
    QVariant value(int column) const;
    QVariant value(const QString &column) const;
    QSqlRecord record() const;
    void close();

    // The text handed to the driver by the last exec (translated, '?' for
    // each placeholder).
    QString executedSql() const { return m_executed; }
    const Dialect &dialect() const { return *m_dialect; }

private:
    QSqlQuery m_query;
    const Dialect *m_dialect;
    QString m_sql;
    QStringList m_names;               // one per occurrence, as written
    QSet<QString> m_keys;              // the names' upper-case keys
    QHash<QString, QVariant> m_values; // by upper-case name
    QString m_executed;
    QString m_prepared; // text m_query is prepared with, empty when none
};

// The driver's message of a failed Qt SQL call, as DatabaseError carries it.
QString driverMessage(const class QSqlError &error);

} // namespace r20
