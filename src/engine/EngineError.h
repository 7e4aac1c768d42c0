#pragma once

#include <QString>
#include <stdexcept>

namespace r20::engine {

// A fault in a report definition or its data (unknown field, non-numeric
// value under a sum, unwritable output file). The message is meant for the
// user and travels to whoever called generate() or the device.
class EngineError : public std::runtime_error
{
public:
    explicit EngineError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace r20::engine
