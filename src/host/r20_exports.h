/* The binary interface of libr20.so: four C functions (and, below them, a
 * C-safe set for C and foreign-function hosts), called by the host in this
 * order: DBSyncXE once, SetEmpresa any number of times,
 * Ex_F_RRastreabilidadeSinteseDesossaV6 any number of times, LibExit once,
 * then dlclose.
 *
 * Errors leave the exports as C++ exceptions derived from std::exception;
 * what() is the message in UTF-8 (for database failures the driver's own
 * text). A host written in C++ catches std::exception around each call.
 *
 * On 32-bit x86 the exports use the calling conventions the hosts call with:
 * DBSyncXE and Ex_F_... take their arguments in EAX, EDX, ECX (regparm(3));
 * SetEmpresa takes its double on the stack and removes it (stdcall). On
 * other architectures the platform's single convention applies. */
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

#define R20_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* connectionText: zero-terminated Windows-1252 text, one NAME=VALUE per
 * line (CR, LF or CR LF): "SERVER NAME", "USER NAME", "PASSWORD",
 * "DEFAULT COMPANY". Opens the database session. The first two arguments
 * are ignored. */
typedef void(R20_REGISTER *R20_DBSyncXE)(int32_t ignored1, int32_t ignored2,
                                         const char *connectionText);
/* Makes `codigoEmpresa` the session's current company. */
typedef void(R20_STDCALL *R20_SetEmpresa)(double codigoEmpresa);
/* Opens the R20 report; modal != 0 waits until the report form closes. */
typedef void(R20_REGISTER *R20_ExReport)(int32_t ignored, uint8_t modal);
/* Tears the library down; a second call does nothing. The library stays
 * resident after dlclose: the next export called after LibExit (the
 * DBSyncXE of a host that loads it again) starts it afresh, with a new
 * session. */
typedef void (*R20_LibExit)(void);
/* This build's own addition, not one of the plant host's four exports: the
 * batch mode. Writes the R20 document to the file pdfPath (UTF-8) without
 * any dialog, through the report form's own action, for scheduled runs,
 * tests and benchmarks. Call after DBSyncXE. filterText (UTF-8, may be
 * null) changes the form's defaults, one NAME=VALUE per line:
 *   LINHA=n  DATA_INICIO=dd/mm/yyyy  DATA_FIM=dd/mm/yyyy
 *   FILTRAR_DATA_PRODUCAO=0|1  DATA_ABATE_INICIO=..  DATA_ABATE_FIM=..
 *   FILTRAR_DATA_ABATE=0|1  TRASEIRO=0|1  PONTA_AGULHA=0|1  DIANTEIRO=0|1
 *   ORDENS=n,n  DESTINOS=MI,UE  PRODUTO=n  AGRUPAR=0|1  ASSINATURAS=0|1
 *   FORCAR=0|1 (replace an existing file that is not a PDF)
 *   PDFA=0|1 (the PDF as PDF/A-1b with title, user, filters, company and
 *            the server's time as metadata)
 *   XLSX=path (also the report's rows as a spreadsheet; pdfPath may then
 *            be "" for the spreadsheet alone, and 0 pages are returned)
 * The file at pdfPath is replaced whole or not at all; the plant's database
 * file is never replaced. Returns the number of pages written; errors (a
 * bad filter, an unknown product, a database failure, a refused path, a
 * failed write) leave as exceptions. */
typedef int (*R20_GeraPdfFn)(const char *filterText, const char *pdfPath);
/* The same document printed unattended, through the form's print action
 * without its dialog: sent to the print queue `queue` (a CUPS destination,
 * UTF-8) with `copies` copies (1 to 999, collated). Call after DBSyncXE.
 * Returns the number of pages sent, copies included; an unknown queue, a
 * print server that lists no queue (stopped) and the errors of R20_GeraPdf
 * leave as exceptions. */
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

/* The C-safe set, for hosts written in C and for foreign-function layers
 * (Python's ctypes and the like), where an exception would end the process.
 * They do the batch host's steps, in the same order as the exports above
 * and on the same session (use one set or the other in a process): open
 * the session, set the company, write the PDF, exit. No error ever leaves
 * them: each returns R20_OK, or R20_ERROR and keeps the error's message for
 * R20_LastError. They use the platform's plain C calling convention. */
#define R20_OK 0
#define R20_ERROR (-1)

/* connectionTextUtf8: the connection text as DBSyncXE takes it ("SERVER
 * NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY", one NAME=VALUE per
 * line), but in UTF-8. Opens the database session. */
R20_API int R20_OpenSession(const char *connectionTextUtf8);
/* Makes `codigoEmpresa` the session's current company (SetEmpresa). */
R20_API int R20_SetCompany(double codigoEmpresa);
/* Writes the R20 document to pdfPath (UTF-8) as R20_GeraPdf does, with the
 * same filter lines (UTF-8, may be null). On success *pages, when pages is
 * not null, receives the number of pages written. */
R20_API int R20_WritePdf(const char *filterText, const char *pdfPath, int *pages);
/* Tears the library down (LibExit); a second call does nothing. A later
 * R20_OpenSession starts the library afresh. */
R20_API int R20_Exit(void);
/* The message of the calling thread's last failed call of this set, in
 * UTF-8; "" when its last call succeeded. Never null. The text stays valid
 * until the thread's next call of this set. */
R20_API const char *R20_LastError(void);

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

#endif
