#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>

class QRawFont;

namespace r20::engine {

enum class HAlign;

// Width in pixels of `text` in `raw` from glyph advances (design metrics,
// kerned), optionally with the glyphs and advances; -1 when the text needs
// real shaping (a glyph the font lacks, combining marks, surrogates).
double textAdvance(const QRawFont &raw, const QString &text, QList<quint32> *glyphs = nullptr,
                   QList<QPointF> *advances = nullptr);

// Device-independent text metrics in millimetres. Fonts are measured
// unhinted at a large reference size and scaled, so a width does not
// depend on the screen's DPI and matches what the PDF and printer draw.
// Needs a QGuiApplication (the font database).
class TextMeasurer
{
public:
    TextMeasurer();
    ~TextMeasurer();

    double width(const QFont &font, const QString &text);
    double lineHeight(const QFont &font); // distance between memo lines

    // Word-wraps at blanks (and breaks at newlines) to `widthMm`. A single
    // word wider than the box stays whole on its own line.
    QStringList wrap(const QFont &font, const QString &text, double widthMm);

    // Drops whole characters (code points: a surrogate pair stays whole)
    // that would fall outside a box of `widthMm`, from the side opposite the
    // alignment's anchor (both sides when centred, the end first). O(n log n)
    // in the text's length, so a huge field value clips as fast as a short one.
    QString clip(const QFont &font, const QString &text, double widthMm, HAlign align);

private:
    QString clipUncached(const QFont &font, const QString &text, double widthMm, HAlign align);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace r20::engine
