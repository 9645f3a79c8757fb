#pragma once
#include "core/console.h"

namespace bw {

// Runs the whole program on the given console: banner, list file, every
// data set, termination. Catches every program ending and returns the exit
// status (0 normal, 1 abnormal or fatal, 2 immediate "/" end).
int run_program(Console& con);

}  // namespace bw
