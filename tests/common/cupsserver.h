// A throwaway CUPS server with a PDF queue (scripts/cups.sh: a private
// cupsd with a cups-pdf queue) for one test case: started in
// initTestCase, stopped in cleanupTestCase.
#pragma once

#include "backends.h"
#include "hostrun.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace r20test {

class CupsServer
{
public:
    enum class Start {
        Running,
        Unavailable, // no server could be started here (never in CI)
        Fault        // a fault the test must fail on
    };

    // Starts the server with its state in `dir`/cups; `why` says why not.
    // CI installs and runs everything: there a server that does not start
    // is a Fault.
    Start start(const QString &dir, QString &why)
    {
        // CUPS's filters run as lp and read the job from the server's spool here.
        if (!QFile::setPermissions(dir, QFile::permissions(dir) | QFileDevice::ExeOther | QFileDevice::ReadOther)) {
            why = QStringLiteral("%1 cannot be opened to CUPS's filters").arg(dir);
            return Start::Fault;
        }
        // Stopped at the end even when the start failed halfway.
        state = QDir(dir).filePath(QStringLiteral("cups"));
        const Run started = run(QStringLiteral("bash"), {script(), QStringLiteral("start"), state});
        if (started.exitCode != 0) {
            why = QStringLiteral("no CUPS server could be started: ") + started.err.trimmed();
            return inCi() ? Start::Fault : Start::Unavailable;
        }
        const QStringList parts = started.out.trimmed().split(QLatin1Char(' '));
        if (parts.size() != 3) {
            why = QStringLiteral("scripts/cups.sh start printed '%1', not SOCKET QUEUE FOLDER").arg(started.out.trimmed());
            return Start::Fault;
        }
        socket = parts[0];
        queue = parts[1];
        outDir = parts[2];
        return Start::Running;
    }

    void stop()
    {
        if (!state.isEmpty())
            run(QStringLiteral("bash"), {script(), QStringLiteral("stop"), state});
        state.clear();
    }

    // The PDFs the queue has written.
    QStringList jobs(QDir::SortFlags sort = QDir::NoSort) const
    {
        return QDir(outDir).entryList({QStringLiteral("*.pdf")}, QDir::Files, sort);
    }

    QString state;  // the server's folder (cupsd.pid, spool); empty before start()
    QString socket; // for CUPS_SERVER
    QString queue;
    QString outDir; // where the queue writes each job as a PDF

private:
    static QString script() { return qEnvironmentVariable("R20_SOURCE_DIR") + QStringLiteral("/scripts/cups.sh"); }
};

} // namespace r20test
