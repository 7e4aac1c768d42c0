/*
 * Saves a generated document as one binary stream and rebuilds it from that stream. Both
 * directions follow the same sequence: magic number and version, page size, fonts, images, then
 * each page with its items, so a change to one function needs the same change in the other. Fonts
 * and images come before the pages because items refer to them by index. The reader tests counts
 * and indexes as it goes and throws on the first bad one, so a caller gets a complete document or
 * an exception.
 */
#include "Archive.h"

#include "DisplayList.h"
#include "EngineError.h"
#include "OutputFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace r20::engine {

namespace {

constexpr quint32 kMagic = 0x52323041; // "R20A"
// Must change whenever the order or type of a streamed field does: the reader accepts this one
// value.
constexpr quint16 kVersion = 1;
constexpr quint32 kMaxCount = 10'000'000;

QString nativePath(const QString &path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void refuse(const QString &path)
{
    throw EngineError(QStringLiteral("O arquivo \"%1\" não é um arquivo de relatório válido.").arg(nativePath(path)));
}

} // namespace

QString defaultArchivePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QDir(dir).filePath(QStringLiteral("ReportArchive.raf"));
}

void writeArchive(const Document &document, const QString &path)
{
    // Replaces only another archive (or an empty file), whole or not at all.
    OutputRules rules;
    rules.replaceableHeader = QByteArrayLiteral("R20A"); // kMagic as streamed (big-endian)
    OutputFile file(path, rules);
    QDataStream out(file.device());
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kVersion << document.pageSizeMm;

    // The first page's tables stand for the whole document, so the pages must share one Resources.
    // With no pages both counts are written as 0.
    const Resources *res = document.pages.empty() ? nullptr : &document.page(0).resources();
    const quint32 fonts = res ? quint32(res->fontCount()) : 0;
    out << fonts;
    for (quint32 i = 0; i < fonts; ++i)
        out << res->font(quint16(i));
    const quint32 images = res ? quint32(res->imageCount()) : 0;
    out << images;
    for (quint32 i = 0; i < images; ++i)
        out << res->image(quint16(i));

    out << quint32(document.pageCount());
    for (const Page &page : document.pages) {
        out << qint32(page.number()) << quint32(page.items().size());
        for (const DisplayItem &it : page.items())
            out << quint8(it.kind) << it.align << it.resource << it.color << it.x << it.y << it.w << it.h << it.text;
    }
    // QDataStream keeps its first error, so one test here covers every write above, before
    // commit() is reached.
    if (out.status() != QDataStream::Ok)
        throw EngineError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(nativePath(path)));
    file.commit();
}

std::shared_ptr<const Document> readArchive(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Não foi possível abrir o arquivo \"%1\".").arg(nativePath(path)));
    QDataStream in(&file);
    // Must match the writer's setting, as Qt's encoding of fonts and images depends on it.
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic)
        refuse(path);
    if (version != kVersion)
        throw EngineError(QStringLiteral("O arquivo \"%1\" foi gravado por uma versão diferente (%2).")
                              .arg(nativePath(path))
                              .arg(version));

    auto doc = std::make_shared<Document>();
    auto resources = std::make_shared<Resources>();
    in >> doc->pageSizeMm;
    quint32 fonts = 0;
    in >> fonts;
    // A failed read gives 0 and passes here; the status test after the page count catches it.
    if (fonts > 65535)
        refuse(path);
    for (quint32 i = 0; i < fonts; ++i) {
        QFont f;
        in >> f;
        resources->addFont(f);
    }
    quint32 images = 0;
    in >> images;
    if (images > 65535)
        refuse(path);
    for (quint32 i = 0; i < images; ++i) {
        QImage img;
        in >> img;
        resources->addImage(img);
    }
    quint32 pages = 0;
    in >> pages;
    if (in.status() != QDataStream::Ok || pages > kMaxCount)
        refuse(path);
    for (quint32 p = 0; p < pages; ++p) {
        qint32 number = 0;
        quint32 count = 0;
        in >> number >> count;
        // Tested before the reserve below, so that a damaged count cannot request memory for
        // billions of items.
        if (in.status() != QDataStream::Ok || count > kMaxCount)
            refuse(path);
        Page page(number, resources);
        page.items().reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            DisplayItem it;
            quint8 kind = 0;
            in >> kind >> it.align >> it.resource >> it.color >> it.x >> it.y >> it.w >> it.h >> it.text;
            // The raw byte is checked before it is cast to the enum.
            if (in.status() != QDataStream::Ok || kind > quint8(DisplayItem::Kind::Image) || it.align > 2)
                refuse(path);
            it.kind = DisplayItem::Kind(kind);
            // With 3 fonts, a text item may use 0 to 2; 3 is refused.
            if ((it.kind == DisplayItem::Kind::Text && it.resource >= fonts) || (it.kind == DisplayItem::Kind::Image && it.resource >= images))
                refuse(path);
            page.items().push_back(std::move(it));
        }
        doc->pages.push_back(std::move(page));
    }
    // Bytes left after the last page also mean a damaged file.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        refuse(path);
    return doc;
}

} // namespace r20::engine
