/*
 * Runs r20-sign as a child process to sign or check a PDF. Both calls build an argument list and
 * an environment and hand them to runProgram, which finds the program, waits for it and returns
 * its exit code and output. A failed signing throws, while a failed check comes back as a result;
 * either throws when the program is not found or does not finish in time.
 */
#include "SignProgram.h"

#include "SigningError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <dlfcn.h>

namespace r20::signing {

namespace {

// A signature with a token may wait for its PIN pad; a check reads the
// whole document.
constexpr int kSignTimeoutMs = 5 * 60 * 1000;

// Asks the loader which file holds signProgram itself, which gives the folder of this library
// wherever it is installed.
QString libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&signProgram), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

struct Finished
{
    int exitCode = -1;
    QString out;
    QString err;
};

Finished runProgram(const QStringList &args, const QProcessEnvironment &env)
{
    const QString program = signProgram();
    if (program.isEmpty())
        throw SigningError(QStringLiteral("O programa r20-sign não foi encontrado: instale o pacote r20-tools "
                                          "para assinar documentos."));
    QProcess process;
    process.setProcessEnvironment(env);
    // Any prompt goes to the terminal itself (/dev/tty), not through here.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    Finished f;
    if (!process.waitForFinished(kSignTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw SigningError(QStringLiteral("O programa r20-sign não terminou em %1 minutos.").arg(kSignTimeoutMs / 60000));
    }
    // A crash gives -1, so it cannot pass for the 0 that means success.
    f.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    f.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    f.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return f;
}

QString withoutPrefix(QString message)
{
    message.replace(QStringLiteral("r20-sign: "), QString());
    return message;
}

} // namespace

QString signProgram()
{
    QStringList candidates;
    if (const QString here = libraryFolder(); !here.isEmpty()) {
        candidates << here + QStringLiteral("/r20-sign");
        candidates << QDir::cleanPath(here + QStringLiteral("/" R20_LIB_TO_BIN "/r20-sign"));
    }
    candidates << QStringLiteral(R20_INSTALL_BINDIR "/r20-sign");
    // The first candidate that is an executable file wins, so a copy beside the library goes
    // before the installed one.
    for (const QString &path : candidates) {
        const QFileInfo f(path);
        if (f.isFile() && f.isExecutable())
            return f.absoluteFilePath();
    }
    return {};
}

void signWithProgram(const QString &pdfPath, const ProgramSignature &signature, const QByteArray &secret)
{
    QStringList args{QStringLiteral("--cert"), signature.certificate, QStringLiteral("--as"), signature.role};
    if (!signature.location.isEmpty())
        args << QStringLiteral("--location") << signature.location;
    if (!signature.nssFolder.isEmpty())
        args << QStringLiteral("--nss-dir") << signature.nssFolder;
    // Ends the options, so that a path starting with a dash is taken as a file name.
    args << QStringLiteral("--") << pdfPath;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!secret.isEmpty())
        env.insert(QStringLiteral("R20_SIGN_PASSWORD"), QString::fromUtf8(secret));
    const Finished f = runProgram(args, env);
    if (f.exitCode != 0)
        throw SigningError(f.err.isEmpty() ? QStringLiteral("O programa r20-sign falhou (código %1).").arg(f.exitCode)
                                           : withoutPrefix(f.err));
}

ProgramCheck checkWithProgram(const QString &pdfPath)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Checking needs no key, so the password is kept from the child.
    env.remove(QStringLiteral("R20_SIGN_PASSWORD"));
    const Finished f = runProgram({QStringLiteral("--verify"), QStringLiteral("--"), pdfPath}, env);
    ProgramCheck check;
    // Any exit code but 0 gives false, including one caused by an error; the report then holds the
    // error text if nothing was printed to standard output.
    check.allIntact = f.exitCode == 0;
    check.report = f.out.isEmpty() ? withoutPrefix(f.err) : f.out;
    return check;
}

} // namespace r20::signing
