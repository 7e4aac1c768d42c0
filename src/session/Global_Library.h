// The session data module: owns the session connection DBXConnection, on
// which every query of the library runs, prepares each new database
// session, switches the company and keeps the local notification log.
// One instance, Global_Library, lives from library start-up to LibExit.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace r20 {
class Connection;
}

class TGlobal_Library : public QObject
{
    Q_OBJECT
public:
    // The role password comes from this environment variable, or else from
    // the key "database/role_password" of the settings file
    // $XDG_CONFIG_HOME/r20/r20.conf (~/.config/r20/r20.conf). It is never
    // shown, logged or put into a message. The file is read only when it is
    // a regular file of at most 64 KB; anything else there (a FIFO, a
    // folder, a device) or a value that reads as a list (a comma outside
    // quotes) is an error, raised when a setting is read.
    static constexpr const char *RolePasswordVariable = "R20_ROLE_PASSWORD";

    // How long, in whole seconds, a PostgreSQL session waits for a lock
    // another session holds, and how long one statement may run, before
    // the server cancels it (0 = no limit). From these environment
    // variables, or else the keys "database/lock_timeout" and
    // "database/statement_timeout" of the same settings file; by default
    // the constants below. A value that is not a whole number of seconds
    // from 0 to 86400 is an error when the session opens.
    static constexpr const char *LockTimeoutVariable = "R20_LOCK_TIMEOUT";
    static constexpr const char *StatementTimeoutVariable = "R20_STATEMENT_TIMEOUT";
    static constexpr int DefaultLockTimeout = 30;
    static constexpr int DefaultStatementTimeout = 600;
    static int lockTimeoutSeconds();
    static int statementTimeoutSeconds();
    // PostgreSQL: memory a sort or hash of this session may take before it
    // goes to disk (work_mem), in kB.
    static constexpr int WorkMemKb = 64 * 1024;

    // How long, in whole seconds, a print without a dialog waits for the
    // print server (to connect, and for each of its answers) before it fails
    // with a message naming the server: R20_PRINT_TIMEOUT, or else the key
    // "print/timeout" of the same settings file; by default the constant
    // below. A value that is not a whole number of seconds from 1 to 86400
    // is an error when the print starts: a print must never wait for ever.
    static constexpr const char *PrintTimeoutVariable = "R20_PRINT_TIMEOUT";
    static constexpr int DefaultPrintTimeout = 30;
    static int printTimeoutSeconds();

    explicit TGlobal_Library(QObject *owner = nullptr);
    ~TGlobal_Library() override;

    // Second connection, closed at creation and never opened by this
    // library; whoever opens it gets a copy of DBXConnection's parameters.
    r20::Connection *SQLconectionThreads = nullptr;
    // The session connection.
    r20::Connection *DBXConnection = nullptr;

    // Makes codigo_empresa the session's current company. The parameter
    // "DEFAULT COMPANY" keeps its value. Database errors reach the caller.
    // A session reopened after a lost server gets this company back. A code
    // that is not a whole number from 0 to 2147483647 (NaN, ±inf, 2.5, -1,
    // 2^31) is refused before anything runs, and a company the plant does
    // not have (VALTO_FIS.EMPRESA) is refused: GeneralError, the company
    // stays as it was.
    void SetEmpresa(double codigo_empresa);

    // Appends msg to <host executable folder>/LogPDV/<Nome or
    // "Notificacoes_">yymmdd.txt, in Windows-1252 with CR LF line ends:
    // a message holding "INICIO" is written as it stands; one holding "FIM"
    // is followed by an empty line; any other gets a "dd/mm/yyyy hh:mm:ss - "
    // time stamp. A log folder that cannot be created is skipped silently;
    // failing to open, write or close the file raises r20::IoError.
    void SaveLog(const QString &msg, const QString &Nome = QString());

    // Event handlers.
    void FormCreate(QObject *Sender);
    // Session set-up: role, national language settings, current company from
    // "DEFAULT COMPANY" (0 when missing, empty or not a number in the
    // locale's format; any other value is checked as SetEmpresa checks it). The first failing statement ends it and its error
    // reaches whoever opened the connection. On a session reopened after a
    // lost server (Connection::reopening) the company is the one the lost
    // session had (the last SetEmpresa, else the set-up's); failing to set
    // it fails the reopen.
    void DBXConnectionAfterConnect(r20::Connection &Sender);
    void SQLconectionThreadsBeforeConnect(r20::Connection &Sender);

    // The company code the set-up takes from a "DEFAULT COMPANY" text.
    static double companyFromText(const QString &text);
    static QString rolePassword();
    // Folder of the process's executable (not of this library), with a
    // trailing '/'.
    static QString hostExecutableFolder();

    // Seams for tests: the clock SaveLog reads (local time) and the folder
    // that replaces the executable's folder.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setLogBaseFolder(const QString &folder) { m_logBase = folder; }

private:
    std::function<QDateTime()> m_clock;
    // The company current in DBXConnection's session, once one was set.
    std::optional<double> m_empresaAtual;
    QString m_logBase;
};

// The library's single session data module; null before start-up and
// after LibExit.
extern TGlobal_Library *Global_Library;
