#pragma once
// Whether a user signed in to the platform operator's own workspace, the one
// the cloud's settings name. Screens that serve only the operator check it
// themselves rather than trusting whoever opened them.
#include "common/models/app_user.h"

namespace zerya {

bool isOperatorWorkspace(const models::AppUser* user);

} // namespace zerya
