// The search rule both search dialogs share: the statement's marker lines,
// the operator list, the comparison (Predicado) and the condition line.
//
// The text the user types never becomes part of the statement: the
// condition compares the column with one bound parameter, SearchParameter.
// The column is written as a double-quoted identifier (embedded quotes
// doubled), so any alias the caller's statement gives is searchable.
#pragma once

#include "session/ClientDataSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace r20 {
class Dialect;
}

namespace r20::lookup {

inline const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString OrderByMarker = QStringLiteral("/* Clausula ORDER BY */");
// Alias of the caller's statement inside the dialogs' outer SELECT.
inline const QString ResultAlias = QStringLiteral("T");
// Name of the bound search parameter, without the colon.
inline const QString SearchParameter = QStringLiteral("VALOR_PESQUISA");

// "Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>".
const QStringList &operatorItems();

enum class LetterCase {
    Upper,
    Lower,
    Exact
};

// The comparison part of a condition: `op` is "LIKE" for the three pattern
// items and the item's own text otherwise; `value` is what is bound.
struct Predicate
{
    QString op;
    QString value;
    bool isPattern() const { return op == QLatin1String("LIKE"); }
};

// The comparison for an operator item (compared exactly) and a prepared
// value. The value loses leading and trailing blanks and control
// characters; '%' and '_' typed by the user keep their pattern meaning.
// Throws GeneralError for an item that is not in operatorItems() (for
// instance none chosen).
Predicate predicado(const QString &operador, const QString &valor);

// "name" with embedded double quotes doubled.
QString quoteIdentifier(const QString &name);
// T."name": a column of the caller's result. Qualified, so that a name the
// result lacks is an error on every backend (SQLite reads an unknown
// unqualified "name" as the text 'name' and would silently match nothing).
QString columnReference(const QString &name);

// A condition line "WHERE <column expression> <comparison>" and the value
// to bind to SearchParameter.
struct SearchCondition
{
    QString line;
    QVariant value;
};

// Builds the condition on column reference T."column" (the name as the
// result spells it) of
// type `columnType`:
//  - pattern items compare the column's text form, upper- or lower-cased
//    by the case option (the database's upper/lower; the search text with
//    QString's, so accented letters convert on both sides), case-sensitively;
//  - relational items on a numeric column with a value that reads as a
//    finite number (the locale's format or the C format) compare numbers,
//    the value as a decimal whatever the column's type, so a value the
//    column cannot hold (2.5 or 1e22 on an integer column) simply matches
//    what it mathematically matches, the same on both backends;
//  - other relational items, and texts such as "NaN" or "inf" that read
//    as no finite number, compare the column's text form with the text,
//    so "<" orders as text ("10" < "9") on numbers typed as non-numbers
//    and on dates (whose text form is "yyyy-mm-dd ...").
// Throws GeneralError when no column is chosen or the item is unknown.
SearchCondition buildCondition(const Dialect &dialect, const QString &column, FieldType columnType,
                               LetterCase letterCase, const QString &operatorItem,
                               const QString &text);

// Index of the last line that contains `marker`, or -1.
int lastLineContaining(const QStringList &lines, const QString &marker);

// Replaces whatever stands between the WHERE marker and the ORDER BY marker
// by the WHERE marker and `conditionLine`. Throws GeneralError when a marker
// is missing.
void replaceCondition(QStringList &lines, const QString &conditionLine);

} // namespace r20::lookup
