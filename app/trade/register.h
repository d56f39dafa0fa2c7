#pragma once

namespace zerya {

// Plugs purchase orders, proformas and suppliers into the shell: their
// screens by name. Called once by the library's entry point.
void registerTrade();

} // namespace zerya
