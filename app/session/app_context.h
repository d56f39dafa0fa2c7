#pragma once

// What every screen is handed: the long-lived controllers of the root view
// and, below the home shell, the workspace's session and inbox controller.
// Non-owning.

namespace zerya::state {

class AuthController;
class ChatController;
class TenantController;
class ThemeController;
class WorkspaceSession;

struct AppContext {
    AuthController* auth = nullptr;
    TenantController* tenant = nullptr;
    ThemeController* theme = nullptr;
    ChatController* chat = nullptr;          // set below the home shell only
    WorkspaceSession* session = nullptr;     // the signed-in workspace's work; below the home shell only
};

} // namespace zerya::state
