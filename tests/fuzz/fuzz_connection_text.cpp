// The host's connection text and the SERVER NAME inside it.
//
// Properties: every parsed pair is found again by name (the first line of a
// name wins, names compare without regard to case); no pair keeps a line
// break; a server text either parses or throws PlantError, and a parsed
// PostgreSQL address written back (with or without its password) parses to
// the same server.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "db/planterror.h"
#include "db/plantserver.h"
#include "host/ConnectionText.h"

#include <QStringList>

using r20fuzz::shown;

namespace {

void checkSameServer(const r20db::PlantServer &a, const r20db::PlantServer &b, bool password,
                     const QString &text)
{
    FUZZ_CHECK(a.backend == b.backend, shown(text));
    FUZZ_CHECK(a.sqlitePath == b.sqlitePath, shown(text) + " -> " + shown(b.sqlitePath));
    // Host names compare without regard to case (the URL form lower-cases
    // them); socket folders are paths.
    FUZZ_CHECK(a.host.compare(b.host, a.host.startsWith(u'/') ? Qt::CaseSensitive
                                                              : Qt::CaseInsensitive)
                   == 0,
               shown(text) + ": " + shown(a.host) + " / " + shown(b.host));
    FUZZ_CHECK(a.port == b.port, shown(text));
    FUZZ_CHECK(a.database == b.database,
               shown(text) + ": " + shown(a.database) + " / " + shown(b.database));
    FUZZ_CHECK(a.user == b.user, shown(text) + ": " + shown(a.user) + " / " + shown(b.user));
    if (password)
        FUZZ_CHECK(a.password == b.password, shown(text));
    else
        FUZZ_CHECK(b.password.isEmpty(), shown(text));
}

void checkServer(const QString &serverText)
{
    r20db::PlantServer server;
    try {
        server = r20db::PlantServer::parse(serverText);
    } catch (const r20db::PlantError &) {
        return;
    }
    if (server.isSqlite()) {
        // A file name is shown as it is, but for what would read as a
        // password if the name were a mistyped address.
        FUZZ_CHECK(!server.sqlitePath.isEmpty()
                       && server.displayText() == r20db::redactPasswords(server.sqlitePath)
                       && server.toUrl() == server.sqlitePath,
                   shown(serverText));
        return;
    }
    // QUrl replaces Unicode noncharacters (U+FFFF, U+BFFFF, ...) when it
    // reads a URL; no server is named with them.
    for (const QString &part : {server.host, server.database, server.user, server.password}) {
        const auto codePoints = part.toUcs4();
        for (const char32_t c : codePoints)
            if (QChar::isNonCharacter(c))
                return;
    }
    // Written back with the password (for another program) and without it
    // (for people): both must name the same server.
    for (const bool withPassword : {true, false}) {
        const QString written = withPassword ? server.toUrl() : server.displayText();
        r20db::PlantServer again;
        try {
            again = r20db::PlantServer::parse(written);
        } catch (const r20db::PlantError &e) {
            FUZZ_CHECK(false, shown(serverText) + " written back as " + shown(written)
                                  + " does not parse: " + e.message());
        }
        checkSameServer(server, again, withPassword, serverText + " -> " + written);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    r20fuzz::FuzzInput in(data, size);
    const bool hostBytes = in.byte() & 1;
    QString text;
    r20::ConnectionText parsed;
    if (hostBytes) {
        // As the host hands it over: zero-terminated Windows-1252.
        const QByteArray raw = QByteArray(reinterpret_cast<const char *>(data) + 1,
                                          qsizetype(size ? size - 1 : 0));
        parsed = r20::ConnectionText::fromHostBytes(raw.constData());
    } else {
        text = in.rest();
        parsed = r20::ConnectionText::parse(text);
    }

    const auto &pairs = parsed.pairs();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const QString &name = pairs.at(i).first;
        const QString &value = pairs.at(i).second;
        FUZZ_CHECK(!name.contains(u'=') && !name.contains(u'\r') && !name.contains(u'\n'),
                   shown(name));
        FUZZ_CHECK(!value.contains(u'\r') && !value.contains(u'\n'), shown(value));
        FUZZ_CHECK(parsed.contains(name), shown(name));
        QString first;
        for (qsizetype j = 0; j <= i; ++j)
            if (pairs.at(j).first.compare(name, Qt::CaseInsensitive) == 0) {
                first = pairs.at(j).second;
                break;
            }
        FUZZ_CHECK(parsed.value(name) == first, shown(name));
    }
    if (!hostBytes) {
        const qsizetype lines = text.count(u'\n') + text.count(u'\r') + 1;
        FUZZ_CHECK(pairs.size() <= lines, shown(text));
    }

    checkServer(parsed.value(QStringLiteral("SERVER NAME")));
    if (!pairs.isEmpty())
        checkServer(pairs.first().second);
    return 0;
}
