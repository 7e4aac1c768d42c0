// Scanning of statement text: named parameters and routine names, found
// only in code (never inside '...' literals, "..." identifiers, -- or /* */
// comments), and PostgreSQL casts (::type) left alone.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace r20::sqltext {

// The statement rewritten for positional binding: every :name in code
// becomes '?', and namesInOrder receives the names in text order (one
// entry per occurrence, as written). Comments that hold ':' or '?' are
// dropped so that no driver mistakes their text for a placeholder.
QString toPositional(const QString &sql, QStringList *namesInOrder);

// How a routine or pseudo-column written in a statement reads on one
// backend. When `bareCall` is set and the name is not followed by '(',
// "()" is appended (functions without arguments are called without
// parentheses in the statements as written).
struct RoutineSpelling
{
    QString sql;
    bool bareCall = false;
};

// Key: the qualified name in upper case ("VALTO.PKG_VALTO.GET_EMPRESA").
using RoutineTable = QHash<QString, RoutineSpelling>;

// Replaces every dotted name chain in code that is a key of `table`
// (compared in upper case) by its spelling. Parameters (:name) and names
// inside literals, quoted identifiers and comments are never touched.
QString translateRoutines(const QString &sql, const RoutineTable &table);

// "BEGIN <call>; END;" (one call, any case and spacing) becomes
// "SELECT <call>": both backends run a routine through SELECT. Any other
// text is returned unchanged.
QString unwrapAnonymousBlock(const QString &sql);

// "DELETE table WHERE ..." (FROM left out, as the plant's statements may
// write it) becomes "DELETE FROM table WHERE ..."; any other text is
// returned unchanged.
QString completeDelete(const QString &sql);

} // namespace r20::sqltext
