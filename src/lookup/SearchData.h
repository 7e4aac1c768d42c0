// The in-memory rows of a search dialog and the column names as the
// database spells them (the data set keeps names in upper case; a quoted
// identifier in a search condition and the grid titles need the caller's
// own spelling, "Descrição" rather than "DESCRIÇÃO").
#pragma once

#include "session/ClientDataSet.h"

#include <QStringList>
#include <QVariant>

namespace r20 {
class Connection;
}

namespace r20::lookup {

class SearchData
{
public:
    // Runs `lines` on `connection` and loads every row; `searchValue`, when
    // valid, is bound to the search parameter if the statement holds it.
    // On failure the data set stays closed and the error reaches the caller.
    void open(Connection &connection, const QStringList &lines, const QVariant &searchValue);
    void close();

    ClientDataSet cds{QStringLiteral("cdsMain")};
    // One per field, as the result spells it (empty while closed).
    QStringList columnNames;
};

} // namespace r20::lookup
