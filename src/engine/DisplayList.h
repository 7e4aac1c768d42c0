#pragma once

// Generated pages: display lists in millimetres from the paper's top-left
// corner, replayed by every device (PagePainter.h). Small on purpose: a
// cached page holds items, not images.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace r20::engine {

enum class HAlign;

struct DisplayItem
{
    enum class Kind : quint8 {
        Text,
        Line,
        Rect,
        Image
    };

    Kind kind = Kind::Text;
    quint8 align = 0;     // Text: 0 left, 1 centre, 2 right within the box
    quint16 resource = 0; // Text: font index; Image: image index; Line: width in 1/100 pt
    QRgb color = 0xff000000;
    // Text/Rect/Image: the box. Line: from (x, y) to (x + w, y + h).
    float x = 0, y = 0, w = 0, h = 0;
    QString text; // Text only; already formatted and clipped to the box
};

// Fonts and images that items refer to by index; shared by every page of
// one document.
class Resources
{
public:
    quint16 fontIndex(const QFont &font);
    quint16 imageIndex(const QImage &image);
    // Appends without looking for an equal entry (reading an archive keeps
    // the indexes it was written with).
    void addFont(const QFont &font) { m_fonts.push_back(font); }
    void addImage(const QImage &image) { m_images.push_back(image); }
    const QFont &font(quint16 index) const { return m_fonts.at(index); }
    const QImage &image(quint16 index) const { return m_images.at(index); }
    int fontCount() const { return int(m_fonts.size()); }
    int imageCount() const { return int(m_images.size()); }

private:
    std::vector<QFont> m_fonts;
    std::vector<QImage> m_images;
};

// A text run as tests and tools see it.
struct TextRun
{
    QRectF box; // mm from the paper's top-left
    QFont font;
    HAlign align;
    QString text;
    QColor color;
};

class Page
{
public:
    Page(int number, std::shared_ptr<const Resources> resources);

    int number() const { return m_number; } // 1-based over the whole document
    const std::vector<DisplayItem> &items() const { return m_items; }
    std::vector<DisplayItem> &items() { return m_items; }
    const Resources &resources() const { return *m_resources; }

    std::vector<TextRun> texts() const;
    // The first text run whose text equals `text`, in painting order.
    std::optional<TextRun> findText(const QString &text) const;
    std::vector<TextRun> findAllTexts(const QString &text) const;
    // Every text in painting order joined by '|', for one-line comparisons.
    QString flatText() const;
    // Approximate heap and inline bytes held by this page's display list.
    size_t memoryBytes() const;

private:
    int m_number;
    std::shared_ptr<const Resources> m_resources;
    std::vector<DisplayItem> m_items;
};

// The pages of one generation: the page cache the preview moves over.
class Document
{
public:
    QSizeF pageSizeMm; // paper size
    std::vector<Page> pages;
    bool cancelled = false; // generation stopped by its caller; pages are those made so far
    bool noRecords = false; // the main pipeline had no row: the pages hold what prints without data

    int pageCount() const { return int(pages.size()); }
    const Page &page(int index) const { return pages.at(size_t(index)); }
};

} // namespace r20::engine
