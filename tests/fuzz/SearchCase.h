// One search of either search dialog, decoded from fuzz input: a column
// name, its type, the case option, the operator item and the typed text;
// and the statement that runs it over a one-row result holding that
// column. Shared by the fuzz target (SQLite) and the test that replays the
// corpus on both backends.
#pragma once

#include "FuzzInput.h"

#include "lookup/SearchCondition.h"
#include "session/ClientDataSet.h"
#include "session/Dialect.h"

#include <QStringList>

namespace r20fuzz {

struct SearchCase
{
    QString column;
    FieldType type = FieldType::String;
    r20::lookup::LetterCase letterCase = r20::lookup::LetterCase::Exact;
    QString operatorItem;
    QString text;

    static SearchCase decode(FuzzInput &in)
    {
        static const FieldType types[] = {FieldType::String, FieldType::Int32,
                                          FieldType::Double, FieldType::Date};
        static const r20::lookup::LetterCase cases[] = {r20::lookup::LetterCase::Exact,
                                                        r20::lookup::LetterCase::Upper,
                                                        r20::lookup::LetterCase::Lower};
        SearchCase c;
        c.type = types[in.choice(4)];
        c.letterCase = cases[in.choice(3)];
        const QStringList &items = r20::lookup::operatorItems();
        c.operatorItem = items.at(in.choice(int(items.size())));
        c.column = in.text();
        c.text = in.rest();
        return c;
    }

    // The value of the one row for this column type, as the backend reads it.
    QString rowValue(const r20::Dialect &dialect) const
    {
        switch (type) {
        case FieldType::Int32:
            return QStringLiteral("42");
        case FieldType::Double:
            return QStringLiteral("CAST(1.5 AS NUMERIC)");
        case FieldType::Date:
            return dialect.dateLiteral(QDate(2026, 12, 15));
        default:
            return QStringLiteral("'Acém'");
        }
    }

    // The dialogs' statement shape: the caller's SELECT as T, the marker
    // lines, the condition. Throws GeneralError as buildCondition does.
    QString statement(const r20::Dialect &dialect, QVariant *value) const
    {
        const r20::lookup::SearchCondition condition = r20::lookup::buildCondition(
            dialect, column, type, letterCase, operatorItem, text);
        *value = condition.value;
        QStringList lines = {
            QStringLiteral("SELECT * FROM (SELECT %1 AS %2) %3")
                .arg(rowValue(dialect), r20::lookup::quoteIdentifier(column),
                     r20::lookup::ResultAlias),
            r20::lookup::WhereMarker,
            r20::lookup::OrderByMarker,
        };
        r20::lookup::replaceCondition(lines, condition.line);
        return lines.join(u'\n');
    }
};

} // namespace r20fuzz
