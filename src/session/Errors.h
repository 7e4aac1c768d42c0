// Exceptions of the library. Errors travel to the caller as C++ exceptions,
// across the C exports too: a host catches std::exception and shows what().
#pragma once

#include <QString>

#include <exception>

namespace r20 {

// Base of every error the library raises. what() is the message in UTF-8.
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

// An error reported by the database or its driver. message() is the
// driver's text as it stands, so the host sees what the server said.
class DatabaseError : public Error
{
public:
    explicit DatabaseError(const QString &driverMessage, const QString &nativeCode = {});
    const QString &nativeCode() const noexcept { return m_nativeCode; }

private:
    QString m_nativeCode;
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
