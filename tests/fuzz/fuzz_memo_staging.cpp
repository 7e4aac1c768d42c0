// The report form's memos staged in VALTO.CLAUSULA_IN: the production-order
// memo (key 1) and the destination memo (key 3), on a SQLite demo plant
// through the library's session.
//
// Properties: every non-blank destination line is staged exactly as it
// stands; order lines are staged as the integers they read as, and the
// first line that is not an integer stops the staging with the error
// "'<line>' is not a valid integer value", the lines before it staged.
// Any other refusal must come as a clear error on text no backend can hold
// (U+0000, or a line too long for the staging column).
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "tests/common/librarysession.h"

#include "forms/UiServices.h"
#include "reports/TF_RRastreabilidadeSinteseDesossaV6.h"
#include "session/Errors.h"
#include "session/Query.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <algorithm>

using r20fuzz::shown;
using Form = TF_RRastreabilidadeSinteseDesossaV6;

namespace {

r20test::LibrarySession *g_session = nullptr;
Form *g_form = nullptr;

QVariantList staged(int key)
{
    r20::Query q(*Global_Library->DBXConnection);
    q.setSql(QStringLiteral("SELECT %1 FROM VALTO.CLAUSULA_IN WHERE CHAVE = %2")
                 .arg(key == 3 ? QStringLiteral("CARACTER") : QStringLiteral("NUMERO"))
                 .arg(key));
    q.exec();
    QVariantList out;
    while (q.next())
        out << q.value(0);
    return out;
}

QStringList memoLines(const QPlainTextEdit *memo)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList out;
    for (const QString &line : memo->toPlainText().split(lineBreak))
        if (!line.trimmed().isEmpty())
            out << line;
    return out;
}

bool unholdable(const QString &line)
{
    return line.contains(QChar(0)) || line.size() > 4000;
}

void checkDestinations(const QString &typed)
{
    g_form->edtDestinos->setPlainText(typed);
    const QStringList lines = memoLines(g_form->edtDestinos);
    QString error;
    try {
        g_form->InsereDestinos();
    } catch (const r20::Error &e) {
        error = e.message();
    }
    QStringList got;
    for (const QVariant &v : staged(3))
        got << v.toString();
    if (!error.isEmpty()) {
        FUZZ_CHECK(std::any_of(lines.begin(), lines.end(), unholdable),
                   shown(typed) + " refused: " + error);
        return;
    }
    // Each destination is staged once, however often it is typed. Read
    // back, U+FFFE and U+FFFF come as U+FFFD (SQLite's conversion to UTF-16
    // replaces those two, other noncharacters pass), after the form has
    // told the typed lines apart.
    QStringList typedOnce = lines;
    std::sort(typedOnce.begin(), typedOnce.end());
    typedOnce.erase(std::unique(typedOnce.begin(), typedOnce.end()), typedOnce.end());
    QStringList expected;
    for (QString line : typedOnce) {
        for (QChar &c : line)
            if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                c = QChar::ReplacementCharacter;
        expected << line;
    }
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    FUZZ_CHECK(got == expected, shown(typed) + " staged " + shown(got.join(u'|')));
    FUZZ_CHECK(g_form->filtrarDestino() == (lines.isEmpty() ? 0 : 1), shown(typed));
}

void checkOrders(const QString &typed)
{
    g_form->edtOrdemProducao->setPlainText(typed);
    const QStringList lines = memoLines(g_form->edtOrdemProducao);
    QString error;
    try {
        g_form->InsereOrdemProducao();
    } catch (const r20::Error &e) {
        error = e.message();
    }
    QList<int> expected;
    QString expectedError;
    for (const QString &line : lines) {
        bool ok = false;
        const int n = line.trimmed().toInt(&ok);
        if (!ok) {
            expectedError = QStringLiteral("'%1' is not a valid integer value").arg(line);
            break;
        }
        expected << n;
    }
    FUZZ_CHECK(error == expectedError, shown(typed) + " error " + shown(error));
    QList<int> got;
    for (const QVariant &v : staged(1))
        got << v.toInt();
    // Each order is staged once, however often (and however) it is typed.
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::sort(got.begin(), got.end());
    FUZZ_CHECK(got == expected, shown(typed));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own exit-time clean-up runs after libFuzzer's exit.
    new QApplication(*argc, *argv);
    r20::UiServices::setBeepHandler([] {});
    g_session = new r20test::LibrarySession(QStringLiteral("sqlite"));
    if (!g_session->ok()) {
        std::fprintf(stderr, "no demo plant: %s\n", qUtf8Printable(g_session->error()));
        std::abort();
    }
    g_form = new Form;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    r20fuzz::FuzzInput in(data, size);
    const bool orders = in.byte() & 1;
    const QString typed = in.rest();
    if (orders)
        checkOrders(typed);
    else
        checkDestinations(typed);
    return 0;
}
