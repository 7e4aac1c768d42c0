/*
 * Turns a driver's raw error text into the message the library's exceptions carry. The text is
 * first flattened to one line, then matched against known phrases and SQLSTATE codes to pick a
 * Portuguese summary. Summary and detail are cut to length and joined by a line break, and the
 * base class stores the result. The constructor then splits that stored message again to fill its
 * own fields.
 */
#include "Errors.h"

#include <QRegularExpression>

namespace r20 {

namespace {

// Enough for any real message and its quoted input; a person reads no more.
constexpr qsizetype kMaxMessage = 2000;

// The note about omitted characters comes on top of the limit, so a result can be slightly longer
// than it: 2500 units with limit 2000 keep 2000 and report 500. The limit must be at least 1.
QString bounded(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // Steps back one unit when the cut would fall inside a surrogate pair, which would leave half
    // a character.
    qsizetype cut = limit;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("… (mais %1 caracteres omitidos)").arg(text.size() - cut);
}

// The driver's text as one line: PostgreSQL's continuation lines (a tab
// before "This probably means…"), Qt's empty "()" and repeated blanks go.
QString oneLine(const QString &text)
{
    QString t = text;
    // Removed before simplified(), which then closes the gap: "a () b" becomes "a  b", then "a b".
    static const QRegularExpression emptyParens(QStringLiteral("\\(\\s*\\)"));
    t.remove(emptyParens);
    return t.simplified();
}

// The parts must be written in lower case, since they are compared with lowered text.
bool any(const QString &lower, std::initializer_list<const char *> parts)
{
    for (const char *p : parts)
        if (lower.contains(QString::fromUtf8(p)))
            return true;
    return false;
}

// Brings its own leading space, so a message without a server shows no gap.
QString where(const QString &server) { return server.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(server); }

// What staff read for the failures they can do something about; empty for
// the rest, which keep the driver's words.
QString summaryOf(const QString &text, const QString &code, const QString &server)
{
    // The first match wins, so the order counts: "could not connect to server: password
    // authentication failed" is reported as a login failure, not as a silent server.
    const QString lower = text.toLower();
    if (code == QLatin1String("28P01") || code == QLatin1String("28000")
        || any(lower, {"password authentication failed", "no password supplied", "authentication failed for user"})
        || (lower.contains(QLatin1String("role \"")) && lower.contains(QLatin1String("does not exist"))))
        return QStringLiteral("Usuário ou senha inválidos no banco de dados%1. Confira o usuário e digite a "
                              "senha de novo.")
            .arg(where(server));
    if (code.startsWith(QLatin1String("57P0"))
        || any(lower, {"terminating connection", "server closed the connection unexpectedly",
                       "no connection to the server", "connection to server was lost", "could not receive data",
                       "could not send data", "sessão com o banco de dados não está aberta"}))
        return QStringLiteral("A conexão com o banco de dados foi perdida%1. Tente de novo: a próxima ação "
                              "reconecta; se o erro continuar, avise o suporte.")
            .arg(where(server));
    if (any(lower, {"connection refused", "could not connect", "timeout expired", "could not translate host name",
                    "no route to host", "network is unreachable", "no such file or directory"}))
        return QStringLiteral("O servidor do banco de dados%1 não responde. Confira o endereço e se o servidor "
                              "está ligado e acessível pela rede; se estiver, avise o suporte.")
            .arg(where(server));
    if (any(lower, {"file is not a database", "não é um banco de dados sqlite", "no such table: valto",
                    "schema \"valto", "relation \"valto", "unknown database valto"}))
        return QStringLiteral("O banco de dados informado%1 não é o banco de dados da planta. Confira o nome do "
                              "arquivo ou do servidor.")
            .arg(where(server));
    if (lower.startsWith(QStringLiteral("arquivo do banco de dados não encontrado")))
        return QStringLiteral("O arquivo do banco de dados da planta não existe%1. Confira o caminho informado "
                              "(--server ou r20.conf).")
            .arg(where(server));
    return QString();
}

} // namespace

// m_utf8 is a member so that the pointer what() returns lives as long as the exception.
Error::Error(const QString &message) : m_message(bounded(message, 2 * kMaxMessage)), m_utf8(m_message.toUtf8()) {}

DatabaseError::DatabaseError(const QString &driverMessage, const QString &nativeCode, const QString &server)
    : Error([&] {
          // Recognised on the whole text, then bounded: the words that say
          // what happened may come after a long quoted input.
          const QString whole = oneLine(driverMessage);
          const QString summary = bounded(summaryOf(whole, nativeCode, server), kMaxMessage);
          const QString detail = bounded(whole, kMaxMessage);
          return summary.isEmpty() ? detail : summary + QLatin1Char('\n') + detail;
      }()),
      m_nativeCode(nativeCode)
{
    // oneLine() leaves no line break in the detail, so an unrecognised failure has none and
    // becomes the summary whole.
    const qsizetype lineBreak = message().indexOf(QLatin1Char('\n'));
    m_summary = lineBreak < 0 ? message() : message().left(lineBreak);
    m_detail = lineBreak < 0 ? QString() : message().mid(lineBreak + 1);
}

} // namespace r20
