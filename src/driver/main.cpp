/*
 * Parses the command line, then hands the console and the optional list file to run_program and
 * returns its status. --help/-h and --version/-V print to standard output and return 0 at once,
 * before any other argument is checked. "--" ends option parsing, so a later argument beginning
 * with '-' is taken as the list file name. An unknown option or a second file name returns 2
 * without running anything. The interruption handlers are installed only after parsing succeeds,
 * just before the run starts.
 */
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/format.h"
#include "core/limits.h"
#include "driver/batch.h"
#include "driver/interruption.h"

namespace {

void print_usage(std::ostream& out) {
  // The version is trimmed so that the usage text and --version show the same string.
  const std::string version(bw::trim(bw::program_version));
  out << "Usage: brackwell [LIST_FILE]\n"
         "       brackwell --help | --version\n"
         "\n"
         "Brackwell standardizes tree-ring series (per-series growth curves or one\n"
         "regional curve, RCS), iterates the signal-free method and builds mean\n"
         "chronologies, RBAR/EPS tables, stabilized chronologies and spectra. Every\n"
         "choice is asked on the console. LIST_FILE, when given, answers the first\n"
         "question: the list file, whose lines name the data files to process in turn.\n"
         "\n"
         "Environment:\n"
         "  BRACKWELL_PLOTS=screen|files|off\n"
         "      Where the diagnostic plots go: a window with a menu after each plot\n"
         "      (screen), one file per page without any question (files), or nowhere\n"
         "      (off). Default: screen when a display can be opened, files otherwise.\n"
         "  BRACKWELL_PLOT_DEVICE=DEVICE\n"
         "      PLplot file device for plot files and saved plots: psc (PostScript,\n"
         "      the default), pdfcairo, svgcairo or pngcairo; the file name extension\n"
         "      follows the device.\n"
         "  BRACKWELL_THREADS=N\n"
         "      Number of threads for the per-series work (default: the number of\n"
         "      cores). The results are the same whatever the number.\n"
         "\n"
         "Outputs: every file is written in the current directory. For the whole run:\n"
         "STD_Crns.txt, SSF_Crns.txt, STDSTB_Crns.txt and SSFSTB_Crns.txt (the four\n"
         "chronologies of every data set, appended one data set after the other). Per\n"
         "data set: the run log BASE_out_v"
      << version
      << ".txt and the data set's chronology,\n"
         "engine, RBAR, spectra and plot files, where BASE is the part of the data\n"
         "file's last path component before its first \".\".\n"
         "\n"
         "Exit status: 0 normal termination, 1 abnormal termination, 2 ended by the\n"
         "\"/\" answer, 130 or 143 interrupted (SIGINT or SIGTERM).\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Unties the C++ streams from C stdio; the explicit flush after run_program sends any console
  // output still buffered before the status leaves main.
  std::ios::sync_with_stdio(false);
  std::optional<std::string> list_file;
  bool options_done = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    if (!options_done && (a == "--help" || a == "-h")) {
      print_usage(std::cout);
      return 0;
    }
    if (!options_done && (a == "--version" || a == "-V")) {
      std::cout << "brackwell " << bw::trim(bw::program_version) << '\n';
      return 0;
    }
    if (!options_done && a == "--") {
      options_done = true;
      continue;
    }
    // A lone "-" is one character long, so it is not taken as an option and becomes the list file
    // name.
    if (!options_done && a.size() > 1 && a[0] == '-') {
      std::cerr << "brackwell: unknown option " << a << " (brackwell --help shows the usage)\n";
      return 2;
    }
    // Checked after the "--" test, so a second file name is refused even after "--".
    if (list_file) {
      std::cerr << "brackwell: only one list file may be named (brackwell --help shows the usage)\n";
      return 2;
    }
    list_file = std::string(a);
  }

  bw::Console con(std::cin, std::cout);
  // Installed after argument parsing, so --help, --version and usage errors end with the default
  // signal behaviour still in place.
  bw::install_interruption_handlers();
  int status = bw::run_program(con, list_file);
  std::cout.flush();
  return status;
}
