// Reads a fuzzer's byte string as a few choices and texts. Plain C++ and Qt,
// so that ordinary tests can replay a corpus with the same decoding.
//
// Texts are UTF-8 runs ended by the byte 0x1F (unit separator) or the end of
// the input; invalid UTF-8 becomes U+FFFD as QString::fromUtf8 reads it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace r20fuzz {

class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size)
        : m_data(reinterpret_cast<const char *>(data)), m_size(size)
    {
    }
    explicit FuzzInput(const QByteArray &bytes) : m_data(bytes.constData()), m_size(size_t(bytes.size())) {}

    bool atEnd() const { return m_pos >= m_size; }

    // One byte (0 once the input is used up).
    uint8_t byte() { return atEnd() ? 0 : uint8_t(m_data[m_pos++]); }
    // A value in 0..count-1 from one byte.
    int choice(int count) { return count <= 0 ? 0 : byte() % count; }

    // The bytes up to the next 0x1F (not included) or the end.
    QByteArray bytes()
    {
        const size_t start = m_pos;
        while (m_pos < m_size && m_data[m_pos] != '\x1f')
            ++m_pos;
        QByteArray out(m_data + start, qsizetype(m_pos - start));
        if (m_pos < m_size)
            ++m_pos; // the separator
        return out;
    }
    QString text() { return QString::fromUtf8(bytes()); }
    // Everything not read yet, as text.
    QString rest()
    {
        const size_t start = m_pos;
        m_pos = m_size;
        return QString::fromUtf8(m_data + start, qsizetype(m_size - start));
    }

private:
    const char *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace r20fuzz
