// Deterministic demo plant: the same rows for the same options on either backend.
#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class QSqlDatabase;

namespace r20db {

// The longest history a demo plant is made with: ten years.
constexpr int kMaxDemoDays = 3660;

struct DemoOptions
{
    int scale = 1;     // 1 = a small plant covering every report branch; 100 = benchmark size
    quint64 seed = 20; // PRNG seed
    QDate today;       // last day of the generated days; invalid = today's date
    int days = 30;     // days of production ending on `today`: the plant's history
};

struct DemoSummary
{
    QList<QPair<QString, qint64>> rowCounts; // "SCHEMA.TABLE", rows, in plantTables() order
    double seconds = 0;                      // generation time
    qint64 totalRows() const;
};

// Fills an empty plant (createPlantSchema done) in one transaction.
// Throws PlantError; on error nothing of the demo is committed.
DemoSummary generateDemoPlant(QSqlDatabase &db, const DemoOptions &options);

// Row counts of the plant tables.
QList<QPair<QString, qint64>> countPlantRows(QSqlDatabase &db);

} // namespace r20db
