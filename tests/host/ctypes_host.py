#!/usr/bin/env python3
"""A batch host in Python through ctypes, as a new integrator writes one:
it drives the C-safe set of libr20.so through a missing plant file, bad
filters and paths that cannot be written, then a good run; the interpreter
must survive every error and read the library's message.

Environment (tst_cexports sets it): R20_LIBRARY (the library's path),
R20_TEST_CONNECTION, R20_TEST_FILTERS, R20_TEST_OUT and, optionally,
R20_TEST_QUEUE (see c_host.c).
Prints one "ok"/"not ok" line per check; exit status 0 when all passed.
"""
import ctypes
import os
import sys

R20_OK = 0
R20_ERROR = -1

lib = ctypes.CDLL(os.environ["R20_LIBRARY"])
lib.R20_OpenSession.argtypes = [ctypes.c_char_p]
lib.R20_SetCompany.argtypes = [ctypes.c_double]
lib.R20_WritePdf.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
lib.R20_Print.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
lib.R20_Exit.argtypes = []
lib.R20_LastError.argtypes = []
lib.R20_LastError.restype = ctypes.c_char_p
for name in ("R20_OpenSession", "R20_SetCompany", "R20_WritePdf", "R20_Print", "R20_Exit"):
    getattr(lib, name).restype = ctypes.c_int

connection = os.environ["R20_TEST_CONNECTION"].encode()
filters = os.environ["R20_TEST_FILTERS"].encode()
out = os.environ["R20_TEST_OUT"]

results = []


def last_error():
    # Strict decoding: a message that is not UTF-8 fails the run here.
    return lib.R20_LastError().decode("utf-8")


def check(condition, what):
    results.append(bool(condition))
    if condition:
        print(f"ok {len(results)} - {what}")
    else:
        print(f"not ok {len(results)} - {what} (last error: {last_error()!r})")
    sys.stdout.flush()


def path(name):
    return os.path.join(out, name).encode()


check(last_error() == "", "no error before the first call")

check(lib.R20_OpenSession(b"SERVER NAME=/nonexistent/plant.db\nUSER NAME=demo\n") == R20_ERROR,
      "a missing plant file is an error status")
check("/nonexistent/plant.db" in last_error(), "its message names the file")

check(lib.R20_OpenSession(connection) == R20_OK, "the demo plant's session opens")
check(last_error() == "", "a call that succeeds clears the message")
check(lib.R20_SetCompany(1.0) == R20_OK, "the company is set")
for code in (float("nan"), float("inf"), -float("inf"), 1e300, 2.0 ** 31, -1.0, 2.5):
    check(lib.R20_SetCompany(ctypes.c_double(code)) == R20_ERROR
          and "SetEmpresa takes a whole number from 0 to 2147483647, not " in last_error(),
          f"company code {code!r} is refused at the call")
check(lib.R20_SetCompany(ctypes.c_double(9.0)) == R20_ERROR and "empresa 9 não está cadastrada" in last_error(),
      "a company the plant does not have is refused")

pages = ctypes.c_int(-7)
check(lib.R20_WritePdf(b"LINHA=x", path("bad.pdf"), ctypes.byref(pages)) == R20_ERROR,
      "a bad filter is an error status")
check("LINHA" in last_error(), "its message names the filter")
check(pages.value == -7 and not os.path.exists(path("bad.pdf")), "nothing is written for a bad filter")

check(lib.R20_WritePdf(filters, path("no-such-folder/r20.pdf"), None) == R20_ERROR,
      "a missing folder is an error status")
check("não existe" in last_error(), "its message, in UTF-8, says the folder is missing")
check(lib.R20_WritePdf(filters, b"/dev/full", None) == R20_ERROR and "/dev/full" in last_error(),
      "a device that is full is an error status naming it")

# An existing file that is not a PDF is kept unless forced.
notes = path("notes.txt")
with open(notes, "wb") as f:
    f.write(b"not a report\n")
check(lib.R20_WritePdf(filters, notes, None) == R20_ERROR and "PDF" in last_error(),
      "another kind of file is not replaced")
with open(notes, "rb") as f:
    check(f.read() == b"not a report\n", "and it is left as it was")
check(lib.R20_WritePdf(filters + b"\nFORCAR=1", notes, None) == R20_OK, "FORCAR=1 replaces it")

pages = ctypes.c_int(0)
check(lib.R20_WritePdf(filters, path("r20.pdf"), ctypes.byref(pages)) == R20_OK,
      "the PDF is written after the errors")
with open(path("r20.pdf"), "rb") as f:
    check(pages.value > 0 and f.read(5) == b"%PDF-", "it has pages and is a PDF")

queue = os.environ.get("R20_TEST_QUEUE")
if queue:
    pdf_pages = pages.value
    sent = ctypes.c_int(-7)
    check(lib.R20_Print(filters, b"no-such-queue", 1, ctypes.byref(sent)) == R20_ERROR
          and "no-such-queue" in last_error() and sent.value == -7,
          "an unknown print queue is an error status naming it")
    check(lib.R20_Print(filters, queue.encode(), 1000, None) == R20_ERROR and "1000" in last_error(),
          "more than 999 copies is an error status")
    check(lib.R20_Print(filters, queue.encode(), 3, ctypes.byref(sent)) == R20_OK and last_error() == "",
          "three copies are sent to the queue")
    check(sent.value == 3 * pdf_pages, "the pages sent count the three copies")

check(lib.R20_Exit() == R20_OK, "the library exits")
check(lib.R20_Exit() == R20_OK, "a second exit does nothing")
# The library starts afresh after an exit, as a host that loads it again expects.
check(lib.R20_OpenSession(connection) == R20_OK and last_error() == "",
      "a session after the exit starts the library afresh")
check(lib.R20_Exit() == R20_OK, "and it exits again")

passed = sum(results)
print(f"{passed} passed, {len(results) - passed} failed")
sys.exit(0 if all(results) else 1)
