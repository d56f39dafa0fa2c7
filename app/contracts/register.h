#pragma once

namespace zerya {

// Plugs contracts into the shell: their screens and the generation sheet by
// name. Called once by the library's entry point.
void registerContracts();

} // namespace zerya
