// Placeholder: the outputs are being built.
#include "driver/data_set_outputs.h"

namespace bw {

void spectra_stage(Console&, DriverState&, const std::string&) {}
void write_data_set_outputs(Console&, DriverState&, const std::string&) {}

}  // namespace bw
