// Placeholder: the engine loop is being built.
#include "driver/engine_loop.h"

namespace bw {

void engine_loop(Console&, DriverState& st, const std::string&, const CurveFitData&,
                 const EngineFunction&) {
  st.options.saved_curve_option = st.options.curve_option;
}

}  // namespace bw
