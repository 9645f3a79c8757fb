#pragma once
// The chronology stages of an engine call: running RBAR and variance
// stabilization of the first-pass and of the signal-free chronology, the
// optional final detrending of an RCS chronology, and the final rescaling of
// both stabilized chronologies.
namespace bw {

struct EngineCall;

// After the first-pass chronology: running RBAR of the first-pass indices
// (state.index_matrix, year-aligned; state.rbar_chronology.chronology and
// rbar_table.sample_depth are set by the engine) and its stabilization;
// result in state.stabilized[0].
void first_pass_stages(EngineCall& call);

// After the signal-free loop and the standardization: running RBAR of the
// signal-free indices and their stabilization; result in state.stabilized[1].
void signal_free_stages(EngineCall& call);

// The final RCS chronology detrending (offered for curve options -2 and 6).
void final_rcs_detrending(EngineCall& call);

// Final rescaling of both stabilized chronologies.
void final_rescaling(EngineCall& call);

}  // namespace bw
