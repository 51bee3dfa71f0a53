#pragma once

class TSockCtrl;

// The components alive now, so that the layer can post a drain message to a
// living window when the component that ended a wait is gone.
namespace SockRegistry {

void add(TSockCtrl *component);
void remove(TSockCtrl *component);
TSockCtrl *any();

} // namespace SockRegistry
