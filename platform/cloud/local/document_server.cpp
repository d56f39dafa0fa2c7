#include "cloud/local/document_server.h"

namespace zerya::cloud::local {

DocumentServer::DocumentServer(sqlite::Database& db) : m_db(db) {}

} // namespace zerya::cloud::local
