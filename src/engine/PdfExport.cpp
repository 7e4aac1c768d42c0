#include "PdfExport.h"

#include "DisplayList.h"
#include "EngineError.h"
#include "PagePainter.h"
#include "XmlText.h"
#include "common/TimingTotal.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>

#include <malloc.h>

#include <limits>
#include <optional>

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
// `tail` is the end of the PDF Qt wrote (its trailer and startxref at
// least), `size` the whole PDF's length; returns the bytes that follow it.
QByteArray informationUpdate(const QByteArray &tail, qint64 size, const Metadata &m)
{
    const qsizetype trailerAt = tail.lastIndexOf("trailer");
    const qsizetype startxrefAt = tail.lastIndexOf("startxref");
    if (trailerAt < 0 || startxrefAt < trailerAt)
        throw EngineError(QStringLiteral("O gravador de PDF não produziu um trailer legível."));
    const QString trailer = QString::fromLatin1(tail.mid(trailerAt, startxrefAt - trailerAt));
    static const QRegularExpression sizeField(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression id(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])"));
    static const QRegularExpression prev(QStringLiteral("startxref\\s+(\\d+)"));
    const auto sm = sizeField.match(trailer), rm = root.match(trailer), im = id.match(trailer);
    const auto pm = prev.match(QString::fromLatin1(tail.mid(startxrefAt, 40)));
    if (!sm.hasMatch() || !rm.hasMatch() || !im.hasMatch() || !pm.hasMatch())
        throw EngineError(QStringLiteral("O gravador de PDF não produziu um trailer legível."));
    const int object = sm.captured(1).toInt();
    QByteArray out;
    if (!tail.endsWith('\n'))
        out += '\n';
    const qint64 objectAt = size + out.size();
    const QByteArray date = pdfDate(m.created);
    out += QByteArray::number(object) + " 0 obj\n<<\n/Title " + pdfText(m.title) + "\n/Author "
           + pdfText(m.author) + "\n/Subject " + pdfText(m.subject) + "\n/Keywords " + pdfText(m.keywords)
           + "\n/Creator " + pdfText(m.creator) + "\n/Producer " + pdfText(m.producer) + "\n/CreationDate ("
           + date + ")\n/ModDate (" + date + ")\n>>\nendobj\n";
    const qint64 xrefAt = size + out.size();
    out += "xref\n" + QByteArray::number(object) + " 1\n"
           + QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + rm.captured(1).toLatin1()
           + "\n/Info " + QByteArray::number(object) + " 0 R\n/ID " + im.captured(1).toLatin1() + "\n/Prev "
           + pm.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

// Passes Qt's bytes on to the output as they come, keeping the last few
// kilobytes, where the trailer is, for the information update: an archival
// PDF is not held in memory whole.
class TailKeeper : public QIODevice
{
public:
    static constexpr qsizetype kKept = 64 * 1024;
    explicit TailKeeper(QIODevice *output) : m_output(output) {}
    const QByteArray &tail() const { return m_tail; }
    qint64 written() const { return m_written; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        // A short write is the output's to report (commit checks every byte).
        m_output->write(data, len);
        m_written += len;
        m_tail.append(data, qsizetype(len));
        if (m_tail.size() > 2 * kKept)
            m_tail.remove(0, m_tail.size() - kKept);
        return len;
    }

private:
    QIODevice *m_output;
    QByteArray m_tail;
    qint64 m_written = 0;
};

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

// Below this the pixel grid is coarse enough to show in the letters'
// spacing on paper.
constexpr int kGlyphsOnPixelsFromDpi = 600;

PageTransform pdfTransform(int dpi)
{
    PageTransform t = PageTransform::forResolution(dpi);
    t.glyphsOnPixels = dpi >= kGlyphsOnPixelsFromDpi;
    return t;
}

// One PDF being written: the output file, Qt's writer and its painter,
// open from construction; pages added one at a time; finish() commits.
class PdfPages
{
    static constexpr int kPagesBetweenTrims = 1000;

public:
    PdfPages(const QString &path, const PdfOptions &options, QSizeF pageSizeMm)
        : m_path(path), m_options(options), m_output(path, options.output), m_archival(m_output.device()),
          m_writer(options.pdfA ? static_cast<QIODevice *>(&m_archival) : m_output.device()),
          m_transform(pdfTransform(options.resolution))
    {
        // An archival PDF's metadata goes after Qt's last byte: its bytes
        // pass through a device that keeps the end of them.
        if (options.pdfA)
            m_archival.open(QIODevice::WriteOnly);
        m_writer.setResolution(options.resolution);
        m_writer.setTitle(options.title);
        m_writer.setCreator(QStringLiteral("R20"));
        if (options.pdfA) {
            m_metadata = {xmlText(options.title), xmlText(options.author), xmlText(options.subject),
                          xmlText(options.keywords), QStringLiteral("R20"),
                          QStringLiteral("R20 (Qt %1)").arg(QLatin1String(qVersion())),
                          options.created.isValid() ? options.created : QDateTime::currentDateTime()};
            // Whole seconds: both spellings of the date hold no fraction.
            m_metadata.created = m_metadata.created.addMSecs(-m_metadata.created.time().msec());
            m_writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
            m_writer.setDocumentXmpMetadata(xmpPacket(m_metadata));
        }
        m_writer.setPageLayout(QPageLayout(QPageSize(pageSizeMm, QPageSize::Millimeter), QPageLayout::Portrait,
                                           QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        if (!m_painter.begin(&m_writer))
            throw EngineError(
                QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(QDir::toNativeSeparators(path)));
    }

    void add(const Page &page)
    {
        if (m_written > 0)
            m_writer.newPage();
        paintPage(page, m_painter, m_transform, &m_cache);
        ++m_written;
        // A host that keeps its heap between pages (common/BatchHeap.h)
        // saves the writer's buffers the system's round trips, but the
        // buffers drift through the kept memory and each place they touch
        // stays resident: handed back now and then, a long batch needs
        // no more memory than a short one.
        if (m_written % kPagesBetweenTrims == 0)
            malloc_trim(0);
    }
    int written() const { return m_written; }

    void finish()
    {
        if (!m_painter.end())
            throw EngineError(
                QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(QDir::toNativeSeparators(m_path)));
        if (m_options.pdfA) {
            const QByteArray bytes = informationUpdate(m_archival.tail(), m_archival.written(), m_metadata);
            m_output.device()->write(bytes); // a short write is commit()'s error
        }
        m_output.commit();
    }

private:
    const QString m_path;
    const PdfOptions &m_options;
    OutputFile m_output;
    const StableFontOrder m_stableFontOrder;
    TailKeeper m_archival;
    QPdfWriter m_writer;
    Metadata m_metadata;
    QPainter m_painter;
    const PageTransform m_transform;
    PaintCache m_cache;
    int m_written = 0;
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

    PdfPages pdf(path, options, document.pageSizeMm);
    for (int n = from; n <= to; ++n) {
        pdf.add(document.page(n - 1));
        if (options.progress && !options.progress(pdf.written(), to - from + 1))
            break;
    }
    pdf.finish();
    return pdf.written();
}

int writePdf(Report &report, const QString &path, const PdfOptions &options, GenerateOptions generate)
{
    const int from = options.fromPage > 0 ? options.fromPage : 1;
    const int to = options.toPage > 0 ? options.toPage : std::numeric_limits<int>::max();
    if (from > to)
        throw EngineError(QStringLiteral("Não há páginas para gravar no intervalo %1 a %2.").arg(from).arg(to));

    // Options completed at the first page open the file then, once the
    // report's captions are set; the others before the generation.
    PdfOptions completed = options;
    std::optional<PdfPages> pdf;
    if (!options.completeAtFirstPage) {
        const TimingClock clock(pdfTimeTotal());
        pdf.emplace(path, completed, report.page.paperMm);
    }
    bool stopped = false;
    generate.pageFinished = [&](Page &&page) {
        if (stopped || page.number() < from || page.number() > to)
            return;
        if (!pdf) {
            options.completeAtFirstPage(completed);
            const TimingClock clock(pdfTimeTotal());
            pdf.emplace(path, completed, report.page.paperMm);
        }
        const TimingClock clock(pdfTimeTotal());
        pdf->add(page);
        if (options.progress && !options.progress(pdf->written(), 0))
            stopped = true;
    };
    if (options.progress)
        generate.cancelRequested = [&stopped, cancel = std::move(generate.cancelRequested)] {
            return stopped || (cancel && cancel());
        };
    report.generate(generate);
    const TimingClock clock(pdfTimeTotal());
    if (!pdf || pdf->written() == 0)
        throw EngineError(QStringLiteral("Não há páginas para gravar no intervalo %1 a %2.").arg(from).arg(to));
    pdf->finish();
    return pdf->written();
}

} // namespace r20::engine
