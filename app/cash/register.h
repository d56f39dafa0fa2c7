#pragma once

namespace zerya {

// Plugs the cash register into the shell: its screens by name. Called once
// by the library's entry point.
void registerCash();

} // namespace zerya
