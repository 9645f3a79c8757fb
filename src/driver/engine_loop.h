#pragma once
// The driver's engine loop for one curve fit of a data set: the added
// constant, the power transformation on the first try, the constant lines,
// the engine call, and the restarts and RCS re-selections the engine asks for.
#include <functional>
#include <ostream>
#include <string>

#include "core/console.h"
#include "driver/batch.h"
#include "driver/options_dialogue.h"
#include "engine/engine.h"

namespace bw {

// The engine as the loop calls it (run_signal_free, or a fake in tests).
using EngineFunction = std::function<void(Console&, std::ostream&, const EngineInput&, RunOptions&,
                                          EngineState&, PlotLayer&)>;

// Largest number of restarts with a constant added.
inline constexpr int max_restarts = 10;

// Runs the engine on the selected data set (st.set, restored from st.backup
// before every call) until it finishes. Every call starts with the curve
// option as the user last chose it (saved_curve_option), and the loop
// starts with no restart made.
void engine_loop(Console& con, DriverState& st, const std::string& data_file,
                 const CurveFitData& data, const EngineFunction& engine);

// The constant line of an attempt: "CONSTANT ADDED TO ALL MEASUREMENTS TO
// AID CONVERGENCE(?): " with the constant from column 63.
std::string constant_line(float added_constant);

}  // namespace bw
