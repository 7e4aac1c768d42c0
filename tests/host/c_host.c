/* A batch host written in plain C, linked to libr20.so: it drives the
 * C-safe set through the failures a new integrator meets first (a missing
 * plant file, a bad filter, paths that cannot be written) and a good run,
 * and must survive every one of them with the library's message in hand.
 *
 * Input from the environment (tst_cexports sets it):
 *   R20_TEST_CONNECTION  the connection text of a demo plant, UTF-8
 *   R20_TEST_FILTERS     filter lines that give a non-empty report
 *   R20_TEST_OUT         an empty folder for the PDFs
 *   R20_TEST_QUEUE       a print queue of the CUPS server CUPS_SERVER names
 *                        (optional: without it the print checks are left out)
 * Prints one "ok"/"not ok" line per check; exit status 0 when all passed. */
#include "host/r20_exports.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int g_failed = 0;
static int g_count = 0;

static void check(int condition, const char *what)
{
    ++g_count;
    if (condition) {
        printf("ok %d - %s\n", g_count, what);
    } else {
        ++g_failed;
        printf("not ok %d - %s (last error: \"%s\")\n", g_count, what, R20_LastError());
    }
    fflush(stdout);
}

static int errorMentions(const char *text)
{
    const char *message = R20_LastError();
    return message != NULL && strstr(message, text) != NULL;
}

static int startsWithPdf(const char *path)
{
    char head[6] = {0};
    FILE *f = fopen(path, "rb");
    if (!f)
        return 0;
    const size_t n = fread(head, 1, 5, f);
    fclose(f);
    return n == 5 && memcmp(head, "%PDF-", 5) == 0;
}

static int exists(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (f)
        fclose(f);
    return f != NULL;
}

int main(void)
{
    const char *connection = getenv("R20_TEST_CONNECTION");
    const char *filters = getenv("R20_TEST_FILTERS");
    const char *out = getenv("R20_TEST_OUT");
    if (!connection || !filters || !out) {
        fprintf(stderr,
                "c_host: R20_TEST_CONNECTION, R20_TEST_FILTERS and R20_TEST_OUT are needed\n");
        return 2;
    }
    char bad[4096], missingFolder[4096], good[4096], notUtf8[4096], replaced[4096];
    snprintf(bad, sizeof bad, "%s/bad-filter.pdf", out);
    snprintf(missingFolder, sizeof missingFolder, "%s/no-such-folder/r20.pdf", out);
    snprintf(good, sizeof good, "%s/r20.pdf", out);
    snprintf(notUtf8, sizeof notUtf8, "%s/r20-\xe7.pdf", out);
    snprintf(replaced, sizeof replaced, "%s/r20-\xef\xbf\xbd.pdf", out);

    check(R20_LastError() != NULL && R20_LastError()[0] == '\0', "no error before the first call");

    check(R20_WritePdf(filters, good, NULL) == R20_ERROR && R20_LastError()[0] != '\0' && !exists(good),
          "writing before any session is an error status with a message");

    check(R20_OpenSession("SERVER NAME=/nonexistent/plant.db\nUSER NAME=demo\n") == R20_ERROR,
          "a missing plant file is an error status");
    check(errorMentions("/nonexistent/plant.db"), "its message names the file");

    check(R20_OpenSession(connection) == R20_OK, "the demo plant's session opens");
    check(R20_LastError()[0] == '\0', "a call that succeeds clears the message");
    check(R20_SetCompany(1) == R20_OK, "the company is set");
    /* What is not a company code is refused at the call, in r20-host's words. */
    {
        const double notCodes[] = {NAN, INFINITY, -INFINITY, 1e300, 2147483648.0, -1, 2.5};
        for (size_t i = 0; i < sizeof notCodes / sizeof notCodes[0]; ++i)
            check(R20_SetCompany(notCodes[i]) == R20_ERROR
                      && errorMentions("SetEmpresa takes a whole number from 0 to 2147483647, not "),
                  "a company code that is no whole number in range is an error status");
    }
    check(R20_SetCompany(9) == R20_ERROR && errorMentions("empresa 9 n\xc3\xa3o est\xc3\xa1 cadastrada"),
          "a company the plant does not have is an error status naming it");

    int pages = -7;
    check(R20_WritePdf("PRODUTO=abc", bad, &pages) == R20_ERROR, "a bad filter is an error status");
    check(errorMentions("PRODUTO"), "its message names the filter");
    check(pages == -7 && !exists(bad), "nothing is written for a bad filter");
    check(R20_WritePdf("NOME_ERRADO", bad, NULL) == R20_ERROR && errorMentions("NOME_ERRADO"),
          "a filter line without '=' is an error status naming it");

    check(R20_WritePdf(filters, missingFolder, NULL) == R20_ERROR,
          "a missing folder is an error status");
    /* The library's messages are UTF-8: "não existe". */
    check(errorMentions("n\xc3\xa3o existe"),
          "its message is UTF-8 and says the folder is missing");
    check(R20_WritePdf(filters, "/dev/full", NULL) == R20_ERROR && errorMentions("/dev/full"),
          "a device that is full is an error status naming it");
    /* Latin-1 bytes where UTF-8 is expected: refused, not written as "r20-\xef\xbf\xbd.pdf". */
    check(R20_WritePdf(filters, notUtf8, NULL) == R20_ERROR && errorMentions("UTF-8") && !exists(notUtf8)
              && !exists(replaced),
          "a path that is not UTF-8 is an error status, and nothing is written");
    check(R20_WritePdf(filters, NULL, NULL) == R20_ERROR && R20_LastError()[0] != '\0',
          "a null path is an error status with a message");

    pages = 0;
    check(R20_WritePdf(filters, good, &pages) == R20_OK, "the PDF is written after the errors");
    check(pages > 0 && startsWithPdf(good), "it has pages and is a PDF");

    const char *queue = getenv("R20_TEST_QUEUE");
    if (queue) {
        const int pdfPages = pages;
        pages = -7;
        check(R20_Print(filters, "no-such-queue", 1, &pages) == R20_ERROR && errorMentions("no-such-queue")
                  && pages == -7,
              "an unknown print queue is an error status naming it");
        check(R20_Print(filters, queue, 0, &pages) == R20_ERROR && errorMentions("0") && pages == -7,
              "no copies is an error status");
        check(R20_Print(filters, queue, 1000, NULL) == R20_ERROR && errorMentions("1000"),
              "more than 999 copies is an error status");
        check(R20_Print("PRODUTO=abc", queue, 1, NULL) == R20_ERROR && errorMentions("PRODUTO"),
              "a bad filter is an error status for printing too");
        check(R20_Print(filters, NULL, 1, NULL) == R20_ERROR && R20_LastError()[0] != '\0',
              "a null queue is an error status with a message");
        check(R20_Print(filters, queue, 2, &pages) == R20_OK && R20_LastError()[0] == '\0',
              "two copies are sent to the queue");
        check(pages == 2 * pdfPages, "the pages sent count both copies of the document");
    }

    check(R20_Exit() == R20_OK, "the library exits");
    check(R20_Exit() == R20_OK, "a second exit does nothing");
    /* The library starts afresh after an exit, as a host that loads it again expects. */
    check(R20_OpenSession(connection) == R20_OK && R20_LastError()[0] == '\0',
          "a session after the exit starts the library afresh");
    check(R20_Exit() == R20_OK, "and it exits again");

    printf("%d passed, %d failed\n", g_count - g_failed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
