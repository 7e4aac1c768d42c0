#include "PdfExport.h"

#include "DisplayList.h"
#include "EngineError.h"
#include "PagePainter.h"
#include "TimingTotal.h"
#include "XmlText.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>

namespace r20::engine {

OutputRules pdfOutputRules(bool force, const QStringList &protectedFiles)
{
    return OutputRules{QByteArrayLiteral("%PDF-"), {}, QStringLiteral("um PDF"), force, protectedFiles};
}

QString defaultPdfPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QDir(dir).filePath(QStringLiteral("Report.pdf"));
}

namespace {

// Time spent writing PDFs.
TimingTotal &pdfTimeTotal()
{
    static TimingTotal total("pdf");
    return total;
}

QString xmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

// The text with what XML 1.0 cannot hold in any form (control characters
// other than tab, line feed and carriage return, U+FFFE, U+FFFF, a lone
// surrogate) replaced by U+FFFD: a plant text must not make the metadata
// packet unreadable. The information dictionary gets the same text, so the
// two still say the same thing.
QString xmlText(const QString &text)
{
    return rewriteForXml(
        text, [](char16_t) { return QString(QChar::ReplacementCharacter); },
        [](const QString &, qsizetype) { return false; });
}

// The same instant in both spellings a PDF/A file needs.
QByteArray pdfDate(const QDateTime &t)
{
    const int offset = t.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return t.toString(QStringLiteral("'D:'yyyyMMddHHmmss")).toLatin1()
           + (offset < 0 ? "-" : "+")
           + QByteArray::number(minutes / 60).rightJustified(2, '0') + '\''
           + QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
}

QString xmpDate(const QDateTime &t) { return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate); }

// A text string of the information dictionary: UTF-16BE with its byte order
// mark, in hex, so any character (and no escaping) is safe.
QByteArray pdfText(const QString &text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

struct Metadata
{
    QString title, author, subject, keywords, creator, producer;
    QDateTime created;
};

QByteArray xmpPacket(const Metadata &m)
{
    const QString x = QStringLiteral(
        "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "<dc:format>application/pdf</dc:format>\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
        "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%3</rdf:li></rdf:Alt></dc:description>\n"
        "</rdf:Description>\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
        "<pdf:Keywords>%4</pdf:Keywords>\n"
        "<pdf:Producer>%5</pdf:Producer>\n"
        "</rdf:Description>\n"
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
        "<xmp:CreatorTool>%6</xmp:CreatorTool>\n"
        "<xmp:CreateDate>%7</xmp:CreateDate>\n"
        "<xmp:ModifyDate>%7</xmp:ModifyDate>\n"
        "<xmp:MetadataDate>%7</xmp:MetadataDate>\n"
        "</rdf:Description>\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
        "<pdfaid:part>1</pdfaid:part>\n"
        "<pdfaid:conformance>B</pdfaid:conformance>\n"
        "</rdf:Description>\n"
        "</rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end=\"w\"?>");
    return x.arg(xmlEscaped(m.title), xmlEscaped(m.author), xmlEscaped(m.subject), xmlEscaped(m.keywords),
                 xmlEscaped(m.producer), xmlEscaped(m.creator), xmpDate(m.created))
        .toUtf8();
}

// Qt's writer fills the information dictionary with a title, a creator and
// its own clock, and has no author, subject or keywords. An incremental
// update (a new dictionary, an xref section for it and a trailer pointing
// back to Qt's) gives the document the metadata its XMP packet holds, as
// PDF/A wants them to agree; the pages' bytes stay as Qt wrote them.
QByteArray withInformation(const QByteArray &pdf, const Metadata &m)
{
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startxrefAt = pdf.lastIndexOf("startxref");
    if (trailerAt < 0 || startxrefAt < trailerAt)
        throw EngineError(QStringLiteral("O gravador de PDF não produziu um trailer legível."));
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startxrefAt - trailerAt));
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression id(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])"));
    static const QRegularExpression prev(QStringLiteral("startxref\\s+(\\d+)"));
    const auto sm = size.match(trailer), rm = root.match(trailer), im = id.match(trailer);
    const auto pm = prev.match(QString::fromLatin1(pdf.mid(startxrefAt, 40)));
    if (!sm.hasMatch() || !rm.hasMatch() || !im.hasMatch() || !pm.hasMatch())
        throw EngineError(QStringLiteral("O gravador de PDF não produziu um trailer legível."));
    const int object = sm.captured(1).toInt();
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype objectAt = out.size();
    const QByteArray date = pdfDate(m.created);
    out += QByteArray::number(object) + " 0 obj\n<<\n/Title " + pdfText(m.title) + "\n/Author "
           + pdfText(m.author) + "\n/Subject " + pdfText(m.subject) + "\n/Keywords " + pdfText(m.keywords)
           + "\n/Creator " + pdfText(m.creator) + "\n/Producer " + pdfText(m.producer) + "\n/CreationDate ("
           + date + ")\n/ModDate (" + date + ")\n>>\nendobj\n";
    const qsizetype xrefAt = out.size();
    out += "xref\n" + QByteArray::number(object) + " 1\n"
           + QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + rm.captured(1).toLatin1()
           + "\n/Info " + QByteArray::number(object) + " 0 R\n/ID " + im.captured(1).toLatin1() + "\n/Prev "
           + pm.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

// Qt's PDF writer keeps a document's fonts in a hash and writes them in its
// order: under the process's random hash seed the font objects came out in
// another order on every run, and two PDFs of the same pages differed. The
// seed is fixed while a document is written (the keys are the report's own
// fonts, not outside input; hashes made before keep their own seed) and
// made random again after, unless the process had fixed it itself.
struct StableFontOrder
{
    const bool alreadyFixed = size_t(QHashSeed::globalSeed()) == 0;
    StableFontOrder()
    {
        if (!alreadyFixed)
            QHashSeed::setDeterministicGlobalSeed();
    }
    ~StableFontOrder()
    {
        if (!alreadyFixed)
            QHashSeed::resetRandomGlobalSeed();
    }
    StableFontOrder(const StableFontOrder &) = delete;
    StableFontOrder &operator=(const StableFontOrder &) = delete;
};

} // namespace

int writePdf(const Document &document, const QString &path, const PdfOptions &options)
{
    const TimingClock clock(pdfTimeTotal());

    const int count = document.pageCount();
    const int from = options.fromPage > 0 ? options.fromPage : 1;
    const int to = options.toPage > 0 ? std::min(options.toPage, count) : count;
    if (count == 0 || from > to)
        throw EngineError(QStringLiteral("Não há páginas para gravar no intervalo %1 a %2.").arg(from).arg(to));

    OutputFile output(path, options.output);
    const StableFontOrder stableFontOrder;
    // An archival PDF is finished in memory (its metadata goes after Qt's
    // last byte), then written whole.
    QBuffer archival;
    if (options.pdfA)
        archival.open(QIODevice::WriteOnly);
    QPdfWriter writer(options.pdfA ? static_cast<QIODevice *>(&archival) : output.device());
    writer.setResolution(options.resolution);
    writer.setTitle(options.title);
    writer.setCreator(QStringLiteral("R20"));
    Metadata metadata;
    if (options.pdfA) {
        metadata = {xmlText(options.title), xmlText(options.author), xmlText(options.subject),
                    xmlText(options.keywords), QStringLiteral("R20"),
                    QStringLiteral("R20 (Qt %1)").arg(QLatin1String(qVersion())),
                    options.created.isValid() ? options.created : QDateTime::currentDateTime()};
        // Whole seconds: both spellings of the date hold no fraction.
        metadata.created = metadata.created.addMSecs(-metadata.created.time().msec());
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setDocumentXmpMetadata(xmpPacket(metadata));
    }
    writer.setPageLayout(QPageLayout(QPageSize(document.pageSizeMm, QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        throw EngineError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(QDir::toNativeSeparators(path)));
    const PageTransform transform = PageTransform::forResolution(options.resolution);
    PaintCache cache;
    int written = 0;
    for (int n = from; n <= to; ++n) {
        if (n > from)
            writer.newPage();
        paintPage(document.page(n - 1), painter, transform, &cache);
        ++written;
        if (options.progress && !options.progress(written, to - from + 1))
            break;
    }
    if (!painter.end())
        throw EngineError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(QDir::toNativeSeparators(path)));
    if (options.pdfA) {
        const QByteArray bytes = withInformation(archival.data(), metadata);
        output.device()->write(bytes); // a short write is commit()'s error
    }
    output.commit();
    return written;
}

} // namespace r20::engine
