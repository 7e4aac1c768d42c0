#include "Errors.h"

namespace r20 {

Error::Error(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}

DatabaseError::DatabaseError(const QString &driverMessage, const QString &nativeCode)
    : Error(driverMessage), m_nativeCode(nativeCode)
{
}

} // namespace r20
