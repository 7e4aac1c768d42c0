#include "Global_Library.h"

#include "Connection.h"
#include "Cp1252.h"
#include "Dialect.h"
#include "Errors.h"
#include "Query.h"
#include "common/CompanyCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TGlobal_Library *Global_Library = nullptr;

namespace {
const QString kSetEmpresa = QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(:empresa); END;");

// A company code that is no key (NaN, a fraction, a negative, past 32 bits)
// is refused before anything runs: the plant's routine would take it, and
// a report would be made for a company that is none.
void checkCompanyCode(double code, const char *who)
{
    if (!r20::isCompanyCode(code))
        throw r20::GeneralError(QString::fromStdString(r20::companyCodeRefusal(
            who, QString::number(code, 'g', QLocale::FloatingPointShortest).toStdString())));
}

// A company the plant does not have would get a report of its own (empty,
// under the plant's header): refused.
void checkCompanyExists(r20::Connection &connection, double code)
{
    r20::Query q(connection);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM VALTO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :empresa"));
    q.bindInt32(QStringLiteral("empresa"), qint32(code));
    q.exec();
    if (!q.next() || q.value(0).toLongLong() == 0)
        throw r20::GeneralError(
            QStringLiteral("A empresa %1 não está cadastrada no banco de dados.").arg(qint64(code)));
}
} // namespace

TGlobal_Library::TGlobal_Library(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("Global_Library"));
    SQLconectionThreads = new r20::Connection(QStringLiteral("SQLconectionThreads"), this);
    SQLconectionThreads->beforeConnect = [this](r20::Connection &c) {
        SQLconectionThreadsBeforeConnect(c);
    };
    DBXConnection = new r20::Connection(QStringLiteral("DBXConnection"), this);
    DBXConnection->afterConnect = [this](r20::Connection &c) { DBXConnectionAfterConnect(c); };
    FormCreate(this);
}

TGlobal_Library::~TGlobal_Library()
{
    // Close explicitly so that the connections end before the QObject
    // children are torn down.
    DBXConnection->close();
    SQLconectionThreads->close();
}

void TGlobal_Library::FormCreate(QObject *) { SQLconectionThreads->close(); }

double TGlobal_Library::companyFromText(const QString &text)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

namespace {

// Larger than any settings file a person writes: a bigger one is not ours.
constexpr qint64 kMaxSettingsFile = 64 * 1024;

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/r20/r20.conf");
}

// The settings file's value for `key`: a string, a list (an unquoted comma),
// or null when there is no file or no such key. Only a regular file is
// read: opening a FIFO waits for a writer and a device may never end, and
// every session start reads this file. The open itself does not wait
// (O_NONBLOCK), so the type is checked before anything is read.
QVariant fileSetting(const QString &key)
{
    const QString file = settingsFile();
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QVariant();
        throw r20::GeneralError(QStringLiteral("Configuração inválida: não foi possível abrir %1: %2")
                                    .arg(file, QString::fromLocal8Bit(strerror(errno))));
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw r20::GeneralError(
            QStringLiteral("Configuração inválida: %1 não é um arquivo comum.").arg(file));
    if (st.st_size > kMaxSettingsFile)
        throw r20::GeneralError(QStringLiteral("Configuração inválida: %1 tem mais de %2 KB.")
                                    .arg(file)
                                    .arg(kMaxSettingsFile / 1024));
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(key);
}

// A setting from its environment variable, or else from the settings file;
// null when neither has it. A list (the file's "3,4") is no setting of ours:
// `refuse` says why with the setting's own message.
QString setting(const char *variable, const QString &key, const std::function<void()> &refuse)
{
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    const QVariant value = fileSetting(key);
    if (value.metaType().id() == QMetaType::QStringList)
        refuse();
    return value.toString();
}

// `minimum` 0 means a limit may be switched off with 0.
int secondsSetting(const char *variable, const QString &key, int defaultSeconds, int minimum = 0)
{
    const auto refuse = [&] {
        throw r20::GeneralError(QStringLiteral("Configuração inválida: %1 (%2) deve ser um número inteiro "
                                               "de segundos entre %3 e 86400%4.")
                                    .arg(QString::fromLatin1(variable), key)
                                    .arg(minimum)
                                    .arg(minimum == 0 ? QStringLiteral(" (0 = sem limite)") : QString()));
    };
    const QString text = setting(variable, key, refuse).trimmed();
    if (text.isEmpty())
        return defaultSeconds;
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < minimum || seconds > 86400)
        refuse();
    return seconds;
}

} // namespace

QString TGlobal_Library::rolePassword()
{
    const QString key = QStringLiteral("database/role_password");
    // The value is never quoted in the message.
    return setting(RolePasswordVariable, key, [&] {
        throw r20::GeneralError(QStringLiteral("Configuração inválida: %1 (%2) tem uma vírgula fora de "
                                               "aspas; escreva a senha entre aspas duplas.")
                                    .arg(settingsFile(), key));
    });
}

int TGlobal_Library::lockTimeoutSeconds()
{
    return secondsSetting(LockTimeoutVariable, QStringLiteral("database/lock_timeout"), DefaultLockTimeout);
}

int TGlobal_Library::statementTimeoutSeconds()
{
    return secondsSetting(StatementTimeoutVariable, QStringLiteral("database/statement_timeout"),
                          DefaultStatementTimeout);
}

int TGlobal_Library::printTimeoutSeconds()
{
    return secondsSetting(PrintTimeoutVariable, QStringLiteral("print/timeout"), DefaultPrintTimeout, 1);
}

void TGlobal_Library::DBXConnectionAfterConnect(r20::Connection &Sender)
{
    QSqlDatabase db = Sender.sqlDatabase();
    Sender.dialect().enableRole(db, QStringLiteral("VALTO_USER"), rolePassword());

    // A lock held by another session, or a runaway statement, must end in
    // an error rather than block the report (and a batch run) for ever.
    if (Sender.dialect().backend() == r20::Backend::Postgresql) {
        QSqlQuery limits(db);
        for (const auto &[name, seconds] : {std::pair{"lock_timeout", lockTimeoutSeconds()},
                                            std::pair{"statement_timeout", statementTimeoutSeconds()}}) {
            if (!limits.exec(QStringLiteral("SET %1 = %2").arg(QLatin1String(name)).arg(qint64(seconds) * 1000)))
                throw r20::DatabaseError(r20::driverMessage(limits.lastError()),
                                         limits.lastError().nativeErrorCode());
        }
        // The report sorts its whole main data set (and groups it first): at
        // the server's default memory for a sort, a month of a large plant
        // went to disk twice. This session's own setting, the server's
        // default left as it is.
        if (!limits.exec(QStringLiteral("SET work_mem = '%1kB'").arg(WorkMemKb)))
            throw r20::DatabaseError(r20::driverMessage(limits.lastError()),
                                     limits.lastError().nativeErrorCode());
    }

    r20::Query q(Sender);
    q.setSql(QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"));
    q.exec();
    q.setSql(kSetEmpresa);
    // A session reopened after a lost server gets the company the lost one
    // had, never silently "DEFAULT COMPANY" instead.
    const bool reopening = Sender.reopening() && &Sender == DBXConnection && m_empresaAtual;
    const QString texto = Sender.param(QStringLiteral("DEFAULT COMPANY"));
    const double empresa = reopening ? *m_empresaAtual : companyFromText(texto);
    // A company the host named is checked as SetEmpresa checks it; none
    // (or a text that is no number) stays the set-up's company 0.
    if (!reopening && empresa != 0) {
        checkCompanyCode(empresa, "DEFAULT COMPANY");
        checkCompanyExists(Sender, empresa);
    }
    q.bindDouble(QStringLiteral("empresa"), empresa);
    q.exec();
    if (&Sender == DBXConnection)
        m_empresaAtual = empresa;
}

void TGlobal_Library::SQLconectionThreadsBeforeConnect(r20::Connection &Sender)
{
    Sender.setParams(DBXConnection->params());
    Sender.setParam(QStringLiteral("EnableBCD"), QStringLiteral("False"));
}

void TGlobal_Library::SetEmpresa(double codigo_empresa)
{
    checkCompanyCode(codigo_empresa, "SetEmpresa");
    checkCompanyExists(*DBXConnection, codigo_empresa);
    r20::Query q(*DBXConnection);
    q.setSql(kSetEmpresa);
    q.bindDouble(QStringLiteral("empresa"), codigo_empresa);
    q.exec();
    m_empresaAtual = codigo_empresa;
}

QString TGlobal_Library::hostExecutableFolder()
{
    // The process's main program, never this shared library's own folder.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    QString folder = QFileInfo(exe.canonicalFilePath()).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    return folder;
}

void TGlobal_Library::SaveLog(const QString &msg, const QString &Nome)
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    QString base = m_logBase.isEmpty() ? hostExecutableFolder() : m_logBase;
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    const QString folder = base + QStringLiteral("LogPDV/");
    const QString day = now.toString(QStringLiteral("yyMMdd"));
    const QString fileName =
        folder + (Nome.isEmpty() ? QStringLiteral("Notificacoes_") : Nome) + day + QStringLiteral(".txt");

    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return;

    QByteArray text;
    if (msg.contains(QLatin1String("INICIO"))) {
        text = r20::toCp1252(msg) + "\r\n";
    } else if (msg.contains(QLatin1String("FIM"))) {
        text = r20::toCp1252(msg) + "\r\n\r\n";
    } else {
        text = r20::toCp1252(now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                             + QStringLiteral(" - ") + msg)
               + "\r\n";
    }

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw r20::IoError(QStringLiteral("Cannot open the log file %1: %2")
                               .arg(fileName, file.errorString()));
    if (file.write(text) != text.size()) {
        const QString why = file.errorString();
        file.close();
        throw r20::IoError(QStringLiteral("Cannot write the log file %1: %2").arg(fileName, why));
    }
    if (!file.flush()) {
        const QString why = file.errorString();
        file.close();
        throw r20::IoError(QStringLiteral("Cannot write the log file %1: %2").arg(fileName, why));
    }
    file.close();
}
