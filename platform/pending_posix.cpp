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

extern "C" void removePendingAndDie(int signal) {
    if (pendingSet) {
        ::unlink(pendingName);  // async-signal-safe, as is all of this handler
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
