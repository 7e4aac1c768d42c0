// What signing and checking need around Poppler, one per process: NSS,
// which Poppler signs and checks with, opened once on a throwaway database
// in a temporary folder (PKCS#12 files are imported there, and the folder,
// with the fontconfig file the signature boxes are drawn with, is removed
// at exit or on TERM, INT or HUP) or on a named database, the one a token is
// reached through (its pkcs11.txt lists the p11-kit modules); and the
// signer's chain, checked by OpenSSL against the trust anchors.
#pragma once

#include <QByteArray>
#include <QString>

namespace r20::signing {

// A signer's certificate as NSS finds it, now.
enum class CertificateTrust {
    Trusted,
    UnknownIssuer,
    UntrustedIssuer,
    Expired,
    Revoked,
    NotChecked,
    Failed
};

class SigningEnvironment
{
public:
    // Opens NSS on a throwaway database, or returns when it is open on one
    // already. Throws SigningError when NSS is open on a named database.
    static void openThrowaway();
    // Opens NSS on the database in `folder` (an "sql:" prefix is added when
    // missing). Throws SigningError when NSS is already open elsewhere.
    static void openDatabase(const QString &folder);
    // Opens NSS on a throwaway database unless it is open already.
    static void openIfClosed();
    // Removes the throwaway database's folder now, for a program that ends
    // without running the exit handlers (see r20-sign).
    static void removeThrowawayFolder();

    // Imports a PKCS#12 file into the throwaway database and returns the
    // nickname of the certificate that has its key. Throws SigningError for
    // a wrong passphrase, a file that is not PKCS#12 or one without a key.
    static QString importPkcs12(const QString &path, const QByteArray &passphrase);
    // Removes a certificate imported by importPkcs12, and its key.
    static void removeImported(const QString &nickname);

    // Takes the certificates of a PEM file as the trust anchors of
    // verifySigner, instead of the system's. Throws SigningError when the
    // file holds none.
    static void addTrustAnchors(const QString &pemPath);

    // Whether the certificate `der` chains, now, to a trust anchor for
    // signing; `reason` gets OpenSSL's words when it does not.
    static CertificateTrust verifySigner(const QByteArray &der, QString *reason);
};

} // namespace r20::signing
