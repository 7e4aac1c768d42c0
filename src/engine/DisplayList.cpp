/*
 * Stores the fonts and images that display items refer to by index, and reads a page's text back
 * out. Items carry only the index, so the query methods of Page resolve it through the shared
 * Resources and hand out self-contained TextRun copies. Queries walk the items in stored order,
 * which is the painting order.
 */
#include "DisplayList.h"

#include "Definition.h"

namespace r20::engine {

// Entries are only appended, so an index already written into an item keeps its meaning.
quint16 Resources::fontIndex(const QFont &font)
{
    // A handful of fonts per report: a linear scan beats hashing font keys.
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == font)
            return quint16(i);
    }
    m_fonts.push_back(font);
    return quint16(m_fonts.size() - 1);
}

quint16 Resources::imageIndex(const QImage &image)
{
    for (size_t i = 0; i < m_images.size(); ++i) {
        // cacheKey matches copies that share the same image data without comparing pixels; equal
        // pictures loaded separately get separate entries.
        if (m_images[i].cacheKey() == image.cacheKey())
            return quint16(i);
    }
    m_images.push_back(image);
    return quint16(m_images.size() - 1);
}

Page::Page(int number, std::shared_ptr<const Resources> resources)
    : m_number(number), m_resources(std::move(resources))
{
}

static TextRun toRun(const DisplayItem &it, const Resources &res)
{
    // The font lookup is bounds-checked and throws on an index the resources do not hold.
    return TextRun{QRectF(it.x, it.y, it.w, it.h), res.font(it.resource), HAlign(it.align), it.text,
                   QColor::fromRgba(it.color)};
}

std::vector<TextRun> Page::texts() const
{
    std::vector<TextRun> out;
    for (const DisplayItem &it : m_items) {
        if (it.kind == DisplayItem::Kind::Text)
            out.push_back(toRun(it, *m_resources));
    }
    return out;
}

std::optional<TextRun> Page::findText(const QString &text) const
{
    for (const DisplayItem &it : m_items) {
        if (it.kind == DisplayItem::Kind::Text && it.text == text)
            return toRun(it, *m_resources);
    }
    return std::nullopt;
}

std::vector<TextRun> Page::findAllTexts(const QString &text) const
{
    std::vector<TextRun> out;
    for (const DisplayItem &it : m_items) {
        if (it.kind == DisplayItem::Kind::Text && it.text == text)
            out.push_back(toRun(it, *m_resources));
    }
    return out;
}

QString Page::flatText() const
{
    QStringList parts;
    for (const DisplayItem &it : m_items) {
        if (it.kind == DisplayItem::Kind::Text)
            parts << it.text;
    }
    return parts.join(QLatin1Char('|'));
}

// Fonts and images are left out, since they belong to the Resources shared between pages.
size_t Page::memoryBytes() const
{
    size_t bytes = sizeof(Page) + m_items.capacity() * sizeof(DisplayItem);
    for (const DisplayItem &it : m_items) {
        // Texts shared with the definition (labels) cost nothing extra;
        // count every payload anyway, an upper bound is what we want.
        if (!it.text.isEmpty())
            bytes += sizeof(QChar) * size_t(it.text.capacity()) + 24;
    }
    return bytes;
}

} // namespace r20::engine
