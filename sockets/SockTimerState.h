#pragma once

// The shared ticker's bookkeeping that the layer's clean-up also needs.
namespace SockTimerState {

// Stops and frees the ticker (later, when its own tick is running).
void freeTicker();

} // namespace SockTimerState
