// The main data set of one run read a range of staged orders at a time:
// page 1 needs the first order or two, so a preview shows it after the
// first small range instead of after the whole report's rows. The main
// statement sorts by order first, so the ranges' rows, one after the
// other, are the rows the statement gives for every staged order at once.
#pragma once

#include "db/plantserver.h"
#include "session/ClientDataSet.h"

#include <QList>

#include <functional>

namespace r20 {
class Connection;
class Query;
} // namespace r20

namespace r20::reports {

class RelatorioChunks
{
public:
    // The first range's orders: all page 1 waits for.
    static constexpr int kOrdensInFirstChunk = 2;
    // Each range after it has this many times the orders of the one before,
    // up to ordensPerChunk(): the pages right after the first do not wait for
    // a large range, and a large report pays few statements (each pays its
    // planning and the staged lists' scans once). On SQLite not larger: its
    // entries statement reads its traced receptions once for each of its
    // rows, so its cost grows with the square of a range (a range of 1000
    // orders costs a scale-100 batch 0.6 s more than two of 500).
    // PostgreSQL's grows with a range's rows alone, and it plans each
    // range's two statements anew: its ranges are twice as large.
    static constexpr int kChunkGrowth = 8;
    static constexpr int kOrdensPerChunk = 500;
    static constexpr int kOrdensPerChunkPostgresql = 1000;
    static int ordensPerChunk(r20db::Backend backend)
    {
        return backend == r20db::Backend::Postgresql ? kOrdensPerChunkPostgresql : kOrdensPerChunk;
    }

    // Binds every parameter of the main statement but the range.
    using Binder = std::function<void(r20::Query &)>;

    // Lists the staged orders and opens `cds` on the first range that has
    // rows (empty when none has). `cds` is not owned and must outlive the
    // run; throws what the statements throw.
    void start(r20::Connection &connection, Binder bind, ClientDataSet &cds,
               int ordensInFirstChunk = kOrdensInFirstChunk, int ordensPerChunk = kOrdensPerChunk);
    // Appends the next range's rows to the data set; false when every range
    // has been read (or the run was released).
    bool readNext();
    // Reads every range left.
    void readRest();
    bool isComplete() const { return !m_cds || m_position > m_ordens.size(); }
    // The first row of each range read so far, in order; a range without
    // rows starts where the next one does.
    const QList<int> &chunkStarts() const { return m_starts; }
    // Forgets the ranges not read; the rows read stay in the data set.
    void release();

private:
    void read(qint64 first, qint64 next, bool open);

    r20::Connection *m_connection = nullptr;
    Binder m_bind;
    ClientDataSet *m_cds = nullptr;
    // Where the ranges are cut: the next range starts at m_ordens[m_position]
    // (the first one below every order); past the end once the last range
    // (up past every order) is read.
    QList<qint64> m_ordens;
    qsizetype m_position = 0;
    int m_size = kOrdensInFirstChunk;
    int m_maxSize = kOrdensPerChunk;
    QList<int> m_starts;
};

} // namespace r20::reports
