/*
 * Keeps one process-wide state that says which NSS database is open, and refuses to switch to
 * another once one is. Signing either imports a PKCS#12 file into a database in a temporary folder
 * or opens an existing database by path; both ways first make that folder, which also holds the
 * fontconfig file. Importing opens the temporary database itself, then hands back a nickname that
 * can later be given to the removal call. Checking a signer's chain needs no open database: it
 * uses OpenSSL with the system's anchors or the PEM file recorded in the same state.
 */
#include "SigningEnvironment.h"

#include "SigningError.h"
#include "common/TempFileCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// NSS names a member "slots", which Qt defines away as a keyword.
#pragma push_macro("slots")
#undef slots
#include <cert.h>
#include <certdb.h>
#include <nss.h>
#include <p12.h>
#include <p12plcy.h>
#include <pk11pub.h>
#include <prerror.h>
#include <secerr.h>
#include <ssl.h>
#pragma pop_macro("slots")

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace r20::signing {

namespace {

// A PKCS#12 file larger than this is not a certificate file.
constexpr qint64 kMaxCertificateFile = 1 << 20;

// The mode starts as Closed and moves once, to Throwaway or to Named; no code here sets it back,
// which is why a request for the other database throws.
enum class Mode {
    Closed,
    Throwaway,
    Named
};

struct State
{
    Mode mode = Mode::Closed;
    // Holds a plain path in Throwaway mode but an "sql:"-prefixed one in Named mode, where
    // openDatabase compares it with the prefixed request.
    QString folder;
    std::unique_ptr<QTemporaryDir> throwaway;
    std::vector<std::unique_ptr<TempFileGuard>> guards;
    // Counts the nicknames made up by renameUnnamed, so that each one in this process is
    // different.
    int imported = 0;
    QString anchors; // a PEM file of trust anchors; empty: the system's
};

State &state()
{
    // Built on the first call. makeFolder calls this before it registers removeThrowaway with
    // atexit, so at exit the handler runs while the object still exists.
    static State s;
    return s;
}

QString nssReason()
{
    // NSS reports through NSPR's per-thread error code, so this has to be called before another
    // NSS or NSPR call can replace it.
    const PRErrorCode code = PR_GetError();
    const char *text = PR_ErrorToString(code, PR_LANGUAGE_I_DEFAULT);
    return QStringLiteral("%1 (NSS %2)").arg(QString::fromUtf8(text ? text : "?")).arg(code);
}

// NSS must be shut down before its files go: Poppler shuts it down at exit
// (registered after ours, so it runs first), then the folder is removed.
void removeThrowaway()
{
    State &s = state();
    s.guards.clear();
    s.throwaway.reset();
}

SECItem *renameUnnamed(SECItem *, PRBool *cancel, void *)
{
    *cancel = PR_FALSE;
    // With the counter at 0 the first name is "r20-signer-1": 12 characters, 13 bytes with the
    // closing zero that is allocated and copied along. The item comes from the heap, not an arena,
    // and passes to NSS.
    const QByteArray name = QByteArrayLiteral("r20-signer-") + QByteArray::number(++state().imported);
    SECItem *item = SECITEM_AllocItem(nullptr, nullptr, name.size() + 1);
    if (item)
        memcpy(item->data, name.constData(), name.size() + 1);
    return item;
}

// PKCS#12 passwords are BMPString: UCS-2 big-endian with a closing zero.
QByteArray pkcs12Password(const QByteArray &utf8)
{
    QByteArray out;
    // Each UTF-16 unit gives its high byte, then its low byte: "é" (U+00E9) becomes 00 E9, and
    // "ab" becomes 00 61 00 62 00 00. An empty passphrase still yields the two closing zeros.
    for (const QChar c : QString::fromUtf8(utf8)) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xff));
    }
    out.append(2, '\0');
    return out;
}

// This and the next two deleters let unique_ptr release NSS objects on every path, which matters
// because importPkcs12 leaves by exception at many points. unique_ptr does not call them for null.
struct DecoderFinish
{
    void operator()(SEC_PKCS12DecoderContext *d) const { SEC_PKCS12DecoderFinish(d); }
};
struct CertListFree
{
    void operator()(CERTCertList *l) const { CERT_DestroyCertList(l); }
};
struct SlotFree
{
    void operator()(PK11SlotInfo *s) const { PK11_FreeSlot(s); }
};

} // namespace

namespace {

// Poppler draws a signature's text with the font fontconfig gives for
// "Helvetica" and embeds that font's file. On Debian that is often an
// OpenType (CFF) file, which a PDF/A-1 document may not hold: the
// document's own family, TrueType, comes first for that name.
const char kFontConfig[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <test name="family"><string>Helvetica</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>Liberation Sans</string></edit>
  </match>
</fontconfig>
)";

// The process's signing folder: the throwaway database's files and the font
// configuration, listed for removal before they exist, so that a signal
// while they are made still removes them and then the folder.
void makeFolder()
{
    State &s = state();
    // A folder left by an opening that failed is used again, so a retry does not make a second
    // one.
    if (s.throwaway)
        return;
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/r20-sign-XXXXXX"));
    if (!dir->isValid())
        throw SigningError(QStringLiteral("Não foi possível criar a pasta temporária das assinaturas: %1")
                               .arg(dir->errorString()));
    for (const char *name : {"cert9.db", "key4.db", "pkcs11.txt", "fonts.conf"})
        s.guards.push_back(
            std::make_unique<TempFileGuard>(QFile::encodeName(dir->filePath(QLatin1String(name))).constData()));
    s.guards.push_back(
        std::make_unique<TempFileGuard>(QFile::encodeName(dir->path()).constData(), TempFileCleanup::Folder));
    s.throwaway = std::move(dir);
    std::atexit(removeThrowaway);
    QFile fonts(s.throwaway->filePath(QStringLiteral("fonts.conf")));
    // The size is one less than the array's because the literal's closing zero is not written. The
    // flush pushes Qt's buffer to the file before the variable names it. A failure here is not an
    // error: the variable is left as it was and signing goes on with the usual font choice.
    if (fonts.open(QIODevice::WriteOnly) && fonts.write(kFontConfig) == qint64(sizeof kFontConfig - 1) && fonts.flush())
        qputenv("FONTCONFIG_FILE", QFile::encodeName(fonts.fileName()));
}

} // namespace

void SigningEnvironment::openThrowaway()
{
    State &s = state();
    if (s.mode == Mode::Throwaway)
        return;
    // NSS_IsInitialized also catches an NSS opened by other code in the process, which the mode
    // alone would not show.
    if (s.mode == Mode::Named || NSS_IsInitialized())
        throw SigningError(QStringLiteral("O NSS já foi aberto com a base %1 neste processo: reinicie o programa "
                                          "para assinar com um arquivo de certificado.")
                               .arg(s.folder));
    makeFolder();
    // The "sql:" prefix selects NSS's SQLite format, whose files are the cert9.db and key4.db that
    // makeFolder listed for removal.
    const QByteArray config = "sql:" + QFile::encodeName(s.throwaway->path());
    if (NSS_InitReadWrite(config.constData()) != SECSuccess)
        throw SigningError(QStringLiteral("Não foi possível abrir o NSS: %1").arg(nssReason()));
    NSS_SetDomesticPolicy();
    // Lets the PKCS#12 code work with files encrypted with AES or triple DES.
    SEC_PKCS12EnableCipher(PKCS12_AES_CBC_128, 1);
    SEC_PKCS12EnableCipher(PKCS12_AES_CBC_192, 1);
    SEC_PKCS12EnableCipher(PKCS12_AES_CBC_256, 1);
    SEC_PKCS12EnableCipher(PKCS12_DES_EDE3_168, 1);
    std::unique_ptr<PK11SlotInfo, SlotFree> slot(PK11_GetInternalKeySlot());
    // A new key database has no user PIN set up yet, and it needs one before private keys can be
    // stored in it.
    if (slot && PK11_NeedUserInit(slot.get()))
        PK11_InitPin(slot.get(), nullptr, "");
    s.folder = s.throwaway->path();
    // Set last, so that a failure above leaves the mode Closed and the call can be repeated.
    s.mode = Mode::Throwaway;
}

void SigningEnvironment::openDatabase(const QString &folder)
{
    State &s = state();
    // "/x" and "sql:/x" both become "sql:/x" and count as the same database; mid(4) below takes
    // the prefix off again. The comparison is textual, so "/x/" would count as another one.
    const QString config = folder.startsWith(QLatin1String("sql:")) ? folder : QStringLiteral("sql:") + folder;
    if (s.mode == Mode::Named && s.folder == config)
        return;
    if (s.mode != Mode::Closed || NSS_IsInitialized())
        throw SigningError(QStringLiteral("O NSS já foi aberto com outra base neste processo: reinicie o programa "
                                          "para assinar com o token da base %1.")
                               .arg(folder));
    // Checked before makeFolder, so a wrong path leaves no temporary folder behind.
    if (!QFileInfo(config.mid(4)).isDir())
        throw SigningError(QStringLiteral("A base NSS %1 não existe.").arg(config.mid(4)));
    // Needed here for the font configuration; the database itself stays in the caller's folder.
    makeFolder();
    // NSS_Init opens the database read-only, unlike the NSS_InitReadWrite used for the throwaway
    // one, which must take imports.
    if (NSS_Init(QFile::encodeName(config).constData()) != SECSuccess)
        throw SigningError(QStringLiteral("Não foi possível abrir a base NSS %1: %2").arg(config.mid(4), nssReason()));
    NSS_SetDomesticPolicy();
    s.folder = config;
    s.mode = Mode::Named;
}

void SigningEnvironment::openIfClosed()
{
    if (state().mode == Mode::Closed)
        openThrowaway();
}

void SigningEnvironment::removeThrowawayFolder()
{
    // Leaves the guards and the folder pointer empty, so the exit handler does nothing more if it
    // runs after all.
    removeThrowaway();
}

// Decodes in the order NSS requires: feed the bytes, verify the integrity code, validate the bags,
// then import them. Nothing reaches the database until the last step, so a wrong passphrase leaves
// it unchanged.
QString SigningEnvironment::importPkcs12(const QString &path, const QByteArray &passphrase)
{
    openThrowaway();
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw SigningError(QStringLiteral("O certificado %1 não existe ou não é um arquivo.").arg(path));
    // The size test comes first, so a file over 1 MiB is not opened and has no error string; the
    // message therefore tests the size again to choose its reason.
    if (file.size() > kMaxCertificateFile || !file.open(QIODevice::ReadOnly))
        throw SigningError(QStringLiteral("Não foi possível ler o certificado %1: %2")
                               .arg(path, file.size() > kMaxCertificateFile ? QStringLiteral("arquivo grande demais")
                                                                            : file.errorString()));
    QByteArray data = file.readAll();
    QByteArray password = pkcs12Password(passphrase);
    // The item borrows the password's buffer, so the array must stay alive and unresized while the
    // decoder uses it.
    SECItem pwItem{siBuffer, reinterpret_cast<unsigned char *>(password.data()), unsigned(password.size())};
    std::unique_ptr<PK11SlotInfo, SlotFree> slot(PK11_GetInternalKeySlot());
    std::unique_ptr<SEC_PKCS12DecoderContext, DecoderFinish> decoder(
        SEC_PKCS12DecoderStart(&pwItem, slot.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // The decoder reads the password while it works, not only at its start.
    struct Wipe
    {
        // A reference, so the destructor overwrites the very buffer the decoder was given, on
        // return and on throw alike.
        QByteArray &bytes;
        ~Wipe() { bytes.fill('\0'); }
    } wipe{password};
    // Reads NSS's error when called, so it must be called before any other NSS call follows the
    // failed one.
    const auto notPkcs12 = [&] {
        return SigningError(QStringLiteral("O arquivo %1 não é um certificado PKCS#12 (.p12/.pfx): %2")
                                .arg(path, nssReason()));
    };
    if (!decoder)
        throw notPkcs12();
    // A wrong passphrase can show up here, when encrypted content is opened, or only in the
    // verification below as an integrity code that does not match; both places test for it.
    if (SEC_PKCS12DecoderUpdate(decoder.get(), reinterpret_cast<unsigned char *>(data.data()), data.size()) != SECSuccess) {
        const PRErrorCode code = PR_GetError();
        if (code == SEC_ERROR_BAD_PASSWORD || code == SEC_ERROR_PKCS12_PRIVACY_PASSWORD_INCORRECT)
            throw SigningError(QStringLiteral("Senha incorreta para o certificado %1.").arg(path));
        throw notPkcs12();
    }
    if (SEC_PKCS12DecoderVerify(decoder.get()) != SECSuccess) {
        const PRErrorCode code = PR_GetError();
        if (code == SEC_ERROR_BAD_PASSWORD || code == SEC_ERROR_PKCS12_INVALID_MAC || code == SEC_ERROR_PKCS12_PRIVACY_PASSWORD_INCORRECT)
            throw SigningError(QStringLiteral("Senha incorreta para o certificado %1.").arg(path));
        throw notPkcs12();
    }
    // Validation settles nicknames, asking renameUnnamed where NSS needs a new one, and has to
    // succeed before the import is tried.
    if (SEC_PKCS12DecoderValidateBags(decoder.get(), renameUnnamed) != SECSuccess || SEC_PKCS12DecoderImportBags(decoder.get()) != SECSuccess)
        throw SigningError(
            QStringLiteral("Não foi possível importar o certificado %1: %2").arg(path, nssReason()));
    std::unique_ptr<CERTCertList, CertListFree> certs(SEC_PKCS12DecoderGetCerts(decoder.get()));
    if (certs) {
        // The file may carry the issuers' certificates too. For a signer and two authorities, the
        // authorities have no private key and are passed over, whatever their position.
        for (CERTCertListNode *node = CERT_LIST_HEAD(certs.get()); !CERT_LIST_END(node, certs.get());
             node = CERT_LIST_NEXT(node)) {
            SECKEYPrivateKey *key = PK11_FindKeyByAnyCert(node->cert, nullptr);
            if (!key)
                continue;
            // The key was looked up just to prove that it exists; the lookup returns a reference
            // that must be released.
            SECKEY_DestroyPrivateKey(key);
            if (node->cert->nickname)
                return QString::fromUtf8(node->cert->nickname);
        }
    }
    throw SigningError(QStringLiteral("O certificado %1 não traz a chave privada de quem assina.").arg(path));
}

void SigningEnvironment::removeImported(const QString &nickname)
{
    // Keeps the deletion away from a named database or token, whose certificates and keys were not
    // imported here.
    if (state().mode != Mode::Throwaway)
        return;
    CERTCertificate *cert =
        PK11_FindCertFromNickname(nickname.toUtf8().constData(), nullptr);
    if (!cert)
        return;
    PK11_DeleteTokenCertAndKey(cert, nullptr);
    // Deleting the token's objects does not release the reference the lookup returned.
    CERT_DestroyCertificate(cert);
}

// Reads the file to prove it holds a certificate, but records just its path: verifySigner loads it
// anew on each call, so it must stay in place. A second call replaces the first file.
void SigningEnvironment::addTrustAnchors(const QString &pemPath)
{
    QFile file(pemPath);
    if (!QFileInfo(pemPath).isFile() || file.size() > 16 * kMaxCertificateFile || !file.open(QIODevice::ReadOnly))
        throw SigningError(QStringLiteral("Não foi possível ler as autoridades certificadoras de %1.").arg(pemPath));
    const QByteArray text = file.readAll();
    // The BIO reads the text in place without copying it, so the array has to outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.constData(), int(text.size())), BIO_free);
    int found = 0;
    while (X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        ++found;
        X509_free(cert);
    }
    // The loop ends when no further certificate can be read, which leaves an error in OpenSSL's
    // queue even for a good file; it must not be taken for a later call's failure.
    ERR_clear_error();
    if (found == 0)
        throw SigningError(QStringLiteral("O arquivo %1 não traz nenhum certificado de autoridade (PEM).").arg(pemPath));
    state().anchors = pemPath;
}

// The chain is checked by OpenSSL, not NSS: Poppler leaves the signer's
// certificate in NSS's cache pointing into a message it has freed, and a
// second look-up of the same certificate there reads that memory.
CertificateTrust SigningEnvironment::verifySigner(const QByteArray &der, QString *reason)
{
    // d2i_X509 moves the pointer it is given past what it parsed, so it gets a local one.
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &bytes, der.size()), X509_free);
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!cert || !store || !ctx) {
        *reason = QStringLiteral("certificado ilegível");
        return CertificateTrust::Failed;
    }
    const QString anchors = state().anchors;
    const bool loaded = anchors.isEmpty() ? X509_STORE_set_default_paths(store.get()) == 1
                                          : X509_STORE_load_file(store.get(), QFile::encodeName(anchors).constData()) == 1;
    // No extra certificates are passed, so any intermediate authority must be found in the store;
    // one that is not there ends as UnknownIssuer.
    if (!loaded || X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr) != 1) {
        *reason = QStringLiteral("as autoridades certificadoras não puderam ser lidas");
        ERR_clear_error();
        return CertificateTrust::Failed;
    }
    // Makes the check cover the permitted use as well as the chain: a certificate not meant for
    // S/MIME signing fails with an error that falls to the default case below.
    X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SMIME_SIGN);
    // The reason is left untouched on this path.
    if (X509_verify_cert(ctx.get()) == 1)
        return CertificateTrust::Trusted;
    const int error = X509_STORE_CTX_get_error(ctx.get());
    *reason = QString::fromUtf8(X509_verify_cert_error_string(error));
    ERR_clear_error();
    switch (error) {
    // These all mean that the chain does not reach a known anchor. A self-signed signer that is
    // not among the anchors, for example, gives DEPTH_ZERO_SELF_SIGNED_CERT.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return CertificateTrust::UnknownIssuer;
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
        return CertificateTrust::UntrustedIssuer;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return CertificateTrust::Expired;
    case X509_V_ERR_CERT_REVOKED:
        return CertificateTrust::Revoked;
    default:
        return CertificateTrust::Failed;
    }
}

} // namespace r20::signing
