// Placeholder: the engine is being built.
#include "engine/engine.h"

namespace bw {

void run_signal_free(Console&, std::ostream&, const EngineInput&, RunOptions&, EngineState&,
                     PlotLayer&) {}

}  // namespace bw
