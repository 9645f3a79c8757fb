#include "driver/interruption.h"

#include <csignal>
#include <cstring>
#include <initializer_list>

#include <unistd.h>

namespace bw {

namespace {

// Written with write(2) only: no allocation, no stream, no lock.
void write_all(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

extern "C" void on_interruption(int sig) {
  write_all(sig == SIGINT ? "\n Interrupted (SIGINT)." : "\n Terminated (SIGTERM).");
  write_all(" The files of finished data sets are complete;"
            " those of the data set in progress may be cut short.\n");
  // The default action ends the process with the signal's own status.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

}  // namespace

void install_interruption_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_interruption;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGINT, SIGTERM}) {
    // A signal ignored by the parent (nohup, a background job) stays ignored.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace bw
