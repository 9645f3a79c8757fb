#include "driver/batch.h"

#include "core/endings.h"

namespace bw {

int run_program(Console& con) {
  try {
    con.line("Brackwell");
    end_program(EndKind::normal);
  } catch (const ProgramEnding& e) {
    return exit_status(e.kind);
  }
}

}  // namespace bw
