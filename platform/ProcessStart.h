#pragma once

// What every mode of the program needs before it opens anything.
namespace ProcessStart {

// Descriptors 0, 1 and 2 that a careless caller closed are opened on
// /dev/null, so that the first file or socket the program opens never lands
// on them (and a message never goes into it). SIGPIPE is ignored: a write to a
// closed pipe or connection fails with EPIPE, which the writer handles, instead
// of ending the process.
void prepare();

// Whether standard output was closed when prepare() ran: a reply written there
// would be lost (it now goes to /dev/null).
bool standardOutputWasClosed();

} // namespace ProcessStart
