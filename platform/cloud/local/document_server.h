#pragma once

#include "sqlite/sqlite.h"

namespace zerya::cloud::local {

class DocumentServer {
public:
    explicit DocumentServer(sqlite::Database& db);

private:
    sqlite::Database& m_db;
};

} // namespace zerya::cloud::local
