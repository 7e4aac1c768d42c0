// Output files: what a PDF or an archive may replace, and that a write that
// fails, for whatever reason, leaves the previous file exactly as it was.
#include "engine/Archive.h"
#include "engine/DisplayList.h"
#include "engine/EngineError.h"
#include "engine/OutputFile.h"
#include "engine/PdfExport.h"
#include "engine/Report.h"
#include "engine/VectorRowSource.h"
#include "engine/XlsxExport.h"
#include "engine/ui/PrintJob.h"
#include "tests/common/filebytes.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QPrinter>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace r20::engine;

namespace {

// Five pages of one line each.
std::shared_ptr<const Document> sampleDocument()
{
    static VectorRowSource src;
    std::vector<QVariantList> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back({QStringLiteral("Linha %1").arg(i)});
    src = VectorRowSource({"T"}, rows);
    Report r;
    r.addPipeline(QStringLiteral("Main"), &src, src.fields());
    r.body.detail.height = 250; // one row per page
    r.body.detail.addDataText(QStringLiteral("t"), QStringLiteral("T")).at(0, 0, 60, 5).withFont(arial(9));
    return r.generate();
}

using r20test::pdfPages;
using r20test::readBytes;
using r20test::writeBytes;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Enough pages that no output of them fits in a few pages of free space.
std::shared_ptr<const Document> largeDocument(int count = 300)
{
    static VectorRowSource src;
    std::vector<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({QStringLiteral("Linha %1 ").arg(i).repeated(12)});
    src = VectorRowSource({"T"}, rows);
    Report r;
    r.addPipeline(QStringLiteral("Main"), &src, src.fields());
    r.body.detail.height = 250;
    r.body.detail.addDataText(QStringLiteral("t"), QStringLiteral("T")).at(0, 0, 190, 5).withFont(arial(9));
    return r.generate();
}

// Writes one kind of output of largeDocument() to `path`, as the report's
// outputs do (the preview's saves are "pdf" and "pdfa"); the child process
// of fullDiskFailsAndKeepsThePreviousFile. Exit 0, or 1 and the message.
int writeOutput(const QString &kind, const QString &path)
{
    try {
        const auto doc = largeDocument();
        if (kind == QLatin1String("pdf") || kind == QLatin1String("pdfa")) {
            PdfOptions options;
            options.pdfA = kind == QLatin1String("pdfa");
            writePdf(*doc, path, options);
        } else if (kind == QLatin1String("xlsx")) {
            XlsxSheet sheet{QStringLiteral("Linhas"), {{QStringLiteral("N"), XlsxColumn::Integer, {}}, {QStringLiteral("Texto"), XlsxColumn::Text, {}}}, {}};
            for (int i = 0; i < 20000; ++i)
                sheet.rows.push_back({i, QStringLiteral("Linha %1 %2").arg(i).arg(i * 7919 % 104729)});
            writeXlsx({sheet}, path);
        } else if (kind == QLatin1String("print")) {
            QPrinter printer;
            PrintJob::preparePrinter(printer, *doc);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            PrintJob job;
            if (!job.send(*doc, printer))
                throw EngineError(QStringLiteral("cancelled"));
        } else {
            throw EngineError(QStringLiteral("unknown kind ") + kind);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

QByteArray sha256(const QString &path)
{
    return QCryptographicHash::hash(r20test::readBytes(path), QCryptographicHash::Sha256).toHex();
}

const QByteArray kOldPdf("%PDF-1.4\n% the previous report, to be kept or replaced whole\n%%EOF\n");

} // namespace

class TestOutputFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty(),
                 "poppler-utils is needed (scripts/install-deps.sh)");
    }

    // What is at the path before the write, and whether the write may
    // replace it. A refused write names the reason and changes nothing.
    void replacesOnlyWhatItMay_data()
    {
        QTest::addColumn<QString>("before"); // what the test puts at "out.pdf"
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("refusal"); // empty: written
        QTest::newRow("new file") << "nothing" << false << "";
        QTest::newRow("an older PDF") << "pdf" << false << "";
        QTest::newRow("an empty file") << "empty" << false << "";
        QTest::newRow("a text file") << "text" << false << "não é um PDF";
        QTest::newRow("a text file, forced") << "text" << true << "";
        // The link stays; the file it points to is replaced.
        QTest::newRow("a link to an older PDF") << "pdf link" << false << "";
        QTest::newRow("a folder") << "folder" << true << "é uma pasta";
        QTest::newRow("a disk device") << "block device" << true << "dispositivo de disco";
        QTest::newRow("in a missing folder") << "missing folder" << false << "não existe";
        // The plant file is never replaced, forced or not, by any name.
        QTest::newRow("the plant file") << "plant" << true << "que não pode ser substituído";
        QTest::newRow("a link to the plant file")
            << "plant symlink" << true << "que não pode ser substituído";
        QTest::newRow("a hard link to the plant file")
            << "plant hard link" << true << "que não pode ser substituído";
        QTest::newRow("the plant file by a roundabout path")
            << "plant dotdot" << true << "que não pode ser substituído";
    }
    void replacesOnlyWhatItMay()
    {
        QFETCH(QString, before);
        QFETCH(bool, force);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString plant = dir.filePath(QStringLiteral("plant.db"));
        const QByteArray plantBytes("SQLite format 3\0 plant rows", 27);
        QVERIFY(writeBytes(plant, plantBytes));
        QString out = dir.filePath(QStringLiteral("out.pdf"));
        QByteArray previous;
        if (before == QLatin1String("pdf"))
            previous = kOldPdf;
        else if (before == QLatin1String("text"))
            previous = "NOTES: quarterly figures\n";
        if (before == QLatin1String("pdf") || before == QLatin1String("text") || before == QLatin1String("empty"))
            QVERIFY(writeBytes(out, previous));
        else if (before == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out.pdf")));
        else if (before == QLatin1String("pdf link"))
            QVERIFY(writeBytes(dir.filePath(QStringLiteral("old.pdf")), kOldPdf) && QFile::link(dir.filePath(QStringLiteral("old.pdf")), out));
        else if (before == QLatin1String("block device")) {
            // Device 0:0 is no disk: should the check fail, opening it fails too.
            if (::mknod(QFile::encodeName(out).constData(), S_IFBLK | 0600, makedev(0, 0)) != 0)
                QSKIP("no device node can be made here");
        } else if (before == QLatin1String("missing folder"))
            out = dir.filePath(QStringLiteral("nowhere/out.pdf"));
        else if (before == QLatin1String("plant"))
            out = plant;
        else if (before == QLatin1String("plant symlink"))
            QVERIFY(QFile::link(plant, out));
        else if (before == QLatin1String("plant hard link"))
            QCOMPARE(::link(QFile::encodeName(plant).constData(), QFile::encodeName(out).constData()), 0);
        else if (before == QLatin1String("plant dotdot")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
            out = dir.path() + QStringLiteral("/sub/../plant.db");
        }

        const auto doc = sampleDocument();
        PdfOptions options;
        options.output = pdfOutputRules(force, {plant});
        if (refusal.isEmpty()) {
            QCOMPARE(writePdf(*doc, out, options), 5);
            QCOMPARE(pdfPages(out), 5);
            if (before == QLatin1String("pdf link"))
                QVERIFY(QFileInfo(out).isSymLink());
        } else {
            try {
                writePdf(*doc, out, options);
                QFAIL("the write was not refused");
            } catch (const EngineError &e) {
                QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
            }
            if (!previous.isEmpty())
                QCOMPARE(readBytes(out), previous);
        }
        QCOMPARE(readBytes(plant), plantBytes);
        // Nothing else is left in the folder (no temporary file).
        QStringList expected{QStringLiteral("out.pdf"), QStringLiteral("plant.db")};
        if (before == QLatin1String("pdf link"))
            expected =
                QStringList{QStringLiteral("old.pdf"), QStringLiteral("out.pdf"), QStringLiteral("plant.db")};
        else if (before == QLatin1String("plant dotdot"))
            expected = QStringList{QStringLiteral("plant.db"), QStringLiteral("sub")};
        else if (before == QLatin1String("missing folder") || before == QLatin1String("plant"))
            expected = QStringList{QStringLiteral("plant.db")};
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            expected);
    }

    // The new file is read by whoever read the old one: a replaced file
    // keeps its mode, a new one gets the mode any new file gets here.
    void replacedFileKeepsItsMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        const auto doc = sampleDocument();
        const mode_t mask = ::umask(022);
        writePdf(*doc, path);
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        writePdf(*doc, path);
        ::umask(mask);
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }

    // Archives follow the same rules with their own mark.
    void archiveReplacesOnlyAnArchive()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.raf"));
        const auto doc = sampleDocument();
        QVERIFY(writeBytes(path, kOldPdf));
        QVERIFY_THROWS_EXCEPTION(EngineError, writeArchive(*doc, path));
        QCOMPARE(readBytes(path), kOldPdf);
        QVERIFY(QFile::remove(path));
        writeArchive(*doc, path);
        writeArchive(*doc, path); // over an archive
        QCOMPARE(readArchive(path)->pageCount(), 5);
    }

    // A write that fails half-way is an error with the system's reason, and
    // the file that was there stays as it was, with nothing left beside it.
    void failedWriteKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("a device that is full") << "/dev/full" << reason(ENOSPC);
        QTest::newRow("an error between pages") << "throw"
                                                << "página 2";
        // Root writes into any folder whatever its mode: /proc takes no new
        // file from anyone.
        QTest::newRow("a folder that takes no file") << "/proc/r20-output-test.pdf"
                                                     << "";
        if (::geteuid() != 0)
            QTest::newRow("a read-only folder") << "read-only" << reason(EACCES);
    }
    void failedWriteKeepsThePreviousFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, mentions);
        QTemporaryDir dir;
        QString path = target;
        PdfOptions options;
        if (target == QLatin1String("throw") || target == QLatin1String("read-only")) {
            path = dir.filePath(QStringLiteral("out.pdf"));
            QVERIFY(writeBytes(path, kOldPdf));
        }
        if (target == QLatin1String("throw")) {
            options.progress = [](int written, int) -> bool {
                if (written == 2)
                    throw EngineError(QStringLiteral("falha na página 2"));
                return true;
            };
        }
        if (target == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const auto doc = sampleDocument();
        try {
            writePdf(*doc, path, options);
            QFAIL("the failed write was reported as a success");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
            if (target != QLatin1String("throw"))
                QVERIFY2(e.message().contains(QStringLiteral("Não foi possível gravar")),
                         qPrintable(e.message()));
        }
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (path.startsWith(dir.path())) {
            QCOMPARE(readBytes(path), kOldPdf);
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{QStringLiteral("out.pdf")});
        }
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/r20-output-test.pdf")));
        // The device is still a device.
        struct stat st = {};
        QVERIFY(::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode));
    }

    // A disk that fills up while the output is written: the run fails with
    // the system's reason and the previous file keeps its every byte, for
    // each kind of output and however little room there was. A real tmpfs
    // in a mount namespace of our own, so nothing outside is touched.
    void fullDiskFailsAndKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("spare"); // free room, as a share of the new file
        const char *kinds[] = {"pdf", "pdfa", "xlsx", "print"};
        for (const char *kind : kinds)
            for (double spare : {0.0, 0.1, 0.5, 0.9})
                QTest::addRow("%s, room for %d%%", kind, int(spare * 100)) << QString::fromLatin1(kind) << spare;
    }
    void fullDiskFailsAndKeepsThePreviousFile()
    {
        QFETCH(QString, kind);
        QFETCH(double, spare);
        if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            QSKIP("unshare (util-linux) is not there");
        QTemporaryDir dir;
        const QString self = QCoreApplication::applicationFilePath();
        // The file the run would replace, and the size of the new one.
        const QString previous = dir.filePath(QStringLiteral("previous"));
        const QString fresh = dir.filePath(QStringLiteral("fresh"));
        QCOMPARE(writeOutput(kind, previous), 0);
        QCOMPARE(writeOutput(kind, fresh), 0);
        const qint64 oldSize = QFileInfo(previous).size();
        const qint64 newSize = QFileInfo(fresh).size();
        QVERIFY2(newSize > 64 * 1024, qPrintable(QString::number(newSize)));
        // tmpfs counts whole pages; one page short of the new file at most.
        const qint64 page = 4096;
        const qint64 room = std::min(qint64(newSize * spare), newSize - page);
        const qint64 size = ((oldSize + page - 1) / page) * page + (room / page) * page;

        const QString mount = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(mount));
        const QString script = QStringLiteral(
                                   "mount -t tmpfs -o size=%1 tmpfs \"$1\" || exit 97\n"
                                   "cp \"$2\" \"$1/out\" || exit 98\n"
                                   "\"$3\" --write-output \"$4\" \"$1/out\"\n"
                                   "echo \"exit=$?\"\n"
                                   "sha256sum \"$1/out\"\n"
                                   "ls -A \"$1\"\n")
                                   .arg(size);
        QProcess p;
        p.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            QStringLiteral("sh"), mount, previous, self, kind});
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (p.exitCode() == 97)
            QSKIP(qPrintable(QStringLiteral("no tmpfs in a namespace of our own here: ") + err));
        QVERIFY2(p.exitCode() == 0, qPrintable(out + err));
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 3, qPrintable(out + err));
        QCOMPARE(lines[0], QStringLiteral("exit=1"));
        QVERIFY2(err.contains(reason(ENOSPC)), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Não foi possível gravar")), qPrintable(err));
        QCOMPARE(lines[1].section(QLatin1Char(' '), 0, 0).toLatin1(), sha256(previous));
        // Nothing left beside it: only the file itself.
        QCOMPARE(lines.mid(2), QStringList{QStringLiteral("out")});
    }

    // A pipe cannot be renamed over: the reader at its other end gets the
    // whole document, and the pipe stays a pipe.
    void writesThroughAPipe()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pdf.fifo"));
        const QByteArray native = QFile::encodeName(fifo);
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        // The reader's end is open before the writer comes, and gives up
        // after a while should the pipe be replaced instead of written.
        const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QByteArray received;
        std::thread reader([&] {
            QDeadlineTimer deadline(20000);
            char buffer[65536];
            while (!deadline.hasExpired()) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0)
                    received.append(buffer, n);
                else if (n == 0 && !received.isEmpty())
                    break; // the writer closed its end
                else
                    QThread::msleep(5); // no writer yet, or nothing new
            }
        });
        const auto doc = sampleDocument();
        int pages = -1;
        QString error;
        try {
            pages = writePdf(*doc, fifo);
        } catch (const EngineError &e) {
            error = e.message();
        }
        struct stat st = {};
        const bool stillAPipe = ::stat(native.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
        reader.join();
        ::close(fd);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(stillAPipe);
        QCOMPARE(pages, 5);
        QVERIFY(received.startsWith("%PDF-"));
        const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
        QVERIFY(writeBytes(copy, received));
        QCOMPARE(pdfPages(copy), 5);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--write-output")
        return writeOutput(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestOutputFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_outputfile.moc"
