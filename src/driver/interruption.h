#pragma once
// What happens when the run is interrupted (SIGINT, SIGTERM).
//
// The handler does only what is safe inside a signal handler: it writes one
// fixed line to standard error and ends the process with the default action
// of the signal (so the shell sees the usual 128 + signal status). Buffered
// C++ streams cannot be flushed safely from a handler; nothing depends on
// that, because the driver flushes the summary files after every data set
// and closes each run log before the next data set starts: the files of
// every finished data set are already complete on disk when a signal comes.
// Only the files of the data set in progress may be cut short, and the
// message says so.

namespace bw {

// Installs the handler for SIGINT and SIGTERM (the program's main only;
// tests that drive run_program in-process leave the default in place).
void install_interruption_handlers();

}  // namespace bw
