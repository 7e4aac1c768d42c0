/*
 * Turns the server text of a connection into its parts, writes those parts back as text, and opens
 * a Qt SQL connection from them. The URL scheme decides the backend first; parsing then fills
 * either the SQLite path or the PostgreSQL fields. One URL builder serves both the display form
 * and the form with credentials, so the two share their quoting rules. Both open calls end in one
 * routine and differ in whether a missing SQLite file is accepted. Failures are raised as
 * PlantError, with the server text put into the message in its redacted form.
 */
#include "plantserver.h"

#include "common/PasswordRedaction.h"
#include "planterror.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace r20db {

namespace {

// Accepts 1 to 65535: "5433" gives 5433, while "0", "65536", "abc" and an empty text throw. The
// server text is copied into the message, so the caller must pass it without its password.
int parsePort(const QString &text, const QString &serverText)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        throw PlantError(
            QStringLiteral("Endereço do servidor inválido (porta \"%1\"): %2").arg(text, serverText));
    return port;
}

} // namespace

Backend backendOf(const QString &serverTextIn)
{
    const QString serverText = serverTextIn.trimmed();
    // Both slashes are part of the match: "postgresql:/db" counts as a file name, which is why
    // SQLite paths are redacted too before they are shown.
    const bool postgresql = serverText.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
                            || serverText.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
    return postgresql ? Backend::Postgresql : Backend::Sqlite;
}

QString redactPasswords(const QString &text)
{
    const std::string bytes = text.toStdString();
    const std::string redacted = r20::redactPasswords(bytes);
    // Unchanged, the text is returned as given (no round trip through UTF-8).
    return redacted == bytes ? text : QString::fromStdString(redacted);
}

PlantServer PlantServer::parse(const QString &serverTextIn)
{
    const QString serverText = serverTextIn.trimmed();
    if (serverText.isEmpty())
        throw PlantError(QStringLiteral("Servidor do banco de dados não informado."));

    PlantServer s;
    if (backendOf(serverText) == Backend::Sqlite) {
        s.backend = Backend::Sqlite;
        // The prefix is seven characters long, so "sqlite:/data/p.db" gives "/data/p.db". The
        // prefix alone leaves an empty path, which is refused next.
        s.sqlitePath =
            serverText.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive) ? serverText.mid(7) : serverText;
        if (s.sqlitePath.isEmpty())
            throw PlantError(QStringLiteral("Caminho do arquivo SQLite vazio."));
        return s;
    }

    // QUrl takes an empty authority ("postgresql:///db") and percent-decodes
    // the parts for us; the password is only ever kept in memory.
    const QUrl url(serverText, QUrl::StrictMode);
    if (!url.isValid())
        throw PlantError(
            QStringLiteral("Endereço do servidor inválido: %1").arg(redactPasswords(serverText)));
    s.backend = Backend::Postgresql;
    s.user = url.userName(QUrl::FullyDecoded);
    s.password = url.password(QUrl::FullyDecoded);
    s.host = url.host(QUrl::FullyDecoded);
    if (url.port() != -1)
        s.port = url.port();
    s.database = url.path(QUrl::FullyDecoded);
    if (s.database.startsWith(QLatin1Char('/')))
        s.database.remove(0, 1);
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("host"))
            s.host = item.second;
        else if (item.first == QLatin1String("port"))
            s.port = parsePort(item.second, s.displayText());
        else if (item.first == QLatin1String("dbname"))
            s.database = item.second;
        else if (item.first == QLatin1String("user"))
            s.user = item.second;
        else if (item.first == QLatin1String("password"))
            s.password = item.second;
    }
    // Checked after the query items, because "dbname" may supply the name that the path lacks.
    if (s.database.isEmpty())
        throw PlantError(QStringLiteral("Endereço do servidor sem nome de banco de dados: %1")
                             .arg(s.displayText()));
    return s;
}

static bool isPlainHostName(const QString &host)
{
    for (const QChar c : host) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'_';
        if (!ok)
            return false;
    }
    if (host.isEmpty())
        return true;
    // The URL form also rewrites some names ("55432" reads as 0.0.216.136).
    QUrl url(QStringLiteral("postgresql://h/"));
    url.setHost(host, QUrl::StrictMode);
    // QUrl lowercases host names, so the comparison ignores case; a host that was rewritten in any
    // other way fails here and is written as a query item instead.
    return url.isValid() && url.host().compare(host, Qt::CaseInsensitive) == 0;
}

static QString buildUrl(const PlantServer &s, bool withPassword)
{
    // A mistyped URL is taken for a file name: it may still hold a password.
    if (s.isSqlite())
        return withPassword ? s.sqlitePath : redactPasswords(s.sqlitePath);
    QString text = QStringLiteral("postgresql://");
    // A password without a user name is kept too (libpq then logs in as
    // the system user): ":secret@".
    if (!s.user.isEmpty() || (withPassword && !s.password.isEmpty())) {
        // Encoding keeps separators inside a value from ending it early: the user "a@b" is written
        // "a%40b", and parse() decodes it again.
        text += QString::fromLatin1(QUrl::toPercentEncoding(s.user));
        if (withPassword && !s.password.isEmpty())
            text += QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(s.password));
        text += QLatin1Char('@');
    }
    // A socket folder, an IPv6 address or any host with characters a host
    // name cannot hold would not read back from the authority part: it
    // goes into the query, as libpq reads it.
    const bool socket = s.host.startsWith(QLatin1Char('/')) || !isPlainHostName(s.host);
    if (!socket) {
        text += s.host;
        if (s.port != -1)
            text += QLatin1Char(':') + QString::number(s.port);
    }
    text += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(s.database));
    if (socket) {
        text +=
            QStringLiteral("?host=") + QString::fromLatin1(QUrl::toPercentEncoding(s.host, "/"));
        if (s.port != -1)
            text += QStringLiteral("&port=") + QString::number(s.port);
    }
    return text;
}

QString PlantServer::displayText() const
{
    return buildUrl(*this, false);
}
QString PlantServer::toUrl() const
{
    return buildUrl(*this, true);
}

PlantServer PlantServer::withDatabase(const QString &name) const
{
    PlantServer s = *this;
    // The name is taken as it is, not percent-encoded: buildUrl() does the encoding when the
    // address is written.
    s.database = name;
    return s;
}

static QSqlDatabase openImpl(const PlantServer &s, const QString &connectionName,
                             const QString &user, const QString &password, bool create)
{
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db;
    if (s.isSqlite()) {
        // SQLite creates a missing file when it opens it, so a mistyped path would otherwise yield
        // an empty database. The check comes before addDatabase(), so there is no connection to
        // take back when it throws.
        if (!create && !QFileInfo(s.sqlitePath).isFile())
            throw PlantError(QStringLiteral("Arquivo do banco de dados não encontrado: %1")
                                 .arg(s.displayText()));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(s.sqlitePath);
        // Several report runs may read while r20-plant or another tool
        // writes; wait for a lock rather than fail at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setDatabaseName(s.database);
        if (!s.host.isEmpty())
            db.setHostName(s.host);
        if (s.port != -1)
            db.setPort(s.port);
        // A user given by the caller brings their own password, even an empty one, so the password
        // from the URL is not sent with another user's name.
        const bool own = !user.isEmpty();
        db.setUserName(own ? user : s.user);
        db.setPassword(own ? password : s.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=r20"));
    }
    if (!db.open()) {
        const QString error = db.lastError().text().simplified();
        // The handle has to let go of the connection before removeDatabase(), or Qt warns that it
        // is still in use. The error text is read earlier because it comes from that same
        // connection.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw PlantError(
            QStringLiteral("Não foi possível conectar a %1: %2").arg(s.displayText(), error));
    }
    return db;
}

QSqlDatabase PlantServer::open(const QString &connectionName, const QString &user,
                               const QString &password) const
{
    return openImpl(*this, connectionName, user, password, false);
}

QSqlDatabase PlantServer::openForWriting(const QString &connectionName) const
{
    return openImpl(*this, connectionName, QString(), QString(), true);
}

} // namespace r20db
