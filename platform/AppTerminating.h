#pragma once

// The application's "terminating" flag: set once the main loop has been asked
// to quit. From then on the socket layer stops acting on socket events and
// look-up replies, and a look-up wait in progress ends.
namespace AppTerminating {

bool isTerminating();
void setTerminating(bool terminating);

// Watches the running application for its quit request. Safe to call often;
// it installs itself once per application object.
void watchApplication();

} // namespace AppTerminating
