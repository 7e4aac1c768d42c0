// Error type of the plant database layer.
#pragma once

#include <QString>
#include <stdexcept>

namespace r20db {

// Thrown by every routine of this folder on failure. what() is UTF-8; the
// message is meant for a person (one line, no secrets: passwords are never
// part of it).
class PlantError : public std::runtime_error
{
public:
    explicit PlantError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace r20db
