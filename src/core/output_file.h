#pragma once
// Output files that are checked: a file that cannot be created, or whose
// writing or closing fails (disk full, missing folder), prints one console
// line naming it with the system's reason and ends the run abnormally. No
// run reports a normal termination with a file missing or cut short.
#include <fstream>
#include <string>

#include "core/console.h"

namespace bw {

// Creates (or empties) the file for writing.
void open_output(Console& con, std::ofstream& file, const std::string& name);

// Flushes the file and checks that everything written so far reached it.
void check_output(Console& con, std::ofstream& file, const std::string& name);

// Flushes, checks and closes the file.
void close_output(Console& con, std::ofstream& file, const std::string& name);

}  // namespace bw
