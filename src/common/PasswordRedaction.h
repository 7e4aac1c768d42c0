// Where a server text may carry a password, and the text with each one
// replaced by "***". One rule for the library's messages and for r20-host,
// which refuses a password on its command line: a text that redaction
// changes carries a password.
//
// A password is found in every form a person may type, recognised as a
// URL or not (a mistyped address is taken for a SQLite file name and
// quoted in messages as it stands):
//   - the user-info after a scheme, with any number of slashes after its
//     ':' ("postgresql://ana:pw@h/db", "postgresql:/ana:pw@/db",
//     "postgresql:ana:pw@h/db"): from the ':' after the user name to the
//     last '@' before the next blank, so a malformed password holding '/',
//     '?' or '#' goes whole;
//   - a "password" item of a URL's query ("?password=pw", "&PassWord=pw",
//     the name compared percent-decoded), up to the next '&', '#' or blank;
//   - a "password" keyword of the key=value form ("host=h password=pw",
//     "password = 'p w'"), up to the next blank or, quoted, to its closing
//     quote.
// Bytes are UTF-8; only ASCII bytes delimit, so no character is cut.
#pragma once

#include <string>

namespace r20 {

namespace redaction {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline bool isSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-'
           || c == '.';
}

inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline bool isPasswordName(const std::string &text, size_t from, size_t to, bool percentDecoded)
{
    std::string name;
    for (size_t k = from; k < to; ++k) {
        if (percentDecoded && text[k] == '%' && k + 2 < to && hexValue(text[k + 1]) >= 0
            && hexValue(text[k + 2]) >= 0) {
            name.push_back(static_cast<char>(hexValue(text[k + 1]) * 16 + hexValue(text[k + 2])));
            k += 2;
        } else {
            name.push_back(text[k]);
        }
    }
    if (name.size() != 8)
        return false;
    static const char kWord[] = "password";
    for (size_t k = 0; k < 8; ++k) {
        char c = name[k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kWord[k])
            return false;
    }
    return true;
}

inline const std::string kStars = "***";

// The user-info password after the scheme whose ':' is at `colon`; returns
// where scanning goes on.
inline size_t redactUserInfo(std::string &out, size_t colon)
{
    size_t word = colon;
    while (word > 0 && isSchemeChar(out[word - 1]))
        --word;
    if (word == colon || !isLetter(out[word]))
        return colon + 1;
    size_t start = colon + 1;
    while (start < out.size() && out[start] == '/')
        ++start;
    // A one-letter scheme without "//" is a path ("a:b@c.db"), not an address.
    if (colon - word < 2 && start - colon - 1 < 2)
        return colon + 1;
    size_t end = start;
    while (end < out.size() && !isBlank(out[end]))
        ++end;
    const size_t at = out.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start)
        return colon + 1;
    const size_t userEnd = out.find(':', start);
    if (userEnd == std::string::npos || userEnd >= at)
        return colon + 1;
    // A user name holds no '/': "sqlite:/tmp/a:b@c.db" is a path.
    if (out.find('/', start) < userEnd)
        return colon + 1;
    out.replace(userEnd + 1, at - userEnd - 1, kStars);
    return userEnd + 1 + kStars.size() + 1;
}

// A "password" query item starting after the '?' or '&' at `q`.
inline size_t redactQueryItem(std::string &out, size_t q)
{
    const size_t nameStart = q + 1;
    size_t eq = nameStart;
    while (eq < out.size() && out[eq] != '=' && out[eq] != '&' && out[eq] != '#' && !isBlank(out[eq]))
        ++eq;
    if (eq >= out.size() || out[eq] != '=' || !isPasswordName(out, nameStart, eq, true))
        return eq;
    size_t valueEnd = eq + 1;
    while (valueEnd < out.size() && out[valueEnd] != '&' && out[valueEnd] != '#' && !isBlank(out[valueEnd]))
        ++valueEnd;
    out.replace(eq + 1, valueEnd - eq - 1, kStars);
    return eq + 1 + kStars.size();
}

// A "password" keyword of the key=value form starting at `k`.
inline size_t redactKeyword(std::string &out, size_t k)
{
    if (k + 8 > out.size() || !isPasswordName(out, k, k + 8, false))
        return k + 1;
    size_t eq = k + 8;
    while (eq < out.size() && isBlank(out[eq]))
        ++eq;
    if (eq >= out.size() || out[eq] != '=')
        return k + 1;
    size_t value = eq + 1;
    while (value < out.size() && isBlank(out[value]) && out[value] != '\n' && out[value] != '\r')
        ++value;
    size_t valueEnd = value;
    if (valueEnd < out.size() && out[valueEnd] == '\'') {
        // Quoted: up to the closing quote, "\'" and "\\" inside.
        ++valueEnd;
        while (valueEnd < out.size() && out[valueEnd] != '\'')
            valueEnd += out[valueEnd] == '\\' && valueEnd + 1 < out.size() ? 2 : 1;
        if (valueEnd < out.size())
            ++valueEnd;
    } else {
        while (valueEnd < out.size() && !isBlank(out[valueEnd]))
            ++valueEnd;
    }
    out.replace(value, valueEnd - value, kStars);
    return value + kStars.size();
}

} // namespace redaction

// `text` with every password it carries replaced by "***" (see above).
inline std::string redactPasswords(const std::string &text)
{
    using namespace redaction;
    std::string out = text;
    for (size_t i = 0; i < out.size();) {
        if (out[i] == ':')
            i = redactUserInfo(out, i);
        else
            ++i;
    }
    for (size_t i = 0; i < out.size();) {
        if (out[i] == '?' || out[i] == '&')
            i = redactQueryItem(out, i);
        else if ((out[i] == 'p' || out[i] == 'P') && (i == 0 || isBlank(out[i - 1]) || out[i - 1] == ';'))
            i = redactKeyword(out, i);
        else
            ++i;
    }
    return out;
}

// Whether `text` carries a password in any of the forms above.
inline bool carriesPassword(const std::string &text) { return redactPasswords(text) != text; }

} // namespace r20
