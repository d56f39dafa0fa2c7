#include "tests/server/server_fixture.h"
