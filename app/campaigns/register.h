#pragma once

namespace zerya {

// Plugs the subsystem into the shell: its screens and sheets by name.
// Called once by the library's entry point.
void registerCampaigns();

} // namespace zerya
