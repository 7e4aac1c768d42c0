// Where the plant database lives: the "SERVER NAME" text of the connection.
//
//   postgresql://[user[:password]@][host][:port]/dbname[?host=/socket/dir&port=N]
//       selects PostgreSQL (libpq URL conventions: percent-decoding applies,
//       a "host" query item names a unix-socket folder and wins over the
//       authority part, as does a "port" item). "postgres://" is accepted too.
//   anything else
//       is a SQLite file path; an optional "sqlite:" prefix is stripped.
#pragma once

#include <QString>

class QSqlDatabase;

namespace r20db {

// The database product behind a plant.
enum class Backend {
    Sqlite,
    Postgresql
};

// The backend a server text selects, as described above (surrounding
// blanks ignored; never throws: a text that is no PostgreSQL address, even
// an empty one, names a SQLite file).
Backend backendOf(const QString &serverText);

struct PlantServer
{
    using Backend = r20db::Backend;

    Backend backend = Backend::Sqlite;
    QString sqlitePath; // SQLite: the file
    QString host;       // PostgreSQL: host name or unix-socket folder; empty = libpq default
    int port = -1;      // PostgreSQL: -1 = default
    QString database;   // PostgreSQL: database name
    QString user;       // PostgreSQL: user in the URL (may be empty)
    QString password;   // PostgreSQL: password in the URL (may be empty)

    bool isSqlite() const { return backend == Backend::Sqlite; }
    bool isPostgresql() const { return backend == Backend::Postgresql; }

    // Parses a server text; throws PlantError on an empty text or a
    // malformed postgresql URL (no database name, bad port).
    static PlantServer parse(const QString &serverText);

    // The server text written back, without the password (safe to show or log).
    QString displayText() const;

    // The server text written back with its credentials, for handing a
    // plant to another program (never log it).
    QString toUrl() const;

    // The same server with another database name (PostgreSQL only).
    PlantServer withDatabase(const QString &name) const;

    // Adds and opens a QSqlDatabase under connectionName (replacing any
    // connection of that name). PostgreSQL: user/password, when user is not
    // empty, override those of the URL. SQLite: the file must exist (a
    // missing file is an error, never silently created); user/password are
    // not checked by SQLite and only recorded by prepareSession for the
    // session user. Throws PlantError with the driver's message on failure
    // (and removes the connection again).
    QSqlDatabase open(const QString &connectionName, const QString &user = QString(),
                      const QString &password = QString()) const;

    // Same as open() but a missing SQLite file is created (used by r20-plant).
    QSqlDatabase openForWriting(const QString &connectionName) const;
};

// `text` with every password it may carry replaced by "***": the
// user-info password of a URL, also of a malformed one or one with fewer
// slashes ("postgresql:/user:password@..."), the value of a "password"
// query item (its name compared without regard to case, percent-decoded)
// and of a "password" keyword of the key=value form ("host=h password=pw").
// The rule is r20::redactPasswords (PasswordRedaction.h), which r20-host
// shares. For any message or log line that shows a server text.
QString redactPasswords(const QString &text);

} // namespace r20db
