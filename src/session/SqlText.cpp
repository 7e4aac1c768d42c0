/*
 * Holds independent rewrites of statement text, each taking a string and returning a new one. The
 * scanners for parameters and for routine names both cut the text with split() and replace names
 * only in code runs. Joined in order, the runs give back the input exactly, so what a scanner does
 * not replace is copied through unchanged, except for comments that parameter scanning blanks out.
 * Block unwrapping instead matches a regular expression against the whole text.
 */
#include "SqlText.h"

#include <QRegularExpression>

namespace r20::sqltext {
namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
// '$' and '#' continue a routine name but not a parameter name, so :a#b yields the parameter a
// followed by the text #b.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

enum class Kind {
    Code,
    Literal,
    QuotedIdent,
    LineComment,
    BlockComment
};

struct Segment
{
    Kind kind;
    QString text;
};

// Splits the text into code and non-code runs. An unterminated literal or
// comment runs to the end of the text (the server will report it).
QList<Segment> split(const QString &sql)
{
    QList<Segment> out;
    QString code;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto flushCode = [&] {
        if (!code.isEmpty()) {
            out.append({Kind::Code, code});
            code.clear();
        }
    };
    while (i < n) {
        const QChar c = sql.at(i);
        // At the last character this is a null QChar, which equals neither '-' nor '*', so a final
        // '-' or '/' stays code.
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == u'\'' || c == u'"') {
            flushCode();
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) { // doubled quote
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Takes in the closing quote; when there is none, j is already n and the minimum keeps
            // it from passing the end.
            j = qMin(j + 1, n);
            out.append({c == u'\'' ? Kind::Literal : Kind::QuotedIdent, sql.mid(i, j - i)});
            i = j;
        } else if (c == u'-' && next == u'-') {
            flushCode();
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j; // the line break stays code
            out.append({Kind::LineComment, sql.mid(i, j - i)});
            i = j;
        } else if (c == u'/' && next == u'*') {
            flushCode();
            // The search starts past both opening characters, so the opening star cannot also
            // close the comment when a slash follows it directly.
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.append({Kind::BlockComment, sql.mid(i, j - i)});
            i = j;
        } else {
            code.append(c);
            ++i;
        }
    }
    flushCode();
    return out;
}

} // namespace

QString toPositional(const QString &sql, QStringList *namesInOrder)
{
    QString out;
    out.reserve(sql.size());
    for (const Segment &seg : split(sql)) {
        if (seg.kind == Kind::LineComment || seg.kind == Kind::BlockComment) {
            // A space replaces the dropped comment so that the words on either side stay apart: a
            // and b must not become ab.
            if (seg.text.contains(u':') || seg.text.contains(u'?'))
                out.append(u' ');
            else
                out.append(seg.text);
            continue;
        }
        if (seg.kind != Kind::Code) {
            out.append(seg.text);
            continue;
        }
        const QString &t = seg.text;
        const qsizetype n = t.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = t.at(i);
            // In x::int neither colon counts: the first is followed by a colon and the second is
            // preceded by one. In a = :id the name is id and one '?' is written.
            const bool param = c == u':' && i + 1 < n && isNameChar(t.at(i + 1))
                               && (i == 0 || t.at(i - 1) != u':');
            if (!param) {
                out.append(c);
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(t.at(j)))
                ++j;
            if (namesInOrder)
                namesInOrder->append(t.mid(i + 1, j - i - 1));
            out.append(u'?');
            i = j - 1;
        }
    }
    return out;
}

QString translateRoutines(const QString &sql, const RoutineTable &table)
{
    if (table.isEmpty())
        return sql;
    QString out;
    out.reserve(sql.size() + 16);
    for (const Segment &seg : split(sql)) {
        if (seg.kind != Kind::Code) {
            out.append(seg.text);
            continue;
        }
        const QString &t = seg.text;
        const qsizetype n = t.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = t.at(i);
            // A lookup begins only at the start of a chain, so the rest of a :name or of a word
            // after a dot is not taken for a routine. In 1E5 the E is passed over because a digit
            // precedes it.
            const bool startsName = isIdentStart(c) && (i == 0 || (!isIdentChar(t.at(i - 1)) && t.at(i - 1) != u'.' && t.at(i - 1) != u':'));
            if (!startsName) {
                out.append(c);
                ++i;
                continue;
            }
            // A dotted chain without blanks: SCHEMA.PACKAGE.ROUTINE.
            qsizetype j = i;
            for (;;) {
                while (j < n && isIdentChar(t.at(j)))
                    ++j;
                if (j + 1 < n && t.at(j) == u'.' && isIdentStart(t.at(j + 1))) {
                    ++j;
                    continue;
                }
                break;
            }
            const QString chain = t.mid(i, j - i);
            // The whole chain must match: with only GET_EMPRESA in the table,
            // VALTO.PKG_VALTO.GET_EMPRESA is copied as written.
            const auto it = table.constFind(chain.toUpper());
            if (it == table.constEnd()) {
                out.append(chain);
            } else {
                out.append(it->sql);
                if (it->bareCall) {
                    // k only looks ahead; scanning resumes at j, so blanks before a parenthesis
                    // are still copied.
                    qsizetype k = j;
                    while (k < n && t.at(k).isSpace())
                        ++k;
                    if (k >= n || t.at(k) != u'(')
                        out.append(QStringLiteral("()"));
                }
            }
            i = j;
        }
    }
    return out;
}

QString unwrapAnonymousBlock(const QString &sql)
{
    // Excluding ';' from the capture limits it to one statement: BEGIN p(:x); END; becomes SELECT
    // p(:x), while a block with two calls is left alone.
    static const QRegularExpression block(
        QStringLiteral(R"(^\s*BEGIN\s+([^;]+?)\s*;\s*END\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = block.match(sql);
    if (!m.hasMatch())
        return sql;
    return QStringLiteral("SELECT ") + m.captured(1);
}

QString completeDelete(const QString &sql)
{
    static const QRegularExpression bareDelete(QStringLiteral(R"(^(\s*DELETE)(\s+)(?!FROM\b))"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = bareDelete.match(sql);
    if (!m.hasMatch())
        return sql;
    return m.captured(1) + QStringLiteral(" FROM") + m.captured(2) + sql.mid(m.capturedEnd(0));
}

} // namespace r20::sqltext
