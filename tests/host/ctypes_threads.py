#!/usr/bin/env python3
"""The C-safe set from Python threads, against the library's thread rule:
thread A tries a whole session and ends, then thread B (or, with
"concurrent", four threads at once): all refused; then the main thread is
served. Input from the environment as for ctypes_host.py; the main thread
writes R20_TEST_OUT/r20.pdf. Prints "N passed, N failed"."""
import ctypes
import os
import sys
import threading

lib = ctypes.CDLL(os.environ["R20_LIBRARY"])
lib.R20_LastError.restype = ctypes.c_char_p
lib.R20_SetCompany.argtypes = [ctypes.c_double]
lib.R20_WritePdf.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
lib.R20_OpenSession.argtypes = [ctypes.c_char_p]

results = {"passed": 0, "failed": 0}


def check(condition, what):
    results["passed" if condition else "failed"] += 1
    print(("ok - " if condition else "not ok - ") + what, flush=True)


def session():
    """1: every step served; 0: every step refused for the thread rule."""
    pdf = os.path.join(os.environ["R20_TEST_OUT"], "r20.pdf").encode()
    pages = ctypes.c_int(0)
    steps = [
        lambda: lib.R20_OpenSession(os.environ["R20_TEST_CONNECTION"].encode()),
        lambda: lib.R20_SetCompany(1.0),
        lambda: lib.R20_WritePdf(os.environ["R20_TEST_FILTERS"].encode(), pdf, ctypes.byref(pages)),
        lambda: lib.R20_Exit(),
    ]
    outcomes = []
    for step in steps:
        status = step()
        error = lib.R20_LastError().decode()
        outcomes.append((status, error))
    if all(s == 0 and e == "" for s, e in outcomes) and pages.value > 0:
        return 1
    if all(s == -1 and "thread" in e for s, e in outcomes):
        return 0
    print("unexpected:", outcomes, flush=True)
    return -1


def in_thread(start=None):
    box = {}

    def body():
        if start:
            start.wait()
        box["outcome"] = session()

    t = threading.Thread(target=body)
    t.start()
    return t, box


if len(sys.argv) > 1 and sys.argv[1] == "concurrent":
    start = threading.Barrier(4)
    runs = [in_thread(start) for _ in range(4)]
    for t, _ in runs:
        t.join()
    outcomes = [box.get("outcome") for _, box in runs]
    check(outcomes.count(0) == 4, "four threads at once: all refused")
else:
    t, a = in_thread()
    t.join()
    check(a.get("outcome") == 0, "thread A: refused")
    t, b = in_thread()
    t.join()
    check(b.get("outcome") == 0, "thread B, after A ended: refused")
check(session() == 1, "main thread, after the others: served, a whole session")

print("%d passed, %d failed" % (results["passed"], results["failed"]), flush=True)
sys.exit(0 if results["failed"] == 0 else 1)
