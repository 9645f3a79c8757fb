#include <iostream>

#include "core/console.h"
#include "driver/batch.h"

int main() {
  std::ios::sync_with_stdio(false);
  bw::Console con(std::cin, std::cout);
  int status = bw::run_program(con);
  std::cout.flush();
  return status;
}
