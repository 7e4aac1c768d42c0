// The notification log: file names, line forms, encoding, folders.
#include "session/Errors.h"
#include "session/Global_Library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Drives SaveLog into temporary folders and compares the bytes it leaves on disk, covering line
// forms, file names, encoding, the change of day and failures. A test gives a fresh
// TGlobal_Library its base folder and, where the date matters, a fixed clock before the first
// SaveLog call, because both decide the path. Folder failures are expected to pass silently, while
// a file that cannot be opened or written must raise r20::IoError.
class TstSaveLog : public QObject
{
    Q_OBJECT

    static QDateTime at(int y, int mo, int d, int h, int mi, int s)
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    }

    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // The marker keeps an absent file apart from an empty one, which would also read as an
        // empty array.
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }

private slots:
    void writesTheLineForm_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("ordinary message gets a time stamp")
            << "Nota emitida"
            << ""
            << "Notificacoes_240912.txt"
            << QByteArray("12/09/2024 14:05:09 - Nota emitida\r\n");
        QTest::newRow("INICIO as it stands") << "INICIO da carga"
                                             << ""
                                             << "Notificacoes_240912.txt"
                                             << QByteArray("INICIO da carga\r\n");
        // The empty line is a second CRLF after the message. Like INICIO, this form carries no
        // time stamp.
        QTest::newRow("FIM then an empty line") << "Carga FIM"
                                                << ""
                                                << "Notificacoes_240912.txt"
                                                << QByteArray("Carga FIM\r\n\r\n");
        // INICIO is tested first: a message with both is one line, no empty line.
        QTest::newRow("INICIO and FIM") << "INICIO ... FIM"
                                        << ""
                                        << "Notificacoes_240912.txt"
                                        << QByteArray("INICIO ... FIM\r\n");
        // The tests are case-sensitive: "fim" is an ordinary message.
        QTest::newRow("lower-case fim") << "fim"
                                        << ""
                                        << "Notificacoes_240912.txt"
                                        << QByteArray("12/09/2024 14:05:09 - fim\r\n");
        // The given name replaces the whole default prefix, underscore included; the date follows
        // as yyMMdd, so 12/09/2024 gives 240912.
        QTest::newRow("own file name prefix") << "Envio"
                                              << "Ecotrace_"
                                              << "Ecotrace_240912.txt"
                                              << QByteArray("12/09/2024 14:05:09 - Envio\r\n");
        // Each of these characters is one byte in Windows-1252: ç is E7, ã is E3 and the euro sign
        // is 80. UTF-8 output would be longer and fail here.
        QTest::newRow("Windows-1252 bytes")
            << QString::fromUtf8("Produção € ok") << ""
            << "Notificacoes_240912.txt"
            << QByteArray("12/09/2024 14:05:09 - Produ\xe7\xe3o \x80 ok\r\n");
        QTest::newRow("character outside the code page")
            << QString::fromUtf8("boi \u2713") << ""
            << "Notificacoes_240912.txt"
            << QByteArray("12/09/2024 14:05:09 - boi ?\r\n");
    }
    void writesTheLineForm()
    {
        QFETCH(QString, msg);
        QFETCH(QString, nome);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        TGlobal_Library lib;
        lib.setLogBaseFolder(dir.path() + QStringLiteral("/a/b"));
        lib.setClock([] { return at(2024, 9, 12, 14, 5, 9); });
        // The folder (with its missing parents) appears on the first call.
        lib.SaveLog(msg, nome);
        const QString path = dir.path() + QStringLiteral("/a/b/LogPDV/") + file;
        QCOMPARE(read(path), content);
        // Listing the folder shows that the expected file is the only one, so a line that also
        // went to another name would be noticed.
        QCOMPARE(QDir(dir.path() + QStringLiteral("/a/b/LogPDV")).entryList(QDir::Files),
                 QStringList{file});
    }

    void appendsAndFollowsTheDay()
    {
        QTemporaryDir dir;
        TGlobal_Library lib;
        lib.setLogBaseFolder(dir.path());
        QDateTime now = at(2024, 9, 12, 23, 59, 59);
        // The clock captures now by reference, so assigning to it later moves the time of the same
        // library object.
        lib.setClock([&] { return now; });
        lib.SaveLog(QStringLiteral("INICIO"));
        lib.SaveLog(QStringLiteral("um"));
        // One second after 23:59:59 the name becomes 240913, so this line must start a new file
        // and leave the earlier one as it was.
        now = at(2024, 9, 13, 0, 0, 0);
        lib.SaveLog(QStringLiteral("dois"));
        QCOMPARE(read(dir.path() + QStringLiteral("/LogPDV/Notificacoes_240912.txt")),
                 QByteArray("INICIO\r\n12/09/2024 23:59:59 - um\r\n"));
        QCOMPARE(read(dir.path() + QStringLiteral("/LogPDV/Notificacoes_240913.txt")),
                 QByteArray("13/09/2024 00:00:00 - dois\r\n"));
    }

    void folderThatCannotBeMadeIsSkipped()
    {
        QTemporaryDir dir;
        // A file where the folder should be: the folder cannot be created.
        QFile blocker(dir.path() + QStringLiteral("/blocked"));
        // Opening for writing creates the file. A regular file in the way stops the folder for
        // every user, root too, which permission bits would not.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TGlobal_Library lib;
        lib.setLogBaseFolder(dir.path() + QStringLiteral("/blocked"));
        lib.SaveLog(QStringLiteral("nada")); // no error, nothing written
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/blocked/LogPDV")));
    }

    void fileThatCannotBeOpenedRaises()
    {
        QTemporaryDir dir;
        TGlobal_Library lib;
        lib.setLogBaseFolder(dir.path());
        lib.setClock([] { return at(2024, 9, 12, 8, 0, 0); });
        // A folder in place of the day's file: opening it fails.
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/LogPDV/Notificacoes_240912.txt")));
        QVERIFY_THROWS_EXCEPTION(r20::IoError, lib.SaveLog(QStringLiteral("x")));
    }

    void writeFailureRaises()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full on this system");
        QTemporaryDir dir;
        // LogPDV is made by hand because the link must lie inside it before SaveLog first runs.
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/LogPDV")));
        // The day's file is a link to a device that refuses every write.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"),
                            dir.path() + QStringLiteral("/LogPDV/Notificacoes_240912.txt")));
        TGlobal_Library lib;
        lib.setLogBaseFolder(dir.path());
        lib.setClock([] { return at(2024, 9, 12, 8, 0, 0); });
        // /dev/full opens normally and answers writes with ENOSPC, so this reaches the step after
        // a successful open. With buffered output the error may show only at the flush.
        QVERIFY_THROWS_EXCEPTION(r20::IoError, lib.SaveLog(QStringLiteral("x")));
    }

    void defaultFolderIsTheExecutables()
    {
        // The test program is the process's main module here.
        const QString folder = TGlobal_Library::hostExecutableFolder();
        // applicationDirPath() ends without a separator, while hostExecutableFolder() is expected
        // to supply one.
        QCOMPARE(folder, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }
};

QTEST_GUILESS_MAIN(TstSaveLog)
#include "tst_savelog.moc"
