// Digital signatures of the R20 document, made with a throwaway certificate
// authority and signers that the test creates with openssl: r20-host signs
// the batch PDF as the supervisor, r20-sign adds the inspector's signature
// to the same file later; poppler's pdfsig and an independent openssl cms
// check over the signed byte ranges agree, and any changed byte fails both.
#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"
#include "tests/common/filebytes.h"
#include "tests/common/hostrun.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The period of every report that r20-host writes in these tests, day first as the pt_BR locale of
// host() expects.
const QStringList kMonth{"--from", "15/11/2026", "--to", "15/12/2026"};

using r20test::run;
using r20test::Run;

// What pdfsig says about one signature. Lists of these keep pdfsig's order, so index 0 is its
// "Signature #1".
struct Signature
{
    // Two pairs of start and end offsets, the end not included. The gap between the pairs is where
    // the signature itself is stored. All four stay 0 when pdfsig prints no ranges.
    qint64 ranges[4] = {};
    bool valid = false;
    // True when the signature covers the file to its end; an earlier signature loses this once a
    // later one is appended.
    bool total = false;
};

// pdfsig without certificate checks: the signatures' own state and ranges.
QList<Signature> pdfsig(const QString &pdf, QString *text = nullptr)
{
    // The exit code is not looked at: a file without signatures yields an empty list, which
    // callers catch by checking the size. They can print `text` when a check fails.
    const Run r = run(QStringLiteral("pdfsig"), {QStringLiteral("-nocert"), pdf});
    if (text)
        *text = r.out + r.err;
    QList<Signature> out;
    // "Signed Ranges: [0 - 1200], [9200 - 15000]" gives the four captures 0, 1200, 9200 and 15000.
    static const QRegularExpression ranges(QStringLiteral("Signed Ranges: \\[(\\d+) - (\\d+)\\], \\[(\\d+) - (\\d+)\\]"));
    // Splitting at the headings leaves the text before the first one as piece 0, which mid(1)
    // drops; two signatures make three pieces and two entries.
    for (const QString &block : r.out.split(QRegularExpression(QStringLiteral("Signature #\\d+:"))).mid(1)) {
        Signature s;
        const QRegularExpressionMatch m = ranges.match(block);
        for (int i = 0; i < 4 && m.hasMatch(); ++i)
            s.ranges[i] = m.captured(i + 1).toLongLong();
        // This and the next test match pdfsig's exact English wording, so a change in its output
        // would read as an invalid signature.
        s.valid = block.contains(QLatin1String("Signature Validation: Signature is Valid."));
        s.total = block.contains(QLatin1String("- Total document signed"));
        out << s;
    }
    return out;
}

} // namespace

// initTestCase() builds an authority, its signers and one outsider in a shared folder, and the
// tests refer to those files by name. Most tests copy the one unsigned report, sign the copy
// through r20-sign and read the result back with verify(), pdfsig() or opensslVerifies(). The last
// two do not depend on the code under test, so a mistake shared by signing and verifying in the
// r20 programs would still show.
class TstR20Sign : public QObject
{
    Q_OBJECT

    r20test::DemoPlants plant;
    // Holds the keys, certificates and documents of all tests together, so names must not clash;
    // leftovers() searches it as a whole.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString file(const QString &name) const
    {
        // Puts the row's name in front, since all rows share the folder: "sqlite: PDF/A" with
        // "r20.pdf" becomes "sqlite_PDF_A_r20.pdf". Tests that share a row name, such as "wrong
        // passphrase", must pass different file names, because QFile::copy does not overwrite.
        return path(QString(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_")) + QLatin1Char('_') + name);
    }
    // R20_BINARY_DIR has to be set by whoever starts the test; without it the path would be
    // /bin/r20-sign.
    static QString signProgram() { return qEnvironmentVariable("R20_BINARY_DIR") + QStringLiteral("/bin/r20-sign"); }

    // The passphrase travels in the environment, not in the arguments, where a process list would
    // show it.
    static QProcessEnvironment signEnv(const QString &passphrase)
    {
        QProcessEnvironment env = r20test::hostEnvironment(QString());
        env.insert(QStringLiteral("R20_SIGN_PASSWORD"), passphrase);
        return env;
    }
    Run sign(const QStringList &args, const QString &passphrase)
    {
        return run(signProgram(), args, signEnv(passphrase));
    }
    // Without withCa no authority is given, so the certificate's issuer is unknown to r20-sign
    // while the signature itself can still be checked.
    Run verify(const QString &pdf, bool withCa = true)
    {
        QStringList args{QStringLiteral("--verify")};
        if (withCa)
            args << QStringLiteral("--ca") << path(QStringLiteral("ca.pem"));
        return run(signProgram(), args << pdf, signEnv(QString()));
    }
    // Two secrets go into the environment here: the plant's database password and the passphrase
    // of the signing certificate.
    Run host(r20test::DemoPlantFixture &p, const QStringList &args, const QString &passphrase)
    {
        QProcessEnvironment env = r20test::hostEnvironment(p.password());
        env.insert(QStringLiteral("R20_SIGN_PASSWORD"), passphrase);
        return run(r20test::hostProgram(), r20test::connectionArgs(p) + QStringList{"--locale", "pt_BR"} + args, env);
    }
    bool openssl(const QStringList &args, QString *error = nullptr)
    {
        const Run r = run(QStringLiteral("openssl"), args);
        // Filled on success too, as openssl also writes progress to its error output; the return
        // value alone tells whether the step worked.
        if (error)
            *error = r.err;
        return r.exitCode == 0;
    }

    // A signer's key and certificate from the test's authority, in a
    // PKCS#12 file with `passphrase`; validity from `start` to `end`.
    bool makeSigner(const QString &name, const QString &commonName, const QString &passphrase,
                    const QDateTime &start, const QDateTime &end, QString &error)
    {
        const QString key = path(name + ".key"), csr = path(name + ".csr"), pem = path(name + ".pem");
        // The quoted Z is literal text, so the time must be converted to UTC first. 2 January
        // 2026, 03:04:05 UTC is written as 20260102030405Z, a form that openssl ca takes for its
        // dates.
        const QString stamp = QStringLiteral("yyyyMMddHHmmss'Z'");
        // Three steps, each needing the files of the one before: key and request, certificate,
        // PKCS#12 bundle. The && stops at the first failure, so error holds that step's text. The
        // certificate comes from openssl ca because it takes exact start and end times, which the
        // expired and the soon-expiring signer need. The key file itself is unencrypted; the
        // passphrase protects the bundle.
        return openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-utf8", "-subj",
                        "/CN=" + commonName + "/O=Frigorífico Teste"},
                       &error)
               && openssl({"ca", "-batch", "-config", path("ca.cnf"), "-utf8", "-notext", "-in", csr, "-out", pem,
                           "-cert", path("ca.pem"), "-keyfile", path("ca.key"), "-extfile", path("signer.ext"),
                           "-startdate", start.toUTC().toString(stamp), "-enddate", end.toUTC().toString(stamp)},
                          &error)
               && openssl({"pkcs12", "-export", "-inkey", key, "-in", pem, "-out", path(name + ".p12"), "-passout",
                           "pass:" + passphrase, "-name", commonName},
                          &error);
    }

    // The first signature checked by openssl alone: its CMS over the bytes
    // its ranges name, against the test's authority.
    bool opensslVerifies(const QString &pdf, int index, QString &error)
    {
        const QList<Signature> sigs = pdfsig(pdf);
        // A missing signature also returns false, so a caller that expects a failed check must
        // first make sure the signature is there, as changedByteFailsEveryCheck() does with the
        // count.
        if (index >= sigs.size()) {
            error = QStringLiteral("no signature %1").arg(index);
            return false;
        }
        QTemporaryDir dump;
        const QString copy = dump.filePath(QStringLiteral("d.pdf"));
        // The copy in a fresh folder gives the dumped files predictable names next to it:
        // d.pdf.sig0, d.pdf.sig1 and so on.
        QFile::copy(pdf, copy);
        // pdfsig dumps into its working folder.
        QProcess dumper;
        dumper.setWorkingDirectory(dump.path());
        dumper.start(QStringLiteral("pdfsig"), {QStringLiteral("-nocert"), QStringLiteral("-dump"), copy});
        // The outcome is not examined here; without a dumped file the openssl call below has no
        // input and returns false.
        dumper.waitForFinished(60000);
        const QByteArray bytes = r20test::readBytes(pdf);
        const qint64 *r = sigs[index].ranges;
        const QString content = dump.filePath(QStringLiteral("content"));
        // The signed bytes are the two ranges joined, without the gap that holds the signature.
        // Ranges 0 to 1200 and 9200 to 15000 give 1200 + 5800 = 7000 bytes.
        r20test::writeBytes(content, bytes.mid(r[0], r[1] - r[0]) + bytes.mid(r[2], r[3] - r[2]));
        // The signature does not contain the document, so the bytes are passed with -content, and
        // -binary keeps openssl from converting line ends, which would change the digest. -purpose
        // any lifts the default demand for an S/MIME signing certificate, while -CAfile still
        // requires a chain to the test's authority.
        return openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", copy + ".sig" + QString::number(index),
                        "-content", content, "-CAfile", path("ca.pem"), "-purpose", "any", "-out", "/dev/null"},
                       &error);
    }

    QStringList leftovers() const
    {
        // Hidden files are included because a temporary file may begin with a dot. The whole
        // folder is searched, so something left by an earlier test would show up here too.
        return QDir(m_dir.path()).entryList({QStringLiteral("*r20-sign*")}, QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        R20_REQUIRE_HOST("pdfsig", "pdfinfo", "pdffonts", "openssl", "certutil", "pk12util");
        QVERIFY(m_dir.isValid());
        QString error;
        // Used for the outsider's certificate as well, so that one is rejected for its issuer and
        // not for what its key may be used for.
        QVERIFY(r20test::writeBytes(path("signer.ext"), "basicConstraints=CA:FALSE\n"
                                                        "keyUsage=critical,digitalSignature,nonRepudiation\n"
                                                        "extendedKeyUsage=emailProtection\n"));
        // openssl ca keeps its records in this file and wants it to exist, even if empty; the
        // serial file beside it holds the next number, in hexadecimal.
        QVERIFY(r20test::writeBytes(path("index.txt"), ""));
        QVERIFY(r20test::writeBytes(path("serial"), "1000\n"));
        // The paths are absolute, so openssl finds its records whatever folder the test runs in.
        // The policy demands a common name and lets the organization be absent.
        QVERIFY(r20test::writeBytes(path("ca.cnf"), QStringLiteral("[ca]\ndefault_ca = d\n[d]\ndatabase = %1\n"
                                                                   "new_certs_dir = %2\nserial = %3\n"
                                                                   "default_md = sha256\npolicy = p\n"
                                                                   "[p]\ncommonName = supplied\n"
                                                                   "organizationName = optional\n")
                                                        .arg(path("index.txt"), m_dir.path(), path("serial"))
                                                        .toUtf8()));
        // A self-signed root that serves as the trust anchor for both r20-sign --ca and openssl
        // -CAfile. Its common name is what twoSignersAtTwoMoments() expects as the issuer.
        QVERIFY2(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out",
                          path("ca.pem"), "-days", "30", "-utf8", "-subj", "/CN=AC de Teste/O=Frigorífico Teste",
                          "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                          "keyUsage=critical,keyCertSign,cRLSign"},
                         &error),
                 qPrintable(error));
        // One reading of the clock for all three signers, so that their validity periods relate to
        // the same moment.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY2(makeSigner("supervisor", "Maria Supervisora", "senha-sup", now.addDays(-1), now.addDays(30), error),
                 qPrintable(error));
        // The space and the ç in this passphrase check that it gets through the environment and
        // the PKCS#12 decryption unchanged.
        QVERIFY2(makeSigner("inspetor", "João Inspetor", "senha insp ç", now.addDays(-1), now.addDays(30), error),
                 qPrintable(error));
        // The validity ended a day ago, so signing with this one must be refused; the "expired
        // certificate" row uses it.
        QVERIFY2(makeSigner("vencido", "Ana Vencida", "x", now.addDays(-30), now.addDays(-1), error), qPrintable(error));
        // Outside the authority: a signer of another one, nobody trusts.
        QVERIFY2(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("outra-ac.key"), "-out",
                          path("outra-ac.pem"), "-days", "30", "-utf8", "-subj", "/CN=Outra AC", "-addext",
                          "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                         &error)
                     && openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("alheio.key"), "-out",
                                 path("alheio.csr"), "-utf8", "-subj", "/CN=Pedro Alheio"},
                                &error)
                     && openssl({"x509", "-req", "-in", path("alheio.csr"), "-CA", path("outra-ac.pem"), "-CAkey",
                                 path("outra-ac.key"), "-CAcreateserial", "-out", path("alheio.pem"), "-days", "30",
                                 "-extfile", path("signer.ext")},
                                &error)
                     && openssl({"pkcs12", "-export", "-inkey", path("alheio.key"), "-in", path("alheio.pem"), "-out",
                                 path("alheio.p12"), "-passout", "pass:x", "-name", "Pedro Alheio"},
                                &error),
                 qPrintable(error));
    }
    void cleanupTestCase() { plant.clear(); }

    // The supervisor signs the report r20-host writes, the inspector the
    // same file later: both signatures valid for pdfsig and for openssl,
    // the second one over the whole file, the first one's bytes untouched,
    // the archival metadata and fonts still what PDF/A-1b asks.
    void twoSignersAtTwoMoments_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("pdfA");
        for (const char *be : {"sqlite", "postgresql"}) {
            // Both forms for both databases, four rows in all; the tag also ends up in the file
            // name through file().
            QTest::newRow(qPrintable(QStringLiteral("%1: PDF/A").arg(QLatin1String(be)))) << QString::fromLatin1(be) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1: plain").arg(QLatin1String(be)))) << QString::fromLatin1(be) << false;
        }
    }
    void twoSignersAtTwoMoments()
    {
        QFETCH(QString, backend);
        QFETCH(bool, pdfA);
        R20_REQUIRE_BACKEND(backend);
        r20test::DemoPlantFixture &p = plant(backend);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        const QString pdf = file("r20.pdf");
        Run r = host(p, kMonth + QStringList{"--pdf", pdf, "--sign", path("supervisor.p12"), "--as", "supervisor"} + (pdfA ? QStringList{"--pdfa"} : QStringList{}),
                     "senha-sup");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // A clean exit is not enough: a warning on the error output fails the test as well.
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // Kept to show later that the second signature leaves these bytes as they were.
        const QByteArray bySupervisor = r20test::readBytes(pdf);
        QList<Signature> sigs = pdfsig(pdf);
        QCOMPARE(sigs.size(), 1);
        QVERIFY(sigs[0].valid && sigs[0].total);

        r = sign({"--cert", path("inspetor.p12"), "--as", "inspetor", pdf}, "senha insp ç");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY(leftovers().isEmpty());
        const QByteArray both = r20test::readBytes(pdf);
        // A PDF can be extended by appending an update after its end. The first signature stays
        // valid only if the old file is an exact prefix of the new one, as its ranges are fixed
        // offsets into it.
        QVERIFY2(both.startsWith(bySupervisor), "the second signature rewrote the first one's bytes");
        QString text;
        sigs = pdfsig(pdf, &text);
        QCOMPARE(sigs.size(), 2);
        // After the second signature the first no longer reaches the end of the file, so its total
        // must be false although it is still valid; the second covers everything, the first
        // signature included.
        QVERIFY2(sigs[0].valid && !sigs[0].total && sigs[1].valid && sigs[1].total, qPrintable(text));
        // The last range must end at the last byte of the file, or something would lie outside the
        // signature.
        QCOMPARE(sigs[1].ranges[3], qint64(both.size()));
        for (int i = 0; i < 2; ++i) {
            QString error;
            QVERIFY2(opensslVerifies(pdf, i, error), qPrintable(QStringLiteral("signature %1: %2").arg(i).arg(error)));
        }

        r = verify(pdf);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // The role names, the signers, the reason and the issuer as r20-sign prints them; fromUtf8
        // is needed for the accented letters.
        for (const char *expected :
             {"Assinatura 1: Supervisor da Rastreabilidade", "Assinante: Maria Supervisora",
              "Assinatura 2: Inspetor da Rastreabilidade", "Assinante: João Inspetor", "Motivo: Aprovação do R20",
              "Emissor do certificado: AC de Teste"})
            QVERIFY2(r.out.contains(QString::fromUtf8(expected)), qPrintable(expected + QStringLiteral("\n") + r.out));
        // The company's city, as the plant has it, is where both signed.
        QCOMPARE(r.out.count(QRegularExpression(QStringLiteral("local: \\S"))), 2);
        QCOMPARE(r.out.count(QStringLiteral("Assinatura: íntegra")), 2);
        // Counted twice, so the inspector's own update must not be reported as a change made after
        // the supervisor signed, even though pdfsig no longer calls that signature total.
        QCOMPARE(r.out.count(QStringLiteral("Documento: sem alterações depois desta assinatura")), 2);
        QCOMPARE(r.out.count(QStringLiteral("Certificado: confiável")), 2);

        const Run fonts = run(QStringLiteral("pdffonts"), {pdf});
        // pdffonts prints a heading and a row of dashes first, which mid(2) skips.
        for (const QString &line : fonts.out.split(QLatin1Char('\n')).mid(2))
            if (!line.trimmed().isEmpty()) {
                QVERIFY2(line.contains(QLatin1String(" yes ")), qPrintable("not embedded: " + line));
                // PDF/A-1 rests on PDF 1.4, which has no embedded OpenType font programs; pdffonts
                // marks those with "(OT)". Plain output may contain them.
                if (pdfA)
                    QVERIFY2(!line.contains(QLatin1String("(OT)")), qPrintable("OpenType in PDF/A-1: " + line));
            }
        if (pdfA) {
            // Read after both signatures, so it also shows that the inspector's update kept the
            // PDF/A identification in the metadata.
            const Run meta = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
            QVERIFY2(meta.out.contains(QLatin1String("<pdfaid:part>1</pdfaid:part>")), qPrintable(meta.out));
        }
    }

    // One changed byte anywhere in what was signed: every check fails.
    void changedByteFailsEveryCheck()
    {
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        QVERIFY2(p.ok(), qPrintable(p.error()));
        const QString pdf = path("tampered.pdf");
        Run r = host(p, kMonth + QStringList{"--pdf", pdf, "--sign", path("supervisor.p12"), "--as", "supervisor"},
                     "senha-sup");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = sign({"--cert", path("inspetor.p12"), "--as", "inspetor", pdf}, "senha insp ç");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QByteArray bytes = r20test::readBytes(pdf);
        // A byte of a page's compressed content, inside both signatures'
        // first range.
        const qsizetype at = bytes.indexOf("stream\n", bytes.size() / 4) + 40;
        // If no stream is found, indexOf gives -1 and `at` becomes 39, which the lower bound
        // rejects. The upper bound keeps the change before the first signature's gap, in bytes
        // that both signatures cover.
        QVERIFY(at > 40 && at < pdfsig(pdf)[0].ranges[1]);
        // Flipping one bit makes the byte differ whatever its value was, which writing a fixed
        // value could not promise.
        bytes[at] = char(bytes[at] ^ 0x01);
        QVERIFY(r20test::writeBytes(pdf, bytes));

        QString text;
        const QList<Signature> sigs = pdfsig(pdf, &text);
        // Both signatures must still be found, as the checks below would also come out false for
        // missing ones.
        QCOMPARE(sigs.size(), 2);
        QVERIFY2(!sigs[0].valid && !sigs[1].valid, qPrintable(text));
        for (int i = 0; i < 2; ++i) {
            QString error;
            QVERIFY2(!opensslVerifies(pdf, i, error), "openssl accepted a changed document");
        }
        r = verify(pdf);
        // Exit 1 stands for a signature that does not match the document; doubts about the
        // certificate alone leave the exit code at 0, as certificateTrust() shows.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out.count(QStringLiteral("Assinatura: NÃO confere com o documento")), 2);
        // And nobody signs it any more.
        r = sign({"--cert", path("inspetor.p12"), "--as", "inspetor", pdf}, "senha insp ç");
        QCOMPARE(r.exitCode, 1);
    }

    // Each certificate's standing, listed as such; the signatures stay
    // intact (exit 0) whatever the trust.
    void certificateTrust_data()
    {
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("withCa");
        QTest::addColumn<QString>("expected");
        QTest::newRow("from the given authority") << "supervisor"
                                                  << "senha-sup" << true << "confiável";
        QTest::newRow("authority not given") << "supervisor"
                                             << "senha-sup" << false << "emissor desconhecido";
        // The authority is given here but did not issue this certificate, so the verdict is the
        // same as with no authority at all.
        QTest::newRow("another authority's signer") << "alheio"
                                                    << "x" << true << "emissor desconhecido";
    }
    void certificateTrust()
    {
        QFETCH(QString, signer);
        QFETCH(QString, passphrase);
        QFETCH(bool, withCa);
        QFETCH(QString, expected);
        const QString pdf = file("r20.pdf");
        // Signing changes the file in place, so the shared report is copied first and stays
        // unsigned for the other tests.
        QVERIFY(QFile::copy(unsignedReport(), pdf));
        // The place is given explicitly here and must come back from verify() as "local: Chapecó".
        Run r = sign({"--cert", path(signer + ".p12"), "--as", "supervisor", "--location", "Chapecó", pdf}, passphrase);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = verify(pdf, withCa);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("Certificado: " + expected), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("local: Chapecó")), qPrintable(r.out));
    }

    // A certificate that expires after it signed: the signature is intact
    // and the certificate said to be expired.
    void certificateExpiredAfterSigning()
    {
        QString error;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Valid from yesterday until three seconds after now, so the signature has to be made
        // within that time: r20-sign refuses a certificate that has already expired.
        QVERIFY2(makeSigner("breve", "Rui Breve", "x", now.addDays(-1), now.addSecs(3), error), qPrintable(error));
        const QString pdf = path("breve.pdf");
        QVERIFY(QFile::copy(unsignedReport(), pdf));
        Run r = sign({"--cert", path("breve.p12"), "--as", "inspetor", pdf}, "x");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Waits until more than four seconds after now, a full second past the end of validity,
        // because certificate times carry whole seconds.
        while (QDateTime::currentDateTimeUtc() <= now.addSecs(4))
            QTest::qWait(200);
        r = verify(pdf);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Certificado: expirado")), qPrintable(r.out));
    }

    // What is refused writes nothing: the file keeps its bytes, no
    // temporary file is left beside it, and the message says why.
    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("message");
        // The certificate names are bare here, as the folder is not known to the table; the test
        // body turns them into full paths.
        QTest::newRow("wrong passphrase") << "unsigned" << QStringList{"--cert", "supervisor.p12", "--as", "supervisor"}
                                          << "errada"
                                          << "Senha incorreta para o certificado";
        QTest::newRow("empty passphrase") << "unsigned" << QStringList{"--cert", "supervisor.p12", "--as", "supervisor"}
                                          << ""
                                          << "Senha incorreta para o certificado";
        // The authority's certificate is a real one, but in PEM form, so the refusal must come
        // from the file format and not from a wrong passphrase.
        QTest::newRow("not a PKCS#12 file") << "unsigned" << QStringList{"--cert", "ca.pem", "--as", "supervisor"}
                                            << "x"
                                            << "não é um certificado PKCS#12";
        // No setup step creates this file.
        QTest::newRow("missing certificate") << "unsigned" << QStringList{"--cert", "nada.p12", "--as", "supervisor"}
                                             << "x"
                                             << "não existe";
        QTest::newRow("expired certificate") << "unsigned" << QStringList{"--cert", "vencido.p12", "--as", "inspetor"}
                                             << "x"
                                             << "venceu em";
        QTest::newRow("not an R20 document") << "foreign" << QStringList{"--cert", "supervisor.p12", "--as", "supervisor"}
                                             << "senha-sup"
                                             << "não é um documento R20";
        QTest::newRow("no signature lines") << "nolines" << QStringList{"--cert", "supervisor.p12", "--as", "supervisor"}
                                            << "senha-sup"
                                            << "não tem a linha \"Supervisor da Rastreabilidade\"";
        // The supervisor's role is taken, and here the inspector's certificate asks for it: what
        // counts is the role already signed, not who signs.
        QTest::newRow("role signed already") << "signed" << QStringList{"--cert", "inspetor.p12", "--as", "supervisor"}
                                             << "senha insp ç"
                                             << "já foi assinado como Supervisor da Rastreabilidade";
        // The signed bytes are intact, but the file goes on after them, so the last signature no
        // longer covers all of it.
        QTest::newRow("changed after signing") << "appended" << QStringList{"--cert", "inspetor.p12", "--as", "inspetor"}
                                               << "senha insp ç"
                                               << "foi alterado depois da assinatura";
    }
    void refusalsWriteNothing()
    {
        QFETCH(QString, document);
        QFETCH(QStringList, args);
        QFETCH(QString, passphrase);
        QFETCH(QString, message);
        const QString pdf = file("doc.pdf");
        // This PDF carries the very text of the signature line, so the refusal has to rest on more
        // than finding that text on a page. The painter is destroyed before the writer at the end
        // of the block, which completes the file before its bytes are read.
        if (document == QLatin1String("foreign")) {
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            painter.drawText(100, 100, QStringLiteral("Supervisor da Rastreabilidade"));
        } else if (document == QLatin1String("nolines")) {
            r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
            const Run r = host(p, kMonth + QStringList{"--pdf", pdf, "--no-signatures"}, QString());
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        } else {
            // The other three kinds start from the shared report; "signed" and "appended" both get
            // the supervisor's signature first.
            QVERIFY(QFile::copy(unsignedReport(), pdf));
            if (document != QLatin1String("unsigned")) {
                const Run r = sign({"--cert", path("supervisor.p12"), "--as", "supervisor", pdf}, "senha-sup");
                QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            }
            if (document == QLatin1String("appended")) {
                QFile f(pdf);
                QVERIFY(f.open(QIODevice::Append));
                // The added text is a PDF comment, so the document stays readable. QFile flushes
                // it when it goes out of scope, before the bytes are read for comparison.
                f.write("\n% an update nobody signed\n");
            }
        }
        // Taken once the document is fully prepared, so any later difference comes from the
        // refused signing.
        const QByteArray before = r20test::readBytes(pdf);
        // args is the row's local copy. Role names and options have no such ending and pass
        // through unchanged.
        for (QString &a : args)
            if (a.endsWith(QLatin1String(".p12")) || a.endsWith(QLatin1String(".pem")))
                a = path(a);
        const Run r = sign(args << pdf, passphrase);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r20test::readBytes(pdf) == before);
        QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(' ')));
    }

    // r20-host: a refused signature leaves the previous file at --pdf as it
    // was, and the options that cannot go together are usage errors.
    void hostSigningRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // The options are in order here and the signing itself fails, hence exit 1; the rows below
        // are wrong combinations or values and must end with exit 2.
        QTest::newRow("wrong passphrase") << QStringList{"--sign", "supervisor.p12", "--as", "supervisor"} << 1
                                          << "Senha incorreta para o certificado";
        QTest::newRow("--sign without --as") << QStringList{"--sign", "supervisor.p12"} << 2 << "--sign and --as";
        QTest::newRow("unknown role") << QStringList{"--sign", "supervisor.p12", "--as", "gerente"} << 2
                                      << "supervisor or inspetor";
        QTest::newRow("no signature lines") << QStringList{"--sign", "supervisor.p12", "--as", "supervisor",
                                                           "--no-signatures"}
                                            << 2 << "not --no-signatures";
    }
    void hostSigningRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        const QString pdf = file("previous.pdf");
        // Stands for a report from an earlier run at the same --pdf path, which a failed run must
        // not replace.
        QVERIFY(QFile::copy(unsignedReport(), pdf));
        const QByteArray before = r20test::readBytes(pdf);
        for (QString &a : args)
            if (a.endsWith(QLatin1String(".p12")))
                a = path(a);
        // Every row gets the wrong passphrase, so the usage rows also show that bad options are
        // reported ahead of any trouble with the certificate.
        const Run r = host(p, kMonth + QStringList{"--pdf", pdf} + args, "errada");
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r20test::readBytes(pdf) == before);
        QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(' ')));
    }

    // A token's certificate through an NSS database (a soft token here,
    // as p11-kit would list a card's): named by its nickname, the PIN
    // from the environment.
    void signsWithAnNssDatabase()
    {
        const QString db = path("nssdb");
        // certutil creates the database files but expects the folder to be there. The "sql:"
        // prefix selects the SQLite form of the database.
        QVERIFY(QDir().mkpath(db));
        Run r = run(QStringLiteral("certutil"), {"-N", "-d", "sql:" + db, "--empty-password"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // -W gives the passphrase of the PKCS#12 file, not of the database, which has none. The
        // entry takes its nickname from the bundle's friendly name, which makeSigner() sets to the
        // common name; this is why "nss:João Inspetor" finds it.
        r = run(QStringLiteral("pk12util"), {"-i", path("inspetor.p12"), "-d", "sql:" + db, "-W", "senha insp ç"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString pdf = path("token.pdf");
        QVERIFY(QFile::copy(unsignedReport(), pdf));
        r = sign({"--cert", QStringLiteral("nss:João Inspetor"), "--nss-dir", db, "--as", "inspetor", pdf}, "");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = verify(pdf);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Assinante: João Inspetor")), qPrintable(r.out));
        // The supervisor's role is still free in this file, so the refusal can be put down to the
        // unknown nickname.
        r = sign({"--cert", QStringLiteral("nss:Ninguém"), "--nss-dir", db, "--as", "supervisor", pdf}, "");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("não foi encontrado")), qPrintable(r.err));
    }

private:
    // One unsigned report of the SQLite plant, made once.
    QString unsignedReport()
    {
        // Shared by several tests, which copy it before they sign; signing it in place would
        // change the starting point of the others.
        const QString pdf = path("unsigned-report.pdf");
        if (!QFileInfo::exists(pdf)) {
            r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
            const Run r = host(p, kMonth + QStringList{"--pdf", pdf}, QString());
            // The path is returned even so. The caller's QFile::copy then fails on the missing
            // file, and this warning tells why.
            if (r.exitCode != 0)
                qWarning("%s", qPrintable(r.err));
        }
        return pdf;
    }
};

// Unlike a guiless main, this creates a GUI application, which QPainter needs to draw text into
// the foreign PDF.
QTEST_MAIN(TstR20Sign)
#include "tst_r20sign.moc"
