// The one hidden temporary name a POSIX output has at a time, kept where the signal handlers that
// end the process can remove it. Internal to platform/'s POSIX outputs.
#pragma once

#include <signal.h>

#include <string>

namespace platform::posix {

// Holds the cleanup signals back for as long as it lives, so that the name is never seen half
// changed.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

// The hidden name a signal is to remove, or none; both with the signals held.
void setPending(const std::string& name);
void clearPending();

}  // namespace platform::posix
