// Reading the parts of a workbook for tests of the spreadsheet output:
// one member of the ZIP archive, and the shared strings as a spreadsheet
// shows them.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace r20test {

// One member of a ZIP archive, through Python's zipfile (a test tool).
inline QByteArray zipMember(const QString &zip, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
             zip, member});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// The texts of the shared-strings part, as a spreadsheet shows them: read
// by an XML parser (which fails on anything XML 1.0 forbids), then the
// format's "_xHHHH_" escapes decoded. Empty with `error` set when the part
// is not valid XML.
inline QStringList sharedStrings(const QByteArray &xml, QString &error)
{
    QStringList texts;
    QXmlStreamReader reader(xml);
    QString current;
    bool inText = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            current.clear();
        else if (reader.isStartElement() && reader.name() == QLatin1String("t"))
            inText = true;
        else if (reader.isEndElement() && reader.name() == QLatin1String("t"))
            inText = false;
        else if (reader.isCharacters() && inText)
            current += reader.text();
        else if (reader.isEndElement() && reader.name() == QLatin1String("si"))
            texts << current;
    }
    if (reader.hasError()) {
        error = reader.errorString();
        return {};
    }
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    for (QString &t : texts) {
        QString shown;
        qsizetype at = 0;
        for (auto it = escape.globalMatch(t); it.hasNext();) {
            const auto m = it.next();
            shown += t.mid(at, m.capturedStart() - at) + QChar(char16_t(m.captured(1).toUInt(nullptr, 16)));
            at = m.capturedEnd();
        }
        t = shown + t.mid(at);
    }
    return texts;
}

} // namespace r20test
