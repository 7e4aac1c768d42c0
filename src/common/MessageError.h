// An error that carries a message meant for a person: the common base of the
// error types of the layers that do not use the library's r20::Error (the
// report engine and the plant database), so that each keeps its own type to
// catch while the message handling is written once.
#pragma once

#include <QString>
#include <stdexcept>

namespace r20 {

// what() is the message in UTF-8.
class MessageError : public std::runtime_error
{
public:
    explicit MessageError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace r20
