// The eight column-to-JSON mapping lists, built when the library loads and
// released when it unloads. Nothing else in the library changes them.
#pragma once

#include "UDeDadosParaJSON.h"

#include <QList>
#include <QPair>
#include <QString>

// An unsorted list in insertion order: item text = dataset column (the
// key), item object = the entry. Keys may repeat; " " (one blank) marks an
// API field that no column feeds. The list does not own its entries.
class TMapeamentoLista
{
public:
    void add(const QString &key, TDeDadosParaJSON *entry) { m_items.append({key, entry}); }
    int count() const { return int(m_items.size()); }
    const QString &key(int index) const { return m_items.at(index).first; }
    TDeDadosParaJSON *entry(int index) const { return m_items.at(index).second; }
    // First item whose key equals `key` without regard to letter case; -1 if none.
    int indexOf(const QString &key) const;
    // The entry of indexOf(key), or null.
    TDeDadosParaJSON *find(const QString &key) const;

private:
    friend void FinalizaMapeamentos();
    QList<QPair<QString, TDeDadosParaJSON *>> m_items;
};

// Null before InicializaMapeamentos and after FinalizaMapeamentos.
extern TMapeamentoLista *MapeamentoEscalaAbate;
extern TMapeamentoLista *MapeamentoNotaFiscalProdutor;
extern TMapeamentoLista *MapeamentoDadosCarcaca;
extern TMapeamentoLista *MapeamentoPesoCarcacaLote;
extern TMapeamentoLista *MapeamentoPesoCarcaca;
extern TMapeamentoLista *MapeamentoCarcacaLote;
extern TMapeamentoLista *MapeamentoVinculoFornecedor;
extern TMapeamentoLista *MapeamentoLadoCarcaca;

// Module initialisation and finalisation (library load and unload). Both
// may run again: initialising twice keeps the first lists; finalising
// twice does nothing.
void InicializaMapeamentos();
void FinalizaMapeamentos();
