#pragma once

namespace zerya::host {

// The whole program: application object, window, print channel, library.
int runHost(int argc, char** argv);

} // namespace zerya::host
