// Signing and checking the R20 document. A signature goes into an
// incremental update (the bytes signed before stay as they were), as a
// detached CMS with the signer's certificate bound by the
// signing-certificate-v2 attribute, with its visible box over the signature
// line of the role that signs on the last page. The report's pages are not
// touched: what the document prints stays the same.
#pragma once

#include "SigningEnvironment.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace r20::signing {

enum class Role {
    Supervisor,
    Inspetor
};

// "supervisor" or "inspetor" (any case); nothing for other words.
std::optional<Role> roleFromWord(const QString &word);
// The caption of the role's signature line: "Supervisor da Rastreabilidade".
QString roleCaption(Role role);

// Whose key signs: a PKCS#12 file with its passphrase, or a certificate of
// the NSS database `nssFolder` (a token's, through its p11-kit modules)
// named by its nickname ("Token:Label"), with the token's PIN.
struct SignerCertificate
{
    QString pkcs12Path;
    QString nssNickname;
    QString nssFolder;
    QByteArray secret;
};

// The reason every R20 signature gives.
QString signingReason();

// Signs the R20 document at `pdfPath` in place as `role`: the file is
// replaced whole, with the previous signatures still valid, or not at all.
// `location` (the company's city) may be empty. Refuses a file that is not
// an R20 document, has no signature lines, was changed since its last
// signature or is already signed by the role. Throws SigningError.
void signPdf(const QString &pdfPath, const SignerCertificate &certificate, Role role, const QString &location);

struct SignatureCheck
{
    using Trust = CertificateTrust;
    QString field;
    std::optional<Role> role;
    QString signerName;
    QString signerSubject;
    QString issuerName;
    QDateTime signingTime;
    QString reason;
    QString location;
    bool intact = false;
    // No byte and no text of the document changed after this signature,
    // other than the later signatures' own updates.
    bool unchangedSince = false;
    Trust trust = Trust::NotChecked;
    // NSS's words when the certificate is not trusted.
    QString trustDetail;
};

QString trustText(SignatureCheck::Trust trust);

// Checks every signature of `pdfPath`, in signing order. With
// `verifyCertificates`, each signer's certificate is checked against the
// trust anchors (SigningEnvironment::addTrustAnchors, else the system's roots).
// Throws SigningError when the file cannot be read as a PDF.
std::vector<SignatureCheck> checkPdf(const QString &pdfPath, bool verifyCertificates);

} // namespace r20::signing
