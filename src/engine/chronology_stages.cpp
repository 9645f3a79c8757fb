// Placeholder until the stages are built: the stabilized chronologies are
// the chronologies themselves.
#include "engine/chronology_stages.h"

#include "engine/engine.h"

namespace bw {

void first_pass_stages(EngineCall& call) {
  call.state.stabilized[0] = call.state.rbar_chronology.chronology;
}
void signal_free_stages(EngineCall& call) {
  call.state.stabilized[1] = call.state.ssf_chronology.mean;
}
void final_rcs_detrending(EngineCall&) {}
void final_rescaling(EngineCall&) {}

}  // namespace bw
