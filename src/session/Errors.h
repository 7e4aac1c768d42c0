// Exceptions of the library. Errors travel to the caller as C++ exceptions,
// across the C exports too: a host catches std::exception and shows what().
#pragma once

#include <QString>

#include <exception>

namespace r20 {

// Base of every error the library raises. what() is the message in UTF-8,
// bounded: a message quoting a huge input (a server text of megabytes) keeps
// its start and says how much was left out.
class Error : public std::exception
{
public:
    explicit Error(const QString &message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// An error reported by the database or its driver. The common failures
// staff can act on (wrong user or password, a server that does not answer,
// a connection lost, a file that is not a plant, a plant file missing) get a
// Portuguese summary() saying what happened and what to do; detail() keeps
// the driver's text, cleaned to one line and bounded. message() (and what())
// is the summary, a line break and the detail; a failure not recognised
// keeps the driver's text alone as its summary, with no detail.
class DatabaseError : public Error
{
public:
    // `server`: the plant's address as the user gave it (password-free),
    // named by the messages about reaching it.
    explicit DatabaseError(const QString &driverMessage, const QString &nativeCode = {},
                           const QString &server = {});
    const QString &nativeCode() const noexcept { return m_nativeCode; }
    const QString &summary() const noexcept { return m_summary; }
    const QString &detail() const noexcept { return m_detail; }

private:
    QString m_nativeCode;
    QString m_summary;
    QString m_detail;
};

// A plain error with a message and no code ("Tipo de dado inválido!").
class GeneralError : public Error
{
public:
    using Error::Error;
};

// Opening, creating, writing or closing a file failed.
class IoError : public Error
{
public:
    using Error::Error;
};

} // namespace r20
