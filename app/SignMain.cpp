// r20-sign: signs an R20 document as the supervisor or the inspector, or
// checks the signatures a document holds.
#include "common/SecretPrompt.h"
#include "signing/PdfSignature.h"
#include "signing/SigningEnvironment.h"
#include "signing/SigningError.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace {

// These are the exit statuses the help text promises. None is negative, because readArguments
// returns -1 to say that the run goes on.
enum ExitCode {
    Success = 0,
    Failure = 1,
    Usage = 2
};

const char kHelp[] =
    "Usage:\n"
    "  r20-sign --cert CERT.p12 --as supervisor|inspetor [--location CITY] FILE.pdf\n"
    "  r20-sign --cert nss:NICKNAME [--nss-dir DIR] --as supervisor|inspetor\n"
    "           [--location CITY] FILE.pdf\n"
    "  r20-sign --verify [--ca CA.pem] FILE.pdf\n"
    "  r20-sign --help | --version\n"
    "\n"
    "Signs the R20 document FILE.pdf in place (the file is replaced whole or not\n"
    "at all) with a signature in an incremental update and a visible box over\n"
    "the role's signature line on the last page, or lists its signatures.\n"
    "\n"
    "  --cert CERT.p12     the signer's PKCS#12 file; its passphrase comes from\n"
    "                      R20_SIGN_PASSWORD or a terminal prompt\n"
    "  --cert nss:NICKNAME a certificate of an NSS database, such as a token's\n"
    "                      reached through p11-kit (\"Token:Label\"); the token's\n"
    "                      PIN comes from R20_SIGN_PASSWORD or a terminal prompt\n"
    "  --nss-dir DIR       the NSS database of nss: certificates (default:\n"
    "                      R20_NSS_DIR, else ~/.pki/nssdb)\n"
    "  --as ROLE           supervisor or inspetor: the signature line signed\n"
    "  --location CITY     the signature's location (default: the location of\n"
    "                      the document's first signature)\n"
    "  --verify            checks every signature: signer, role, time, whether\n"
    "                      it is intact, whether the document changed after it,\n"
    "                      and whether the signer's certificate is trusted\n"
    "  --ca CA.pem         trust anchors for --verify (default: the system's\n"
    "                      root certificates)\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 signed, or every signature intact and the document\n"
    "unchanged after each; 1 a refusal or a failed check; 2 a usage error.\n";

// What the command line gave. An empty string means "not given": readArguments refuses empty
// option values, and refusal() tests for emptiness to find what is missing or out of place.
struct Options
{
    QString cert;
    QString nssDir;
    QString role;
    QString location;
    QString ca;
    QString file;
    bool verify = false;
};

// Writes UTF-8 whatever the locale, and adds the line end. The temporary byte array lives until
// the fputs statement ends, so its pointer holds for the call.
void say(const QString &text, FILE *to = stdout)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}

// Returns Usage, so that a caller can report the error and leave in one statement.
int usageError(const QString &message)
{
    say(QStringLiteral("r20-sign: ") + message, stderr);
    say(QStringLiteral("Try 'r20-sign --help'."), stderr);
    return Usage;
}

// The folder used when --nss-dir is not given. An R20_NSS_DIR that is set but empty counts as
// unset.
QString defaultNssFolder()
{
    const QByteArray env = qgetenv("R20_NSS_DIR");
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/.pki/nssdb") : QString::fromLocal8Bit(env);
}

QString yesNo(bool yes, const char *yesText, const char *noText)
{
    return QString::fromUtf8(yes ? yesText : noText);
}

// Prints a block for each signature and returns Success only when all of them pass. A failed
// signature does not end the list: the later ones are still shown.
int verify(const Options &options)
{
    using namespace r20::signing;
    // The order matters: the database is opened first, then the --ca anchors are added, and only
    // then does checkPdf look at the signatures and their certificates.
    SigningEnvironment::openThrowaway();
    if (!options.ca.isEmpty())
        SigningEnvironment::addTrustAnchors(options.ca);
    const std::vector<SignatureCheck> checks = checkPdf(options.file, true);
    // A document without signatures is a Failure, so a script cannot take "nothing to check" for
    // "everything checked".
    if (checks.empty()) {
        say(QStringLiteral("%1: o documento não tem assinaturas.").arg(options.file));
        return Failure;
    }
    bool allGood = true;
    say(QStringLiteral("%1: %2 assinatura(s)").arg(options.file).arg(checks.size()));
    int n = 0;
    for (const SignatureCheck &c : checks) {
        // Trust in the certificate is printed below but does not count here: an intact signature
        // on an unchanged document gives exit status 0 even when its certificate is not trusted.
        allGood = allGood && c.intact && c.unchangedSince;
        // A signature without a known role is named by its field instead.
        say(QStringLiteral("Assinatura %1: %2").arg(++n).arg(c.role ? roleCaption(*c.role) : c.field));
        // Both values go into one arg call, which replaces them in a single pass: a "%2" inside a
        // signer's name stays plain text.
        say(QStringLiteral("  Assinante: %1 (%2)").arg(c.signerName, c.signerSubject));
        say(QStringLiteral("  Emissor do certificado: %1").arg(c.issuerName));
        say(QStringLiteral("  Data e hora: %1 UTC").arg(c.signingTime.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
        say(QStringLiteral("  Motivo: %1; local: %2").arg(c.reason, c.location));
        say(QStringLiteral("  Assinatura: ") + yesNo(c.intact, "íntegra", "NÃO confere com o documento"));
        say(QStringLiteral("  Documento: ") + yesNo(c.unchangedSince, "sem alterações depois desta assinatura", "ALTERADO depois desta assinatura"));
        say(QStringLiteral("  Certificado: ") + trustText(c.trust) + (c.trustDetail.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(c.trustDetail)));
    }
    return allGood ? Success : Failure;
}

// Signs options.file in place. It relies on refusal() having accepted the options: the role word
// is known and --cert is not empty.
int sign(const Options &options)
{
    using namespace r20::signing;
    const std::optional<Role> role = roleFromWord(options.role);
    SignerCertificate certificate;
    if (options.cert.startsWith(QLatin1String("nss:"))) {
        // Only the leading "nss:" is cut, so "nss:Token:Label" gives the nickname "Token:Label".
        // pkcs12Path stays empty in this branch, and the code below tests that to tell the two
        // kinds of certificate apart.
        certificate.nssNickname = options.cert.mid(4);
        certificate.nssFolder = options.nssDir.isEmpty() ? defaultNssFolder() : options.nssDir;
    } else {
        certificate.pkcs12Path = options.cert;
    }
    QString location = options.location;
    if (location.isEmpty()) {
        // The first signer's location is the company's city the report gave.
        if (certificate.pkcs12Path.isEmpty())
            SigningEnvironment::openDatabase(certificate.nssFolder);
        // Takes the first location that is not empty, in the order checkPdf lists the signatures.
        // With none, signPdf gets an empty location. This runs before the prompt, so an error
        // raised here comes before the user is asked for a secret.
        for (const SignatureCheck &c : checkPdf(options.file, false))
            if (!c.location.isEmpty()) {
                location = c.location;
                break;
            }
    }
    std::string secret = r20::readSecret("R20_SIGN_PASSWORD", certificate.pkcs12Path.isEmpty()
                                                                  ? "PIN do token: "
                                                                  : "Senha do certificado: ");
    certificate.secret = QByteArray::fromStdString(secret);
    // fromStdString made its own copy, so this one can go before the signing starts.
    // explicit_bzero is used because a compiler may drop a plain memset on memory that is not read
    // again.
    explicit_bzero(secret.data(), secret.size());
    // Dereferencing the role is sound only because refusal() has already turned away words that
    // roleFromWord does not know.
    signPdf(options.file, certificate, *role, location);
    certificate.secret.fill('\0');
    say(QStringLiteral("R20: %1 assinado como %2").arg(options.file, roleCaption(*role)));
    return Success;
}

// Reads the arguments into `options`: -1 to go on, else the exit code of
// --help, --version or a usage error (said on stderr).
int readArguments(const QStringList &args, Options &options)
{
    bool optionsEnd = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Only a leading "--" marks an option, so "-x.pdf" is taken as a file name. After a bare
        // "--" even "--x.pdf" is one.
        if (optionsEnd || !arg.startsWith(QLatin1String("--"))) {
            if (!options.file.isEmpty())
                return usageError(QStringLiteral("only one FILE.pdf"));
            options.file = arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        // Takes the next argument as the option's value and moves i past it. It fails when that
        // argument is missing or empty, or when the option already has a value; this is how a
        // repeated option is caught. The argument list is not changed, so `arg` still names the
        // option for the message below.
        const auto value = [&](QString &into) {
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
                return false;
            if (!into.isEmpty())
                return false;
            into = args.at(++i);
            return true;
        };
        // Acts as soon as it is reached: arguments after it are not looked at, while an error
        // before it has already ended the run.
        if (arg == QLatin1String("--help")) {
            std::fputs(kHelp, stdout);
            return Success;
        }
        if (arg == QLatin1String("--version")) {
            std::printf("r20-sign %s\n", R20_VERSION);
            return Success;
        }
        bool ok = true;
        // exchange returns the former value, so a second --verify makes ok false.
        if (arg == QLatin1String("--verify"))
            ok = !std::exchange(options.verify, true);
        else if (arg == QLatin1String("--cert"))
            ok = value(options.cert);
        else if (arg == QLatin1String("--nss-dir"))
            ok = value(options.nssDir);
        else if (arg == QLatin1String("--as"))
            ok = value(options.role);
        else if (arg == QLatin1String("--location"))
            ok = value(options.location);
        else if (arg == QLatin1String("--ca"))
            ok = value(options.ca);
        else
            return usageError(QStringLiteral("unknown option %1").arg(arg));
        if (!ok)
            return usageError(QStringLiteral("%1 needs one value, given once").arg(arg));
    }
    return -1;
}

// Options that do not go together, or a missing one: the message, or empty.
QString refusal(const Options &options)
{
    if (options.file.isEmpty())
        return QStringLiteral("FILE.pdf is missing");
    // Verification is settled here in full; the checks below are for signing only.
    if (options.verify) {
        if (!options.cert.isEmpty() || !options.role.isEmpty() || !options.location.isEmpty() || !options.nssDir.isEmpty())
            return QStringLiteral("--verify takes only --ca");
        return QString();
    }
    if (options.cert.isEmpty() || options.role.isEmpty())
        return QStringLiteral("signing needs --cert and --as");
    if (!r20::signing::roleFromWord(options.role))
        return QStringLiteral("--as is supervisor or inspetor, not %1").arg(options.role);
    if (!options.ca.isEmpty())
        return QStringLiteral("--ca goes with --verify");
    // Without this check the folder would be ignored without a word, since sign() reads it only
    // for an nss: certificate.
    if (!options.nssDir.isEmpty() && !options.cert.startsWith(QLatin1String("nss:")))
        return QStringLiteral("--nss-dir goes with --cert nss:NICKNAME");
    return QString();
}

} // namespace

// Arguments are read, then checked as a whole, and only then is the document touched. Usage
// errors, --help and --version return normally; a run that verified or signed ends in _exit.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    // mid(1) drops the program's name, so readArguments sees the user's arguments only.
    if (const int code = readArguments(QCoreApplication::arguments().mid(1), options); code >= 0)
        return code;
    if (const QString message = refusal(options); !message.isEmpty())
        return usageError(message);
    // Failure stands unless verify or sign returns a code: a SigningError is printed and leaves it
    // as it is.
    int code = Failure;
    try {
        code = options.verify ? verify(options) : sign(options);
    } catch (const r20::signing::SigningError &e) {
        say(QStringLiteral("r20-sign: ") + e.message(), stderr);
    }
    // Poppler's signing keeps a reference into NSS to the end, so the NSS
    // shutdown it registers at exit fails and prints a line of its own on
    // every signature. Nothing is left to write (the throwaway database goes
    // with its folder, a token's database is open read-only): the program
    // ends here, without the exit handlers.
    r20::signing::SigningEnvironment::removeThrowawayFolder();
    // _exit does not flush the stdio buffers, so without these calls output sent to a pipe or a
    // file could be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}
