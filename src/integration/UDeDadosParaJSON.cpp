/*
 * Stores one mapping entry's names and value type, and keeps a process-wide count that the
 * constructor raises and the destructor lowers.
 */
#include "UDeDadosParaJSON.h"

namespace {
int g_live = 0;
}

TDeDadosParaJSON::TDeDadosParaJSON(const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI,
                                   TJSONTipoCampo ATipoDoCampoJSon)
    : FNomeColunaDataSet(ANomeColunaDataSet), FNomeColunaAPI(ANomeColunaAPI),
      FTipoDoCampoJSON(ATipoDoCampoJSon)
{
    ++g_live;
}

TDeDadosParaJSON::~TDeDadosParaJSON() { --g_live; }

int TDeDadosParaJSON::liveCount() { return g_live; }
