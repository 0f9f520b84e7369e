#include "platform/pending_posix.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/output.h"

namespace platform {
namespace {

constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The one named temporary file that exists at a time, for the handler to remove. Written only
// with the signals blocked, so the handler never sees it half changed.
char pendingName[PATH_MAX];
volatile sig_atomic_t pendingSet = 0;
bool handlersInstalled = false;

// What a signal says before the process ends: "\nLABEL interrupted\n", from saidFrom on.
char saidLine[PATH_MAX + 32];
volatile sig_atomic_t saidLength = 0;
volatile sig_atomic_t saidFrom = 1;

// While outputs are committed together, a signal on any thread waits for them.
volatile sig_atomic_t holding = 0;
volatile sig_atomic_t heldSignal = 0;
sigset_t heldMask;
int holdDepth = 0;

extern "C" void removePendingAndDie(int signal) {
    if (holding) {
        heldSignal = signal;
        return;
    }
    if (pendingSet) {
        ::unlink(pendingName);  // async-signal-safe, as is all of this handler
    }
    if (saidLength > 0) {
        ssize_t said = ::write(STDOUT_FILENO, saidLine + saidFrom, saidLength - saidFrom);
        (void)said;  // a closed output has no one to tell
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered when the handler returns: the process ends by this signal
}

}  // namespace

namespace posix {

SignalsHeld::SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : CLEANUP_SIGNALS) {
        sigaddset(&held, signal);
    }
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeld::~SignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void setPending(const std::string& name) {
    if (name.size() < sizeof pendingName) {
        std::memcpy(pendingName, name.c_str(), name.size() + 1);
        pendingSet = 1;
    }
}

void clearPending() {
    pendingSet = 0;
}

}  // namespace posix

HeldSignals::HeldSignals() {
    if (holdDepth++ == 0) {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : CLEANUP_SIGNALS) {
            sigaddset(&held, signal);
        }
        ::sigprocmask(SIG_BLOCK, &held, &heldMask);
        holding = 1;
    }
}

HeldSignals::~HeldSignals() {
    if (--holdDepth == 0) {
        holding = 0;
        ::sigprocmask(SIG_SETMASK, &heldMask, nullptr);  // one sent to this thread ends it here
        if (heldSignal != 0) {
            ::raise(heldSignal);  // one that another thread took
        }
    }
}

SaidOnSignal::SaidOnSignal(const std::string& label) {
    posix::SignalsHeld held;
    std::string line = "\n" + label + " interrupted\n";
    if (line.size() <= sizeof saidLine) {
        std::memcpy(saidLine, line.data(), line.size());
        saidFrom = 1;
        saidLength = static_cast<sig_atomic_t>(line.size());
    }
}

SaidOnSignal::~SaidOnSignal() {
    saidLength = 0;
}

void SaidOnSignal::afterLine() {
    saidFrom = 0;
}

void removeTemporariesOnSignals() {
    if (handlersInstalled) {
        return;
    }
    handlersInstalled = true;
    for (int signal : CLEANUP_SIGNALS) {
        struct sigaction action {};
        action.sa_handler = removePendingAndDie;
        sigemptyset(&action.sa_mask);
        for (int other : CLEANUP_SIGNALS) {
            sigaddset(&action.sa_mask, other);
        }
        struct sigaction previous {};
        // A signal the caller's parent chose to ignore (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace platform
