/*
 * Adds a role's signature to an R20 PDF and tells whether the signatures in a PDF still hold. Both
 * jobs rest on checkDocument, which compares the end of each signature's signed bytes with the
 * file's length. Signing runs that check twice: on the original, before the signer's key is looked
 * up, and on the signed temporary copy, before the copy is renamed over the original. Until that
 * rename the original is only read. Both entry points open NSS before Poppler examines any
 * signature.
 */
#include "PdfSignature.h"

#include "SigningEnvironment.h"
#include "SigningError.h"
#include "common/RenameOver.h"
#include "common/TempFileCleanup.h"

#include <poppler-form.h>
#include <poppler-qt6.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace r20::signing {

namespace {

using DocumentPtr = std::unique_ptr<Poppler::Document>;

// Field names of the two signatures: the role is read back from them.
const QString kFieldPrefix = QStringLiteral("R20 ");

// The visible box: above the role's signature line, this wide and high
// (points), centred on the line's caption.
constexpr double kBoxWidth = 180.0;
constexpr double kBoxHeight = 40.0;
constexpr double kBoxGap = 3.0;

// The word after the prefix is one that roleFromWord knows, so the role survives the round trip:
// Supervisor gives "R20 Supervisor", and roleOfField drops the four characters of the prefix and
// reads Supervisor again.
QString fieldName(Role role)
{
    return kFieldPrefix + (role == Role::Supervisor ? QStringLiteral("Supervisor") : QStringLiteral("Inspetor"));
}

std::optional<Role> roleOfField(const QString &name)
{
    // A field without the prefix is still checked, but it has no role and so does not count as the
    // role having signed.
    if (!name.startsWith(kFieldPrefix))
        return std::nullopt;
    return roleFromWord(name.mid(kFieldPrefix.size()));
}

DocumentPtr openDocument(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw SigningError(QStringLiteral("O arquivo %1 não existe ou não é um arquivo.").arg(path));
    DocumentPtr doc = Poppler::Document::load(path);
    if (!doc || doc->isLocked() || doc->numPages() < 1)
        throw SigningError(QStringLiteral("O arquivo %1 não é um PDF legível.").arg(path));
    return doc;
}

// Gives null where openDocument throws: an earlier revision that cannot be opened makes its
// signature count as changed, and the rest of the check goes on.
DocumentPtr openRevision(const QByteArray &bytes)
{
    DocumentPtr doc = Poppler::Document::loadFromData(bytes);
    if (!doc || doc->isLocked())
        return nullptr;
    return doc;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SigningError(QStringLiteral("Não foi possível ler %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// The rectangles (normalised, as Poppler gives them) of the signature
// boxes of each page, so that their own text is not taken for the page's.
std::map<int, std::vector<QRectF>> signatureBoxes(const Poppler::Document &doc)
{
    std::map<int, std::vector<QRectF>> boxes;
    for (int i = 0; i < doc.numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = doc.page(i);
        if (!page)
            continue;
        for (const auto &field : page->formFields())
            if (field->type() == Poppler::FormField::FormSignature)
                boxes[i].push_back(field->rect());
    }
    return boxes;
}

// The document's words with their places, page by page, without what the
// signature boxes show: equal for two revisions that differ only by
// signatures. Sorted by place, as the reading order Poppler infers may
// change when a box is added.
QStringList documentWords(const Poppler::Document &doc, const std::map<int, std::vector<QRectF>> &boxes)
{
    QStringList words;
    for (int i = 0; i < doc.numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = doc.page(i);
        if (!page)
            return {QStringLiteral("unreadable page %1").arg(i)};
        const QSizeF size = page->pageSizeF();
        const auto found = boxes.find(i);
        QStringList pageWords;
        for (const auto &box : page->textList()) {
            const QRectF r = box->boundingBox();
            // Text boxes come in points and the signature rectangles as fractions of the page, so
            // the centre is scaled first: x = 297.5 on a page 595 points wide becomes 0.5.
            const QPointF centre(r.center().x() / size.width(), r.center().y() / size.height());
            if (found != boxes.end() && std::any_of(found->second.begin(), found->second.end(), [&](const QRectF &b) { return b.contains(centre); }))
                continue;
            // The place is written in tenths of a point, padded with zeros so that sorting as text
            // follows the numbers: a top of 71.26 becomes 00000713 and sorts after 00000098.
            pageWords.append(QStringLiteral("%1 %2 %3")
                                 .arg(qRound(r.top() * 10), 8, 10, QLatin1Char('0'))
                                 .arg(qRound(r.left() * 10), 8, 10, QLatin1Char('0'))
                                 .arg(box->text()));
        }
        pageWords.sort();
        // The page line keeps a word that moves to another page from comparing equal, and makes
        // the list non-empty even for a document without text; checkDocument relies on that to
        // compute the final words once.
        words.append(QStringLiteral("page %1").arg(i));
        words.append(pageWords);
    }
    return words;
}

// With `compareWords`, an earlier signature's revision is also compared,
// word for word, with the final document: the costly part (every page's
// text, twice). Without it, only the bytes say whether anything came after.
std::vector<SignatureCheck> checkDocument(const Poppler::Document &doc, const QByteArray &bytes,
                                          bool verifyCertificates, bool compareWords = true)
{
    struct Found
    {
        SignatureCheck check;
        // Offset just past the last signed byte; it stays -1 when the signed ranges cannot be
        // used.
        qint64 end = -1;
    };
    std::vector<Found> found;
    // Poppler fills the signer's certificate in only when asked to check it;
    // its answer is not used: the certificate is checked by NSS below, now,
    // against the anchors NSS was given (no OCSP: a plant may be offline).
    const int options = Poppler::FormFieldSignature::ValidateVerifyCertificate | Poppler::FormFieldSignature::ValidateWithoutOCSPRevocationCheck;
    for (const auto &signature : doc.signatures()) {
        if (signature->signatureType() == Poppler::FormFieldSignature::UnsignedSignature)
            continue;
        const Poppler::SignatureValidationInfo info = signature->validate(options, QDateTime::currentDateTimeUtc());
        Found f;
        f.check.field = signature->fullyQualifiedName();
        f.check.role = roleOfField(f.check.field);
        f.check.signerName = info.signerName();
        f.check.signerSubject = info.signerSubjectDN();
        f.check.issuerName = info.certificateInfo().issuerInfo(Poppler::CertificateInfo::CommonName);
        f.check.signingTime = QDateTime::fromSecsSinceEpoch(info.signingTime(), QTimeZone::utc());
        f.check.reason = info.reason();
        f.check.location = info.location();
        f.check.intact = info.signatureStatus() == Poppler::SignatureValidationInfo::SignatureValid;
        if (verifyCertificates)
            f.check.trust = SigningEnvironment::verifySigner(info.certificateInfo().certificateData(), &f.check.trustDetail);
        // Four bounds are expected, two signed stretches around the gap that holds the signature
        // itself. In a file of 90000 bytes, 0, 50000, 58000, 90000 gives an end of 90000. Other
        // shapes make the signature count as not intact, whatever Poppler said.
        const QList<qint64> ranges = info.signedRangeBounds();
        if (ranges.size() == 4 && ranges.at(0) == 0 && ranges.at(3) <= bytes.size())
            f.end = ranges.at(3);
        else
            f.check.intact = false;
        found.push_back(f);
    }
    // Incremental updates only append, so a larger end means a later signature. signPdf relies on
    // this order when it takes the last entry as the one it just made; entries without a usable
    // end come first.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.end < b.end; });

    // A signature's document is unchanged when every byte after its own
    // revision belongs to later intact signatures' updates, and the words
    // of its revision are the final document's.
    std::map<int, std::vector<QRectF>> boxes;
    QStringList finalWords;
    qint64 coveredEnd = -1;
    // Walks from the newest signature back. Say two intact signatures end at 60000 and 90000 in a
    // file of 90000 bytes: the second sets coveredEnd to 90000 and passes at once, while the first
    // leaves it there and goes on to the word comparison. With 500 bytes appended, coveredEnd
    // stays at 90000 against 90500, and neither passes.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        // A broken signature does not raise coveredEnd, so bytes that only it accounts for leave
        // the earlier signatures marked as changed.
        if (it->check.intact && (coveredEnd < 0 || it->end >= coveredEnd))
            coveredEnd = std::max(coveredEnd, it->end);
        if (!it->check.intact || coveredEnd != bytes.size())
            continue;
        if (it->end == bytes.size() || !compareWords) {
            it->check.unchangedSince = true;
            continue;
        }
        if (finalWords.isEmpty()) {
            boxes = signatureBoxes(doc);
            finalWords = documentWords(doc, boxes);
        }
        const DocumentPtr revision = openRevision(bytes.left(it->end));
        // The final document's boxes mask both word lists, because the earlier revision does not
        // have the later signatures' boxes yet.
        it->check.unchangedSince = revision && documentWords(*revision, boxes) == finalWords;
    }
    std::vector<SignatureCheck> checks;
    for (const Found &f : found)
        checks.push_back(f.check);
    return checks;
}

// The last page's signature line of `role`: the caption's first word
// followed by "da Rastreabilidade", the lowest one on the page.
std::optional<QRectF> signatureBox(Poppler::Page &page, Role role)
{
    // This word and the two checked below must spell what roleCaption returns, or messages will
    // name a line other than the one searched for.
    const QString first = role == Role::Supervisor ? QStringLiteral("Supervisor") : QStringLiteral("Inspetor");
    const auto words = page.textList();
    std::optional<QRectF> caption;
    for (const auto &word : words) {
        Poppler::TextBox *da = word->nextWord();
        Poppler::TextBox *rest = da ? da->nextWord() : nullptr;
        if (word->text() != first || !da || da->text() != QLatin1String("da") || !rest || rest->text() != QLatin1String("Rastreabilidade"))
            continue;
        const QRectF r = word->boundingBox().united(rest->boundingBox());
        // Coordinates grow downwards, so the greatest top is the lowest line, and the same words
        // higher up the page are passed over.
        if (!caption || r.top() > caption->top())
            caption = r;
    }
    if (!caption)
        return std::nullopt;
    const QSizeF size = page.pageSizeF();
    // Keeps the box on the page when the caption is near an edge: a caption centred at x = 150
    // gives left = 60, one centred at x = 50 gives -40, which becomes 0.
    const double left = std::clamp(caption->center().x() - kBoxWidth / 2, 0.0, size.width() - kBoxWidth);
    const double top = std::max(0.0, caption->top() - kBoxGap - kBoxHeight);
    // Returned as fractions of the page: with a caption top of 700 on a page 842 points high, top
    // is 700 - 3 - 40 = 657, or about 0.78.
    return QRectF(left / size.width(), top / size.height(), kBoxWidth / size.width(), kBoxHeight / size.height());
}

// Local time with its offset written out. An offset of -10800 seconds prints as (UTC-03:00) and
// 12600 as (UTC+03:30); the sign is chosen first and the digits come from the absolute value.
QString signingMoment()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    return now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" (UTC%1%2:%3)").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0')).arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
}

void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw SigningError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    ::close(fd);
}

// The nickname NSS knows the key by, and the signer's common name.
struct Signer
{
    QString nickname;
    QString name;
    QString password;
    bool imported = false;
};

// Makes the key available to NSS, then looks it up by nickname to get the name and validity. After
// a successful import, each throw below removes the key first; on return that duty passes to the
// caller. A new refusal added here must do the same.
Signer openSigner(const SignerCertificate &certificate)
{
    Signer signer;
    if (!certificate.pkcs12Path.isEmpty()) {
        signer.nickname = SigningEnvironment::importPkcs12(certificate.pkcs12Path, certificate.secret);
        signer.imported = true;
    } else {
        SigningEnvironment::openDatabase(certificate.nssFolder);
        signer.nickname = certificate.nssNickname;
        signer.password = QString::fromUtf8(certificate.secret);
    }
    const QVector<Poppler::CertificateInfo> available = Poppler::getAvailableSigningCertificates();
    QDateTime validFrom;
    QDateTime validUntil;
    for (const Poppler::CertificateInfo &info : available)
        if (info.nickName() == signer.nickname) {
            signer.name = info.subjectInfo(Poppler::CertificateInfo::CommonName);
            validFrom = info.validityStart();
            validUntil = info.validityEnd();
        }
    if (signer.name.isEmpty()) {
        if (signer.imported)
            SigningEnvironment::removeImported(signer.nickname);
        throw SigningError(QStringLiteral("O certificado \"%1\" não foi encontrado com sua chave em %2.")
                               .arg(signer.nickname, certificate.nssFolder.isEmpty() ? certificate.pkcs12Path
                                                                                     : certificate.nssFolder));
    }
    // A signature made with a certificate out of its validity is worth
    // nothing to whoever checks it: refused before the document is touched.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString format = QStringLiteral("dd/MM/yyyy HH:mm 'UTC'");
    QString invalid;
    if (validUntil.isValid() && now > validUntil)
        invalid = QStringLiteral("venceu em %1").arg(validUntil.toUTC().toString(format));
    else if (validFrom.isValid() && now < validFrom)
        invalid = QStringLiteral("só vale a partir de %1").arg(validFrom.toUTC().toString(format));
    if (!invalid.isEmpty()) {
        if (signer.imported)
            SigningEnvironment::removeImported(signer.nickname);
        throw SigningError(QStringLiteral("O certificado de %1 %2: não pode assinar.").arg(signer.name, invalid));
    }
    return signer;
}

} // namespace

// Only the whole word matches: "SUPERVISOR" gives Supervisor, while "Supervisor da
// Rastreabilidade" gives nothing. roleOfField passes the rest of a field name through here.
std::optional<Role> roleFromWord(const QString &word)
{
    if (word.compare(QLatin1String("supervisor"), Qt::CaseInsensitive) == 0)
        return Role::Supervisor;
    if (word.compare(QLatin1String("inspetor"), Qt::CaseInsensitive) == 0)
        return Role::Inspetor;
    return std::nullopt;
}

QString roleCaption(Role role)
{
    return role == Role::Supervisor ? QStringLiteral("Supervisor da Rastreabilidade")
                                    : QStringLiteral("Inspetor da Rastreabilidade");
}

QString signingReason()
{
    return QStringLiteral("Aprovação do R20");
}

QString trustText(SignatureCheck::Trust trust)
{
    using T = SignatureCheck::Trust;
    switch (trust) {
    case T::Trusted:
        return QStringLiteral("confiável (a cadeia chega a uma autoridade confiável)");
    case T::UnknownIssuer:
        return QStringLiteral("emissor desconhecido (a cadeia não chega a uma autoridade confiável)");
    case T::UntrustedIssuer:
        return QStringLiteral("emissor não confiável");
    case T::Expired:
        return QStringLiteral("expirado");
    case T::Revoked:
        return QStringLiteral("revogado");
    case T::NotChecked:
        return QStringLiteral("não verificado");
    case T::Failed:
        break;
    }
    return QStringLiteral("não foi possível verificar");
}

std::vector<SignatureCheck> checkPdf(const QString &pdfPath, bool verifyCertificates)
{
    SigningEnvironment::openIfClosed();
    const DocumentPtr doc = openDocument(pdfPath);
    // The raw bytes are read as well, because the check needs the total length and cuts earlier
    // revisions out of them.
    return checkDocument(*doc, readAll(pdfPath), verifyCertificates);
}

void signPdf(const QString &pdfPath, const SignerCertificate &certificate, Role role, const QString &location)
{
    // NSS opens on one database per process, so the one that will hold the signing key is opened
    // before the existing signatures are checked.
    if (certificate.pkcs12Path.isEmpty())
        SigningEnvironment::openDatabase(certificate.nssFolder);
    else
        SigningEnvironment::openThrowaway();
    const DocumentPtr doc = openDocument(pdfPath);
    if (doc->info(QStringLiteral("Creator")) != QLatin1String("R20"))
        throw SigningError(QStringLiteral("O arquivo %1 não é um documento R20.").arg(pdfPath));
    const int lastPage = doc->numPages() - 1;
    std::unique_ptr<Poppler::Page> page = doc->page(lastPage);
    const std::optional<QRectF> box = page ? signatureBox(*page, role) : std::nullopt;
    if (!box)
        throw SigningError(QStringLiteral("O documento %1 não tem a linha \"%2\" na última página (foi gerado sem "
                                          "as assinaturas).")
                               .arg(pdfPath, roleCaption(role)));
    // What matters here is the last signature: nothing may follow it. The
    // earlier ones were that signer's to accept; --verify compares them.
    for (const SignatureCheck &check : checkDocument(*doc, readAll(pdfPath), false, false)) {
        if (!check.intact || !check.unchangedSince)
            throw SigningError(QStringLiteral("O documento %1 foi alterado depois da assinatura de %2: não pode ser "
                                              "assinado.")
                                   .arg(pdfPath, check.signerName));
        if (check.role == role)
            throw SigningError(QStringLiteral("O documento %1 já foi assinado como %2 (%3).")
                                   .arg(pdfPath, roleCaption(role), check.signerName));
    }

    // Opened after the refusals above, so that a document refused there never causes a key to be
    // imported.
    const Signer signer = openSigner(certificate);
    // Removes an imported key on every way out of the function, whether it returns or throws. It
    // refers to signer, declared before it and therefore destroyed after it.
    struct Forget
    {
        const Signer &s;
        ~Forget()
        {
            if (s.imported)
                SigningEnvironment::removeImported(s.nickname);
        }
    } forget{signer};

    const QFileInfo target(pdfPath);
    // Created in the folder of the target, because renaming over a file works only within one file
    // system.
    QTemporaryFile temporary(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".r20-sign-XXXXXX")));
    if (!temporary.open())
        throw SigningError(QStringLiteral("Não foi possível criar o arquivo temporário ao lado de %1: %2")
                               .arg(pdfPath, temporary.errorString()));
    const QString temporaryPath = temporary.fileName();
    temporary.close();
    TempFileGuard guard(QFile::encodeName(temporaryPath).constData());

    std::unique_ptr<Poppler::PDFConverter> converter = doc->pdfConverter();
    converter->setOutputFileName(temporaryPath);
    converter->setPDFOptions(converter->pdfOptions() | Poppler::PDFConverter::WithChanges);
    Poppler::PDFConverter::NewSignatureData data;
    data.setCertNickname(signer.nickname);
    data.setPassword(signer.password);
    data.setPage(lastPage);
    data.setBoundingRectangle(*box);
    // The check after signing reads the role back from this name, so a name that roleOfField
    // cannot read makes it fail.
    data.setFieldPartialName(fieldName(role));
    data.setSignatureText(QStringLiteral("Assinado digitalmente por\n%1\n%2\n%3")
                              .arg(signer.name, signingMoment(), roleCaption(role)));
    data.setFontSize(7.5);
    data.setFontColor(Qt::black);
    data.setBorderColor(Qt::black);
    data.setBorderWidth(0.75);
    data.setBackgroundColor(Qt::white);
    data.setReason(signingReason());
    data.setLocation(location);
    // The PIN hint is added only for an NSS certificate, as an imported key has used its
    // passphrase already.
    if (!converter->sign(data))
        throw SigningError(QStringLiteral("Não foi possível assinar %1 com o certificado \"%2\"%3.")
                               .arg(pdfPath, signer.name,
                                    certificate.pkcs12Path.isEmpty() ? QStringLiteral(" (PIN do token incorreto?)")
                                                                     : QString()));

    // The new file must hold every earlier signature intact and the new one
    // over the whole document before it takes the old one's place.
    const DocumentPtr signedDoc = openDocument(temporaryPath);
    const std::vector<SignatureCheck> after = checkDocument(*signedDoc, readAll(temporaryPath), false, false);
    const bool allIntact = std::all_of(after.begin(), after.end(),
                                       [](const SignatureCheck &c) { return c.intact && c.unchangedSince; });
    // The empty test must stay ahead of back(), which needs an entry. The list is sorted by end,
    // so back() is the signature just added, and its role must be the one asked for.
    if (after.empty() || !allIntact || after.back().role != role)
        throw SigningError(QStringLiteral("A assinatura de %1 não pôde ser conferida: o arquivo não foi alterado.")
                               .arg(pdfPath));
    // QTemporaryFile creates its file for the owner alone; without this the signed document would
    // lose the original's access rights.
    QFile::setPermissions(temporaryPath, QFile::permissions(pdfPath));
    // Synced before the rename, so that after a crash the document's name does not lead to data
    // that was never written.
    syncFile(temporaryPath);
    if (const int error = r20::renameOver(QFile::encodeName(temporaryPath).toStdString(),
                                          QFile::encodeName(pdfPath).toStdString()))
        throw SigningError(QStringLiteral("Não foi possível substituir %1: %2")
                               .arg(pdfPath, QString::fromLocal8Bit(std::strerror(error))));
    // The temporary name is gone once the rename succeeds; up to here a throw still removes the
    // file.
    temporary.setAutoRemove(false);
}

} // namespace r20::signing
