// The connection parameter text handed to DBSyncXE.
#include "host/ConnectionText.h"

#include <QTest>

using r20::ConnectionText;

class TstConnectionText : public QObject
{
    Q_OBJECT
private slots:
    void values_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        const QByteArray std = "SERVER NAME=plant.db\r\nUSER NAME=ana\r\nPASSWORD=x\r\nDEFAULT COMPANY=15";
        QTest::newRow("server") << std << "SERVER NAME"
                                << "plant.db" << true;
        QTest::newRow("company as text") << std << "DEFAULT COMPANY"
                                         << "15" << true;
        QTest::newRow("lower-case names accepted")
            << QByteArray("server name=a\nuser name=b") << "USER NAME"
            << "b" << true;
        QTest::newRow("asked in lower case") << std << "password"
                                             << "x" << true;
        // Everything after the first '=' is the value.
        QTest::newRow("value holding =") << QByteArray("PASSWORD=a=b==\r\n") << "PASSWORD"
                                         << "a=b==" << true;
        QTest::newRow("missing name is empty") << std << "ROLE"
                                               << "" << false;
        QTest::newRow("empty value") << QByteArray("DEFAULT COMPANY=\r\n") << "DEFAULT COMPANY"
                                     << "" << true;
        QTest::newRow("first match wins") << QByteArray("USER NAME=um\nuser name=dois") << "USER NAME"
                                          << "um" << true;
        // Names are not trimmed: " USER NAME" is another name.
        QTest::newRow("blank before the name") << QByteArray(" USER NAME=x") << "USER NAME"
                                               << "" << false;
        QTest::newRow("blank before =") << QByteArray("USER NAME =x") << "USER NAME"
                                        << "" << false;
        QTest::newRow("blanks in the value kept") << QByteArray("USER NAME= ana ") << "USER NAME"
                                                  << " ana " << true;
        QTest::newRow("CR alone separates") << QByteArray("A=1\rUSER NAME=cr\rB=2") << "USER NAME"
                                            << "cr" << true;
        QTest::newRow("LF alone separates") << QByteArray("A=1\nUSER NAME=lf") << "USER NAME"
                                            << "lf" << true;
        QTest::newRow("line without =") << QByteArray("USER NAME\r\nUSER NAME=y") << "USER NAME"
                                        << "y" << true;
        QTest::newRow("empty text") << QByteArray("") << "SERVER NAME"
                                    << "" << false;
        // Windows-1252: 0xE7 is ç, 0x80 the euro sign.
        QTest::newRow("Windows-1252 bytes")
            << QByteArray("PASSWORD=cora\xe7\xe3o\x80") << "PASSWORD" << QString::fromUtf8("coração€") << true;
        QTest::newRow("undefined 1252 byte")
            << QByteArray("PASSWORD=a\x81") << "PASSWORD" << QString::fromUtf8("a\u0081") << true;
    }
    void values()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, present);
        const ConnectionText t = ConnectionText::fromHostBytes(text.constData());
        QCOMPARE(t.value(name), value);
        QCOMPARE(t.contains(name), present);
    }

    void nullTextReadsEmpty()
    {
        const ConnectionText t = ConnectionText::fromHostBytes(nullptr);
        QVERIFY(t.pairs().isEmpty());
        QCOMPARE(t.value(QStringLiteral("SERVER NAME")), QString());
    }
};

QTEST_GUILESS_MAIN(TstConnectionText)
#include "tst_connectiontext.moc"
