/* The C-safe set from several POSIX threads, as a C integrator might call
 * it, against the library's thread rule: the main thread is served, every
 * other thread is refused with a message and changes nothing, and the
 * process ends cleanly.
 *
 *   thread_host sequential   thread A tries a whole session and ends; then
 *                            thread B, then the main thread
 *   thread_host concurrent   four threads try at once; then the main thread
 *
 * Input from the environment as for r20_c_host (R20_TEST_CONNECTION,
 * R20_TEST_FILTERS, R20_TEST_OUT); the main thread writes
 * R20_TEST_OUT/r20.pdf. Prints one line per check and "N passed, N failed";
 * exit status 0 when all passed. */
/* pthread barriers are POSIX 2001, outside plain C11. */
#define _POSIX_C_SOURCE 200112L

#include "host/r20_exports.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int g_passed = 0;
static int g_failed = 0;
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

static void check(int condition, const char *who, const char *what, const char *error)
{
    pthread_mutex_lock(&g_lock);
    if (condition)
        ++g_passed;
    else
        ++g_failed;
    printf("%s - %s: %s (last error: \"%s\")\n", condition ? "ok" : "not ok", who, what, error);
    fflush(stdout);
    pthread_mutex_unlock(&g_lock);
}

/* Every step of a session; 1 when all were served, 0 when all were refused
 * for the thread rule, -1 for anything else. */
static int session(const char *who)
{
    char pdf[4096];
    snprintf(pdf, sizeof pdf, "%s/r20.pdf", getenv("R20_TEST_OUT"));
    int results[4];
    char errors[4][512];
    int pages = 0;
    results[0] = R20_OpenSession(getenv("R20_TEST_CONNECTION"));
    snprintf(errors[0], sizeof errors[0], "%s", R20_LastError());
    results[1] = R20_SetCompany(1);
    snprintf(errors[1], sizeof errors[1], "%s", R20_LastError());
    results[2] = R20_WritePdf(getenv("R20_TEST_FILTERS"), pdf, &pages);
    snprintf(errors[2], sizeof errors[2], "%s", R20_LastError());
    results[3] = R20_Exit();
    snprintf(errors[3], sizeof errors[3], "%s", R20_LastError());
    int served = 0, refused = 0;
    for (int i = 0; i < 4; ++i) {
        if (results[i] == R20_OK && errors[i][0] == '\0')
            ++served;
        else if (results[i] == R20_ERROR && strstr(errors[i], "thread") != NULL)
            ++refused;
    }
    if (served == 4 && pages > 0)
        return 1;
    if (refused == 4)
        return 0;
    for (int i = 0; i < 4; ++i)
        check(0, who, "a step neither served nor refused for the thread rule", errors[i]);
    return -1;
}

struct Run
{
    const char *name;
    int outcome;
};

static pthread_barrier_t g_start;
static int g_useBarrier = 0;

static void *runSession(void *arg)
{
    struct Run *run = (struct Run *)arg;
    if (g_useBarrier)
        pthread_barrier_wait(&g_start);
    run->outcome = session(run->name);
    return NULL;
}

int main(int argc, char **argv)
{
    const int concurrent = argc > 1 && strcmp(argv[1], "concurrent") == 0;
    if (concurrent) {
        struct Run runs[4] = {{"thread 1", -2}, {"thread 2", -2}, {"thread 3", -2}, {"thread 4", -2}};
        pthread_t threads[4];
        g_useBarrier = 1;
        pthread_barrier_init(&g_start, NULL, 4);
        for (int i = 0; i < 4; ++i)
            pthread_create(&threads[i], NULL, runSession, &runs[i]);
        int refused = 0;
        for (int i = 0; i < 4; ++i) {
            pthread_join(threads[i], NULL);
            refused += runs[i].outcome == 0;
        }
        pthread_barrier_destroy(&g_start);
        g_useBarrier = 0;
        check(refused == 4, "four threads at once", "all refused", "");
    } else {
        struct Run a = {"thread A", -2}, b = {"thread B", -2};
        pthread_t t;
        pthread_create(&t, NULL, runSession, &a);
        pthread_join(t, NULL);
        check(a.outcome == 0, "thread A", "refused", "");
        pthread_create(&t, NULL, runSession, &b);
        pthread_join(t, NULL);
        check(b.outcome == 0, "thread B, after A ended", "refused", "");
    }
    struct Run m = {"main thread", -2};
    runSession(&m);
    check(m.outcome == 1, "main thread, after the others", "served: a whole session", "");
    printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
