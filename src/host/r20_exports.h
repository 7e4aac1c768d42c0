/**
 * @file r20_exports.h
 * @brief The binary interface of libr20.so: the plant host's four exports,
 * the batch exports, and the C-safe set for C and foreign-function hosts.
 *
 * @par Thread rule
 * The library is served on the process's main thread only (the thread that
 * runs main()), or, when the host has made its own Qt application object,
 * on that object's thread. A call from any other thread is refused and
 * changes nothing: the four exports and R20_GeraPdf / R20_Imprime throw, the
 * C-safe set returns R20_ERROR with the reason in that thread's
 * R20_LastError. (Qt binds its application object to one thread for the
 * life of the process; a library served on a thread that ends before the
 * process would corrupt the process at exit.) Each function's reference
 * below says "see the thread rule at the top of this file".
 *
 * @par The two sets
 * The plant host's exports are called in this order: DBSyncXE once,
 * SetEmpresa any number of times, Ex_F_RRastreabilidadeSinteseDesossaV6 any
 * number of times, LibExit once, then dlclose. Their errors leave them as
 * C++ exceptions derived from std::exception; what() is the message in
 * UTF-8 (for database failures the driver's own text). A host written in
 * C++ catches std::exception around each call. The C-safe set (R20_OK,
 * R20_ERROR and the R20_... functions) does the same steps, catches
 * everything and returns a status instead; use one set or the other in a
 * process. The header declares the C-safe set; the plant host's exports
 * are reached with dlsym through the pointer types below.
 *
 * @par Calling conventions
 * On 32-bit x86 the plant host's exports use the conventions the hosts call
 * with: DBSyncXE and Ex_F_... take their arguments in EAX, EDX, ECX
 * (regparm(3)); SetEmpresa takes its double on the stack and removes it
 * (stdcall). The C-safe set, R20_GeraPdf and R20_Imprime use the platform's
 * plain C convention, as do all functions on other architectures.
 *
 * @par Memory of a long batch
 * The library leaves the process's allocator as the host set it. The PDF
 * writer takes and frees two 16 MiB buffers for every page; at glibc's
 * default top pad the heap returns them to the system and takes them again
 * at each page, which costs a batch about a third of its CPU time. A host
 * that writes long PDFs calls mallopt(M_TOP_PAD, 64 << 20) once before,
 * and then mallopt(M_MMAP_THRESHOLD, 32 << 20): setting the pad freezes
 * glibc's mmap threshold at 128 KiB, and buffers the heap's top cannot hold
 * at that moment are then mapped and unmapped one by one (r20-host does
 * both). The writer hands the kept memory back every thousand pages, so
 * the peak memory stays what it was.
 *
 * @par Dates of a long batch
 * The database driver turns every timestamp into a local date and time.
 * With TZ unset, glibc checks /etc/localtime (a stat) at each conversion,
 * some ten a page. A host that writes long PDFs and leaves TZ unset sets
 * TZ=":/etc/localtime" before its threads start: the same zone, read once
 * (r20-host does).
 *
 * @par Versions
 * The symbols carry the version node R20_0 of libr20.so.0; an addition
 * keeps the SONAME, a change that breaks a caller takes a new one.
 */
#ifndef R20_EXPORTS_H
#define R20_EXPORTS_H

#include <stddef.h>
#include <stdint.h>

#if defined(__i386__)
#define R20_REGISTER __attribute__((regparm(3)))
#define R20_STDCALL __attribute__((stdcall))
#else
#define R20_REGISTER
#define R20_STDCALL
#endif

/** @cond */
#define R20_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif
/** @endcond */

/**
 * @brief The export DBSyncXE: opens the database session.
 *
 * Starts the library at the first call (and at the first call after
 * LibExit), then opens the session. Arguments: two ignored integers, then
 * connectionText, zero-terminated Windows-1252 text, one NAME=VALUE per line
 * (CR, LF or CR LF): "SERVER NAME" (a SQLite plant file or a postgresql://
 * URL), "USER NAME", "PASSWORD", "DEFAULT COMPANY". The library keeps its
 * own copies and overwrites the parsed text; the caller's buffer is only
 * read. Errors (an unreachable server, a refused login, a missing file, an
 * unknown company) leave as exceptions. Thread: see the thread rule at the
 * top of this file.
 */
typedef void(R20_REGISTER *R20_DBSyncXE)(int32_t ignored1, int32_t ignored2,
                                         const char *connectionText);
/**
 * @brief The export SetEmpresa: makes codigoEmpresa the session's current
 * company.
 *
 * Call after DBSyncXE. A database failure leaves as an exception. Thread:
 * see the thread rule at the top of this file.
 */
typedef void(R20_STDCALL *R20_SetEmpresa)(double codigoEmpresa);
/**
 * @brief The export Ex_F_RRastreabilidadeSinteseDesossaV6: opens the R20
 * report form.
 *
 * Arguments: an ignored integer, then modal: not 0 waits until the form
 * closes, 0 returns at once (the form stays open while the host's event
 * loop runs). Needs a display. Call after DBSyncXE; errors leave as
 * exceptions. Thread: see the thread rule at the top of this file.
 */
typedef void(R20_REGISTER *R20_ExReport)(int32_t ignored, uint8_t modal);
/**
 * @brief The export LibExit: tears the library down.
 *
 * Closes the session (its password overwritten), frees the library's
 * objects and, when the library made it, its QApplication. A second call
 * does nothing. The library stays resident after dlclose: the next export
 * called after LibExit (the DBSyncXE of a host that loads it again) starts
 * it afresh, with a new session. Thread: see the thread rule at the top of
 * this file.
 */
typedef void (*R20_LibExit)(void);
/**
 * @brief The batch export R20_GeraPdf: writes the R20 document to a PDF
 * file (or a spreadsheet) without any dialog.
 *
 * Not one of the plant host's four exports: the batch mode, for scheduled
 * runs, tests and benchmarks. Writes the R20 document to the file pdfPath
 * (UTF-8) through the report form's own action. Call after DBSyncXE.
 * filterText (UTF-8, may be null) changes the form's defaults, one
 * NAME=VALUE per line (CR, LF or CR LF; names without regard to case):
 * @verbatim
   LINHA=n (line key, 0 = all)
   DATA_INICIO=dd/mm/yyyy  DATA_FIM=dd/mm/yyyy       production range
   FILTRAR_DATA_PRODUCAO=0|1                         default 1
   DATA_ABATE_INICIO=dd/mm/yyyy  DATA_ABATE_FIM=..   slaughter range
   FILTRAR_DATA_ABATE=0|1                            default 0
   TRASEIRO=0|1  PONTA_AGULHA=0|1  DIANTEIRO=0|1     default 1 each
   ORDENS=n[,n...]  DESTINOS=code[,code...] (e.g. MI,UE)
   PRODUTO=n (product code, 0 = all)
   AGRUPAR=0|1 (entries by piece type and enablement)  ASSINATURAS=0|1
   FORCAR=0|1 (replace an existing file that is not a PDF; default 0)
   PDFA=0|1 (the PDF as PDF/A-1b with title, user, filters, company and
            the server's time as metadata; default 0)
   XLSX=path (also the report's rows as a spreadsheet; an existing file
            is replaced only when it is a workbook or empty, unless
            FORCAR=1; pdfPath may then be "" for the spreadsheet alone,
            and 0 pages are returned)
   ASSINAR=cert  ASSINAR_COMO=supervisor|inspetor (sign the PDF through
            r20-sign before it takes its path: cert is a PKCS#12 file or
            nss:NICKNAME; the passphrase or PIN from R20_SIGN_PASSWORD)
   NSS_DIR=folder (the NSS database of an nss: certificate)
   @endverbatim
 * The file at pdfPath is replaced whole or not at all; the plant's database
 * file is never replaced. Returns the number of pages written; errors (a
 * bad filter, an unknown product, a database failure, a refused path, a
 * failed write) leave as exceptions. Thread: see the thread rule at the top
 * of this file. R20_WritePdf is its C-safe counterpart.
 */
typedef int (*R20_GeraPdfFn)(const char *filterText, const char *pdfPath);
/**
 * @brief The batch export R20_Imprime: prints the R20 document unattended.
 *
 * The document R20_GeraPdf writes, printed through the form's print action
 * without its dialog: sent to the print queue `queue` (a CUPS destination,
 * UTF-8) with `copies` copies (1 to 999, collated). Call after DBSyncXE.
 * Returns the number of pages sent, copies included, once the server has
 * taken the job (a job id, a successful status). An unknown queue, a queue
 * that refuses the job, a print server that cannot be reached or does not
 * answer within R20_PRINT_TIMEOUT seconds (default 30), and the errors of
 * R20_GeraPdf leave as exceptions. Thread: see the thread rule at the top
 * of this file. R20_Print is its C-safe counterpart.
 */
typedef int (*R20_ImprimeFn)(const char *filterText, const char *queue, int copies);
/* The records (rows of the report) that the last R20_GeraPdf, R20_Imprime
 * or R20_WritePdf matched: 0 when the filters matched none (the document is
 * then a page without data: a batch can tell "nothing happened" from "made
 * nothing"); -1 before any of them, or when the last one failed. Never
 * raises. */
typedef int (*R20_LastRecordCountFn)(void);
/* Shows `messageUtf8` in an error box titled with the program's name, its
 * first line as the text and the rest under the box's details: for a host
 * without a toolkit of its own whose start-up failed in dialog mode (a
 * failed DBSyncXE), so that a user started from a menu sees why. Does
 * nothing without a display (offscreen) or before the library started;
 * never raises. */
typedef void (*R20_ShowErrorFn)(const char *messageUtf8);
/* Asks for the connection in a dialog (server, user, company, password),
 * for a host started from the desktop menu with no terminal. Each buffer
 * holds a NUL-terminated UTF-8 value going in (shown filled in; the password
 * is never shown) and the typed value coming out. Returns 1 when the user
 * confirmed and every answer fits its buffer, 0 when cancelled, without a
 * display, or on any failure. Starts the library if need be; never raises. */
typedef int (*R20_AskLoginFn)(char *server, size_t serverSize, char *user, size_t userSize, char *company,
                              size_t companySize, char *password, size_t passwordSize);

/**
 * @name The C-safe set
 * For hosts written in C and for foreign-function layers (Python's ctypes
 * and the like), where an exception would end the process. They do the
 * batch host's steps, in the same order as the exports above and on the
 * same session (use one set or the other in a process): open the session,
 * set the company, write the PDF or print, exit. No error ever leaves them:
 * each returns R20_OK, or R20_ERROR and keeps the error's message for
 * R20_LastError. Every text passed in and out is UTF-8; the library keeps
 * no pointer the caller passed after the call returns.
 *
 * After R20_Exit, R20_OpenSession starts the library afresh; R20_SetCompany,
 * R20_WritePdf and R20_Print return R20_ERROR (no session) until it has.
 * @{
 */
/** The call succeeded. */
#define R20_OK 0
/** The call failed; R20_LastError() says why. */
#define R20_ERROR (-1)

/**
 * @brief Opens the database session (the C-safe DBSyncXE).
 *
 * Starts the library at the first call of the process and at the first call
 * after R20_Exit.
 *
 * @param connectionTextUtf8 zero-terminated UTF-8 text, one NAME=VALUE per
 *        line (CR, LF or CR LF): "SERVER NAME" (a SQLite plant file, or
 *        postgresql://[host][:port]/db[?host=/socket/dir&port=N]), "USER
 *        NAME", "PASSWORD", "DEFAULT COMPANY". Only read; the library
 *        overwrites its own copy of the password once connected. Null
 *        is read as an empty text (an error: no server named).
 * @retval R20_OK the session is open.
 * @retval R20_ERROR a missing plant file, an unreachable server, a refused
 *         login, a malformed line, a default company the session refuses;
 *         the message names the file, server or line.
 *
 * Thread: see the thread rule at the top of this file.
 */
R20_API int R20_OpenSession(const char *connectionTextUtf8);
/**
 * @brief Makes codigoEmpresa the session's current company (the C-safe
 * SetEmpresa).
 *
 * @param codigoEmpresa the company's code.
 * @retval R20_OK the company is current.
 * @retval R20_ERROR no open session, or the database refused the change.
 *
 * Thread: see the thread rule at the top of this file.
 */
R20_API int R20_SetCompany(double codigoEmpresa);
/**
 * @brief Writes the R20 document to a PDF file (the C-safe R20_GeraPdf).
 *
 * The file at pdfPath is replaced whole or not at all; the plant's database
 * file is never replaced.
 *
 * @param filterText the filters as R20_GeraPdf takes them (NAME=VALUE lines,
 *        UTF-8); null or "" keeps the form's defaults.
 * @param pdfPath the PDF's path, UTF-8; "" with an XLSX= filter writes the
 *        spreadsheet alone.
 * @param pages when not null, receives the number of pages written on
 *        success (0 for a spreadsheet alone); left untouched on failure.
 * @retval R20_OK the document was written.
 * @retval R20_ERROR no open session, a bad filter line or value, an unknown
 *         product, a path that is null, not UTF-8, in a missing folder, an
 *         existing file that is not a PDF (without FORCAR=1), a failed write,
 *         a database failure; nothing is written then.
 *
 * Thread: see the thread rule at the top of this file.
 */
R20_API int R20_WritePdf(const char *filterText, const char *pdfPath, int *pages);
/**
 * @brief Prints the R20 document unattended (the C-safe R20_Imprime).
 *
 * The document R20_WritePdf would write, sent through the form's print
 * action without its dialog.
 *
 * @param filterText the filters, as for R20_WritePdf (null or "": the
 *        form's defaults).
 * @param queue the print queue, a CUPS destination name in UTF-8 (the
 *        server is CUPS's own choice: CUPS_SERVER, the client settings).
 * @param copies the number of copies, 1 to 999, collated.
 * @param pages when not null, receives the number of pages sent, copies
 *        included, on success; left untouched on failure.
 * @retval R20_OK the job was handed to the print server.
 * @retval R20_ERROR no open session, no queue or an unknown one, a print
 *         server that lists no queue (stopped), copies out of range, a bad
 *         filter, a database failure; the message names the queue or the
 *         value at fault, and nothing is sent.
 *
 * Thread: see the thread rule at the top of this file.
 */
R20_API int R20_Print(const char *filterText, const char *queue, int copies, int *pages);
/**
 * @brief Tears the library down (the C-safe LibExit).
 *
 * Closes the session, frees the library's objects and its QApplication
 * when it made one. A second call does nothing. A later R20_OpenSession
 * starts the library afresh.
 *
 * @retval R20_OK always, unless tearing down failed (R20_ERROR).
 *
 * Thread: see the thread rule at the top of this file.
 */
R20_API int R20_Exit(void);
/**
 * @brief The message of the calling thread's last failed call of this set.
 *
 * @return the message in UTF-8 (Portuguese, for the plant staff who read it;
 *         for database failures the driver's own text), or "" when the
 *         thread's last call of this set succeeded or there was none. Never
 *         null. The text belongs to the library: do not free it. It stays
 *         valid until the same thread calls another function of this set
 *         (R20_Exit included, which clears it when it succeeds); copy it
 *         to keep it.
 *
 * Thread: see the thread rule at the top of this file.
 */
R20_API const char *R20_LastError(void);
/** @} */

/** @cond */
#ifdef R20_BUILDING_LIBRARY
__attribute__((visibility("default"))) R20_REGISTER void
DBSyncXE(int32_t ignored1, int32_t ignored2, const char *connectionText);
__attribute__((visibility("default"))) R20_STDCALL void SetEmpresa(double codigoEmpresa);
__attribute__((visibility("default"))) R20_REGISTER void
Ex_F_RRastreabilidadeSinteseDesossaV6(int32_t ignored, uint8_t modal);
__attribute__((visibility("default"))) void LibExit(void);
__attribute__((visibility("default"))) int R20_GeraPdf(const char *filterText,
                                                       const char *pdfPath);
__attribute__((visibility("default"))) int R20_Imprime(const char *filterText, const char *queue,
                                                       int copies);
__attribute__((visibility("default"))) int R20_LastRecordCount(void);
__attribute__((visibility("default"))) void R20_ShowError(const char *messageUtf8);
__attribute__((visibility("default"))) int R20_AskLogin(char *server, size_t serverSize, char *user,
                                                        size_t userSize, char *company, size_t companySize,
                                                        char *password, size_t passwordSize);
#endif

#ifdef __cplusplus
}
#endif
/** @endcond */

#endif
