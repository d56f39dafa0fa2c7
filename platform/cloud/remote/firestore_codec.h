#pragma once

// Translation between the application's documents, values, queries and
// writes and the messages of Firestore's gRPC protocol (google.firestore.v1).
// Paths are relative to the database in the application and full resource
// names ("projects/P/databases/(default)/documents/…") on the wire.

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/remote/firestore_rpc.h"

#include <google/firestore/v1/document.pb.h>
#include <google/firestore/v1/firestore.pb.h>
#include <google/firestore/v1/query.pb.h>
#include <google/firestore/v1/write.pb.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zerya::cloud::remote {

namespace v1 = google::firestore::v1;

// A field path for masks and field references: dotted segments, each
// back-quoted unless it is a plain identifier ([A-Za-z_][A-Za-z0-9_]*).
QString encodeFieldPath(const QStringList& segments);
inline QString encodeFieldPath(const QString& dotted) { return encodeFieldPath(dotted.split(QLatin1Char('.'))); }

// Timestamps keep the milliseconds QDateTime holds; always UTC.
void encodeTimestamp(const QDateTime& time, google::protobuf::Timestamp* out);
QDateTime decodeTimestamp(const google::protobuf::Timestamp& ts);

// The error code of FirestoreException for a canonical status code
// (google.rpc.Code, as gRPC's status codes).
QString firestoreErrorCode(int canonicalCode);

struct EncodedQuery {
    QString parent;
    v1::StructuredQuery query;
    // limitToLast: the query was sent backwards; reverse what it returns.
    bool reversed = false;
};

class FirestoreCodec {
public:
    explicit FirestoreCodec(QString projectId);

    const QString& databaseName() const { return m_database; } // projects/P/databases/(default)
    const QString& documentsRoot() const { return m_root; }    // …/documents
    QString resourceName(const QString& path) const;
    // The path relative to the database; throws "invalid-argument" for a
    // name outside it.
    QString relativePath(const QString& name) const;

    // Throws "invalid-argument" for a value the protocol cannot carry
    // (a FieldValue outside a write, an unknown type).
    void encodeValue(const QVariant& value, v1::Value* out) const;
    // Geo points, which the application never writes, come back as a map
    // {latitude, longitude}.
    QVariant decodeValue(const v1::Value& value) const;
    QVariantMap decodeFields(const google::protobuf::Map<std::string, v1::Value>& fields) const;
    RemoteDocument decodeDocument(const v1::Document& doc) const;
    ListenResponse decodeListenResponse(const v1::ListenResponse& response) const;

    EncodedQuery encodeQuery(const QuerySpec& spec) const;
    v1::Write encodeWrite(const Write& write) const;
    // A limitToLast query is followed backwards: the same documents.
    v1::Target encodeTarget(int targetId, const ListenTarget& target) const;

private:
    void encodeMap(const QVariantMap& map, google::protobuf::Map<std::string, v1::Value>* out) const;
    void encodeFilter(const QuerySpec& spec, const Filter& f, v1::StructuredQuery::Filter* out) const;
    // A "__name__" operand: a document id of the queried collection or a
    // DocumentPath, as a reference.
    void encodeNameValue(const QuerySpec& spec, const QVariant& value, v1::Value* out) const;

    QString m_database;
    QString m_root;
};

} // namespace zerya::cloud::remote
