#pragma once

namespace zerya {

// Plugs the stock module into the shell: its screens by name. Called once
// by the library's entry point.
void registerStock();

} // namespace zerya
