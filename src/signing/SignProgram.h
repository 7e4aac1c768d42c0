// Signing and checking through r20-sign, a process of its own for each
// signature: NSS opens once per process, on one database, and Poppler's
// signing keeps a reference into it to the end. The library (the batch
// PDF, the preview) signs this way; r20-sign itself uses PdfSignature.
#pragma once

#include <QByteArray>
#include <QString>

namespace r20::signing {

// r20-sign beside the library (a build tree), in the programs' folder of
// the installed tree the library is in, or where this build installs it;
// empty when none is there.
QString signProgram();

struct ProgramSignature
{
    QString certificate; // a PKCS#12 file, or nss:NICKNAME
    QString role;        // supervisor or inspetor
    QString location;    // may be empty
    QString nssFolder;   // for nss: certificates; empty: r20-sign's default
};

// Signs `pdfPath` in place. The passphrase (or PIN) goes to r20-sign in its
// environment only: `secret`, else R20_SIGN_PASSWORD as this process has it,
// else r20-sign asks on the terminal. Throws SigningError with r20-sign's
// own message.
void signWithProgram(const QString &pdfPath, const ProgramSignature &signature, const QByteArray &secret = {});

struct ProgramCheck
{
    bool allIntact = false; // every signature intact, nothing changed after
    QString report;         // r20-sign --verify's lines, or its error
};

// r20-sign --verify on `pdfPath` with the system's trust anchors.
ProgramCheck checkWithProgram(const QString &pdfPath);

} // namespace r20::signing
