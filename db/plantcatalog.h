// The plant tables as data: one description that both backends' DDL and
// the demo generator's inserts are written from.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace r20db {

enum class ColumnType {
    Key,     // integer key or reference
    Integer, // small integer flag or count
    Number,  // weight or quantity: NUMERIC
    Text,
    Date, // PostgreSQL timestamp(0); SQLite 'YYYY-MM-DD HH:MM:SS' text
    Blob
};

struct ColumnDef
{
    QString name;
    ColumnType type;
};

struct TableDef
{
    QString schema; // upper case, e.g. VALTO_PCP
    QString name;   // upper case, e.g. LOTE_ENTRADA
    QList<ColumnDef> columns;
    QStringList primaryKey;
    QList<QStringList> indexes; // plain indexes
    QList<QStringList> uniques; // unique indexes

    QString qualifiedName() const { return schema + QLatin1Char('.') + name; }
    QStringList columnNames() const;
};

// Every plant base table, parents before children.
const QList<TableDef> &plantCatalog();
const TableDef *findTable(const QString &qualifiedName);

// The DDL of one table for a backend (statements, without ';').
QStringList tableDdl(const TableDef &table, bool sqlite);

// How the backend names a plant table in DDL and in inserts: PostgreSQL
// "valto_pcp.lote_entrada"; SQLite "LOTE_ENTRADA" (the plant file is the
// writer's main database; readers see it through the schema aliases).
QString physicalName(const TableDef &table, bool sqlite);

} // namespace r20db
