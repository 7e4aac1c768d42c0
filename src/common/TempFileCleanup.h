// Temporary files that a TERM, INT or HUP must not leave behind: the output
// being written beside its target, the workbook being built, a plant
// database being generated. While one is registered, those signals (where
// the process has left them at their default, deadly action) first remove
// every registered path and then end the process as the signal would have.
// A KILL cannot be caught: what it leaves is listed in the README.
//
// The handler does only what a signal handler may (unlink, rmdir, raise):
// the paths are copied into fixed slots when registered.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace r20 {

class TempFileCleanup
{
public:
    enum Kind {
        File,
        Folder // removed when empty, after the files
    };

    // Registers `path` (a file system path in the system's encoding);
    // returns the slot to release, or -1 when the path is too long or all
    // slots are taken (the file is then only removed by its owner).
    static int add(const char *path, Kind kind = File)
    {
        const size_t n = std::strlen(path);
        if (n == 0 || n >= kPathSize)
            return -1;
        installHandlers();
        for (int i = 0; i < kSlots; ++i) {
            Slot &s = table()[i];
            int expected = Free;
            if (s.state.compare_exchange_strong(expected, Filling)) {
                std::memcpy(s.path, path, n + 1);
                s.kind = kind;
                s.state.store(Used);
                return i;
            }
        }
        return -1;
    }

    // The file is gone or kept by its owner: no longer removed on a signal.
    static void release(int slot)
    {
        if (slot >= 0 && slot < kSlots)
            table()[slot].state.store(Free);
    }

private:
    static constexpr int kSlots = 16;
    static constexpr size_t kPathSize = 4096;
    enum State {
        Free,
        Filling,
        Used
    };
    struct Slot
    {
        std::atomic<int> state{Free};
        Kind kind = File;
        char path[kPathSize] = {};
    };

    static Slot *table()
    {
        static Slot s[kSlots];
        return s;
    }

    static void onSignal(int signal)
    {
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < kSlots; ++i) {
                Slot &s = table()[i];
                if (s.state.load() != Used)
                    continue;
                if (pass == 0 && s.kind == File)
                    ::unlink(s.path);
                else if (pass == 1 && s.kind == Folder)
                    ::rmdir(s.path);
            }
        // Then the signal's own action: the process ends as it would have.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }

    static void installHandlers()
    {
        static std::atomic<bool> installed{false};
        if (installed.exchange(true))
            return;
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction current = {};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL
                || (current.sa_flags & SA_SIGINFO))
                continue; // the host handles it: its choice stands
            struct sigaction ours = {};
            ours.sa_handler = onSignal;
            sigemptyset(&ours.sa_mask);
            ::sigaction(signal, &ours, nullptr);
        }
    }
};

// Holds TERM, INT and HUP back for its life: a file made in that time is
// registered before a signal can end the process with it unregistered.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t m_previous;
};

// Registers a path for the life of the object.
class TempFileGuard
{
public:
    explicit TempFileGuard(const char *path, TempFileCleanup::Kind kind = TempFileCleanup::File)
        : m_slot(TempFileCleanup::add(path, kind))
    {
    }
    ~TempFileGuard() { TempFileCleanup::release(m_slot); }
    TempFileGuard(const TempFileGuard &) = delete;
    TempFileGuard &operator=(const TempFileGuard &) = delete;

private:
    int m_slot;
};

} // namespace r20
