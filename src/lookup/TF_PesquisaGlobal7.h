// TF_PesquisaGlobal7: the single-selection search dialog. A caller hands it
// any SELECT; the user narrows the rows with a search on one column,
// re-orders them by clicking a title, and confirms one row, whose chosen
// column's value Open returns.
//
//   TaggedValue v = F_PesquisaGlobal7->Open(sql, 1, 2, 3, pgWordSearch, "CODIGO");
//   if (!v.isNull()) ...
//
// The statement runs wrapped as
//   SELECT * FROM (
//   <caller's statement>
//   ) T
//   /* Clausula WHERE */
//   /* Clausula ORDER BY */
//   ORDER BY T."<OrderField>"        (only when one was given)
// A search puts its one condition line after the WHERE marker; a title
// click replaces everything from the ORDER BY marker on. A column named
// ROWID is hidden and not offered for searching, yet it can be returned.
#pragma once

#include "PgStyle.h"
#include "SearchDialogBase.h"
#include "session/TaggedValue.h"

class TF_PesquisaGlobal7 : public r20::lookup::SearchDialogBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal7() override;

    QTableView *DBGrid1 = nullptr;

    // Declared for callers; never read by the dialog.
    qint32 ResultField = 0;

    // Shows the dialog modally over SQL and returns the value of the
    // 1-based column ResultField (ROWID counted) of the confirmed row, or
    // Null when the user does not confirm or confirms an empty grid.
    // DefaultField (1-based, ROWID counted) and DefaultOperator (1-based, 3 =
    // "Contendo") preselect the search column and operator; a position
    // outside the list preselects nothing. OrderField, trimmed, gives the
    // initial order. An error running SQL reaches the caller before the
    // dialog shows. The search text, operator and case option stay from the
    // previous use.
    TaggedValue Open(const QString &SQL, qint32 ResultField, qint32 DefaultField,
                     qint32 DefaultOperator, pgStyle Style, const QString &OrderField);

    // Handlers.
    void B_LocalizaClick() override;
    void DBGrid1DblClick();
    // Orders by the named column (as the result spells it), ascending,
    // keeping the search condition.
    void DBGrid1TitleClick(const QString &fieldName);
    void FormShow();

protected:
    QTableView *gridView() const override { return DBGrid1; }
    void afterOpen() override; // cdsMainAfterOpen
    void showEvent(QShowEvent *event) override;
};
