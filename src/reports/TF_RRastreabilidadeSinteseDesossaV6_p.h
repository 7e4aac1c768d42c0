// The parts of TF_RRastreabilidadeSinteseDesossaV6 that its source files
// share and nobody else sees: the data sets, the report and the queries of
// an action, and the few helpers every part reads the form through. The
// class is defined across three files:
//   TF_RRastreabilidadeSinteseDesossaV6.cpp          the form: controls, showing, handlers, searches
//   TF_RRastreabilidadeSinteseDesossaV6_Staging.cpp  the filters staged in VALTO.CLAUSULA_IN
//   TF_RRastreabilidadeSinteseDesossaV6_Run.cpp      the action: data sets, band logic, outputs
#pragma once

#include "TF_RRastreabilidadeSinteseDesossaV6.h"

#include "ClientDataSetRowSource.h"
#include "RelatorioChunks.h"
#include "RelatorioEntradas.h"
#include "engine/Report.h"
#include "session/ClientDataSet.h"
#include "session/Query.h"

#include <QDate>
#include <QStringList>
#include <memory>

class QDateEdit;
class QPlainTextEdit;

namespace r20 {
class Connection;
}

namespace r20::reports::form {

// The session connection of Global_Library; GeneralError when it is not open.
r20::Connection &session();

// The memo's lines as typed, blank ones included.
QStringList memoLines(const QPlainTextEdit *memo);

// The end of a date range as the statements compare it: the day after the
// last day, so that a row at any time of the last day is in the range.
QDate nextDay(const QDateEdit *last);

} // namespace r20::reports::form

struct TF_RRastreabilidadeSinteseDesossaV6::Data
{
    ClientDataSet cds_LinhaProducao{QStringLiteral("cds_LinhaProducao")};
    ClientDataSet cds_Relatorio{QStringLiteral("cds_Relatorio")};
    ClientDataSet cds_RelEntradas{QStringLiteral("cds_RelEntradas")};
    ClientDataSet cds_RelEntrTotalPorHabilit{QStringLiteral("cds_RelEntrTotalPorHabilit")};
    r20::reports::ClientDataSetRowSource PipelineRelatorio{cds_Relatorio};
    r20::reports::ClientDataSetRowSource ppBDEPipeline1{cds_RelEntradas};
    r20::reports::ClientDataSetRowSource ppRelEntrTotalPorHabilit{cds_RelEntrTotalPorHabilit};
    r20::engine::Report ppRelatorio;
    // The main data set's ranges of orders still to read while the action
    // runs; released after the output.
    r20::reports::RelatorioChunks relatorioChunks;
    // The entries of the action's orders, fetched a chunk of orders at a
    // time; one run per grouping choice, so that switching it between two
    // orders does not fetch a chunk again.
    r20::reports::RelatorioEntradas entradas[2];
    void releaseQueries()
    {
        relatorioChunks.release();
        for (auto &e : entradas)
            e.release();
    }
};
