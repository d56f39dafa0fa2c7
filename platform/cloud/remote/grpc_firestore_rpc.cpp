/*
 * Carries the document database's calls over gRPC's asynchronous API. A poller thread drains the
 * completion queue and posts its events to the Qt thread, where handlers advance the call and
 * finally wake the waiting coroutine. One-shot calls fetch a token, start under a deadline and
 * collect their answer, while a Listen stream queues its requests until it is open and reports
 * through callbacks. Calls hold the client weakly, so it can be destroyed while they wait; what
 * they need after a wait is copied before it. Shutdown must stop the handlers, cancel the calls,
 * drain the queue and join the thread, in that order.
 */
#include "platform/cloud/remote/grpc_firestore_rpc.h"

#include "base/completion.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/query_engine.h"
#include "platform/cloud/remote/firestore_codec.h"

#include <google/firestore/v1/firestore.grpc.pb.h>

#include <grpcpp/grpcpp.h>

#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <utility>

namespace zerya::cloud::remote {

namespace {

// Counted from the creation of the call's context, so the time spent obtaining the token is not
// included.
constexpr auto kCallDeadline = std::chrono::seconds(30);

// The address of one of these is the void* that gRPC hands back when an operation completes. It
// serves a single operation: tag() allocates it and poll() takes it back.
struct GrpcTag {
    std::function<void(bool)> handler;
};

std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// The size is passed explicitly because transaction ids are raw bytes: a zero byte inside one must
// not cut it short.
std::string toStd(const QByteArray& b)
{
    return std::string(b.constData(), size_t(b.size()));
}

QByteArray toBytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The exception keeps the code's name for the program and a sentence for the user. The server's
// own text is used where there is one, except for a timeout, which has a fixed sentence.
FirestoreException statusError(int code, const QString& serverMessage)
{
    const QString name = firestoreErrorCode(code);
    if (name == QLatin1String("unavailable"))
        return FirestoreException(name, QStringLiteral("Le service est injoignable : %1").arg(serverMessage));
    if (name == QLatin1String("deadline-exceeded"))
        return FirestoreException(name, QStringLiteral("Le service n'a pas répondu à temps."));
    // For example, "permission-denied" with no message gives "Le service a refusé la demande
    // (permission-denied).", so the user never sees an empty error.
    if (serverMessage.isEmpty())
        return FirestoreException(name, QStringLiteral("Le service a refusé la demande (%1).").arg(name));
    return FirestoreException(name, serverMessage);
}

FirestoreException statusError(const grpc::Status& s)
{
    return statusError(int(s.error_code()), QString::fromStdString(s.error_message()));
}

FirestoreException clientClosed()
{
    return FirestoreException(QStringLiteral("cancelled"), QStringLiteral("Le client de la base a été fermé."));
}

} // namespace

struct GrpcFirestoreRpc::Impl {
    FirestoreCodec codec;
    std::string database;
    TokenSource tokens;
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<v1::Firestore::Stub> stub;
    // Shared with the calls: a stream may outlive the client and its
    // context must not outlive the queue.
    std::shared_ptr<grpc::CompletionQueue> cq = std::make_shared<grpc::CompletionQueue>();
    // On the Qt thread: gRPC's events come back through it.
    QObject* receiver = new QObject;
    // Set at shutdown: events already posted are then dropped, so that no
    // handler runs after the client is gone (one may be running now, when
    // the client is destroyed from a callback).
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
    // Weak, so that a finished call frees its context; the list is there for shutdown() to cancel
    // what is still running.
    std::vector<std::weak_ptr<grpc::ClientContext>> contexts;
    // What the calls in flight wait for: ended with an error at shutdown,
    // where their answers are dropped, so that their coroutines finish.
    std::vector<std::weak_ptr<Completion>> waits;
    std::thread poller;

    // Must run on the Qt thread, since the receiver created with this object belongs to the
    // creating thread. The database name is read from the codec, so codec has to stay declared
    // before database.
    Impl(const QString& projectId, const QString& target, Transport transport, TokenSource source)
        : codec(projectId), database(toStd(codec.databaseName())), tokens(std::move(source))
    {
        auto credentials = transport == Transport::Tls ? grpc::SslCredentials(grpc::SslCredentialsOptions())
                                                       : grpc::InsecureChannelCredentials();
        channel = grpc::CreateChannel(toStd(target), credentials);
        stub = v1::Firestore::NewStub(channel);
        // Started last: poll() uses the queue, the receiver and the stop flag at once, so they
        // must already exist.
        poller = std::thread([this] { poll(); });
    }

    void poll()
    {
        void* raw = nullptr;
        bool ok = false;
        // Next() blocks, and returns false only when the queue has been shut down and its
        // remaining events have been delivered. That is what ends the thread.
        while (cq->Next(&raw, &ok)) {
            // Ownership comes back from tag() here, before the stop check, so a dropped event
            // still frees its handler and the call captured in it.
            std::shared_ptr<GrpcTag> tag(static_cast<GrpcTag*>(raw));
            if (*stopped)
                continue;
            // Queued, so the handler runs from the receiver's event loop and never on this thread.
            // The flag is captured by its shared pointer and tested again there, because shutdown
            // may happen between posting and delivery, when Impl may be gone.
            QMetaObject::invokeMethod(
                receiver,
                [tag, ok, stopped = stopped] {
                    if (!*stopped)
                        tag->handler(ok);
                },
                Qt::QueuedConnection);
        }
    }

    // The caller must pass the result to exactly one gRPC operation on this queue; the event of
    // that operation is what leads to its deletion.
    void* tag(std::function<void(bool)> handler) { return new GrpcTag{std::move(handler)}; }

    // An empty token sends no authorization header at all. Listen streams ask for no deadline, as
    // they are meant to stay open.
    std::shared_ptr<grpc::ClientContext> newContext(const QString& token, bool deadline)
    {
        auto ctx = std::make_shared<grpc::ClientContext>();
        if (!token.isEmpty())
            ctx->AddMetadata("authorization", "Bearer " + toStd(token));
        ctx->AddMetadata("google-cloud-resource-prefix", database);
        if (deadline)
            ctx->set_deadline(std::chrono::system_clock::now() + kCallDeadline);
        // Pruning at each new call keeps the list near the number of live calls instead of growing
        // with every call ever made.
        std::erase_if(contexts, [](const auto& w) { return w.expired(); });
        contexts.push_back(ctx);
        return ctx;
    }

    void track(const std::shared_ptr<Completion>& done)
    {
        std::erase_if(waits, [](const auto& w) { return w.expired(); });
        waits.push_back(done);
    }

    // Runs on the Qt thread. The flag goes first so that handlers stop and no new operation is put
    // on the queue, which gRPC forbids after Shutdown().
    void shutdown()
    {
        *stopped = true;
        // Cancelling makes pending operations complete promptly. Without it the join below could
        // wait out a call's deadline, or forever on a Listen stream.
        for (const auto& w : contexts) {
            if (auto ctx = w.lock())
                ctx->TryCancel();
        }
        cq->Shutdown();
        poller.join();
        // Only after the join, because the poller reads this pointer for each event it posts.
        receiver->deleteLater();
        receiver = nullptr;
        // The list is moved out first, so nothing run by finish() can change what is being
        // iterated. By now the poller has ended, so resumed coroutines cannot race with it.
        for (const auto& w : std::exchange(waits, {})) {
            if (auto done = w.lock())
                done->finish(std::make_exception_ptr(clientClosed()));
        }
    }
};

namespace {

using Impl = GrpcFirestoreRpc::Impl;

// The token, asked on the Qt thread before each call.
QCoro::Task<QString> tokenFor(std::weak_ptr<Impl> weak)
{
    // A copy in the coroutine's frame: the source stays alive while its task runs, and the client
    // is not kept alive by the wait. If the client is already gone the token is empty, and the
    // caller finds that out when it locks the client again.
    GrpcFirestoreRpc::TokenSource source;
    if (auto impl = weak.lock())
        source = impl->tokens;
    if (!source)
        co_return QString();
    const QString token = co_await source();
    co_return token;
}

// Needed after each wait, since the client may have been shut down meanwhile. Callers keep the
// result in a short block without co_await, so that a waiting call does not hold on to Impl.
std::shared_ptr<Impl> lockOpen(const std::weak_ptr<Impl>& weak)
{
    auto impl = weak.lock();
    if (!impl || *impl->stopped)
        throw clientClosed();
    return impl;
}

// The state of a call with one answer. Members are destroyed in reverse order, so the reader goes
// before its context and the context before the queue; keep cq and ctx first.
template<class Resp>
struct UnaryCall {
    std::shared_ptr<grpc::CompletionQueue> cq;
    std::shared_ptr<grpc::ClientContext> ctx;
    Resp response;
    grpc::Status status;
    std::unique_ptr<grpc::ClientAsyncResponseReader<Resp>> reader;
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
};

// Runs one request to its single answer. The stub method comes as a pointer to a PrepareAsync
// member, which creates the call without starting it. A status other than OK is thrown as
// FirestoreException.
template<class Resp, class Req, class Prepare>
QCoro::Task<Resp> unaryCall(std::weak_ptr<Impl> weak, Req request, Prepare prepare)
{
    const QString token = co_await tokenFor(weak);
    auto call = std::make_shared<UnaryCall<Resp>>();
    {
        auto impl = lockOpen(weak);
        call->cq = impl->cq;
        call->ctx = impl->newContext(token, true);
        // Registered before the call starts, so that shutdown can always wake the coroutine
        // waiting below.
        impl->track(call->done);
        call->reader = (impl->stub.get()->*prepare)(call->ctx.get(), request, impl->cq.get());
        call->reader->StartCall();
        // gRPC writes into response and status until the event arrives, so the handler holds the
        // call to keep those buffers alive even if the coroutine has ended. The bool is ignored
        // because the outcome is in status.
        call->reader->Finish(&call->response, &call->status, impl->tag([call](bool) { call->done->finish(); }));
    }
    const auto done = call->done;
    co_await Completion::wait(done);
    if (!call->status.ok())
        throw statusError(call->status);
    co_return std::move(call->response);
}

// The state of a call answered by a stream of messages, gathered until the end. Each handler
// starts the next operation: start, reads, then Finish. Member order matters here for the same
// reason as in UnaryCall.
template<class Resp>
struct ReadAllCall : std::enable_shared_from_this<ReadAllCall<Resp>> {
    std::shared_ptr<grpc::CompletionQueue> cq;
    std::shared_ptr<grpc::ClientContext> ctx;
    Impl* impl = nullptr; // handlers only run while it lives
    Resp current;
    std::vector<Resp> all;
    grpc::Status status;
    std::unique_ptr<grpc::ClientAsyncReader<Resp>> reader;
    std::shared_ptr<Completion> done = std::make_shared<Completion>();

    void readNext()
    {
        auto self = this->shared_from_this();
        reader->Read(&current, impl->tag([self](bool ok) {
            // False means that no more messages come, through a normal end or a failure; Finish
            // tells which. Three messages therefore take four reads: three true, one false.
            if (!ok)
                return self->finish();
            self->all.push_back(std::move(self->current));
            self->current.Clear();
            self->readNext();
        }));
    }

    void finish()
    {
        auto self = this->shared_from_this();
        reader->Finish(&status, impl->tag([self](bool) { self->done->finish(); }));
    }
};

// Like unaryCall, but the coroutine resumes once, with every message. If the final status is an
// error, messages already received are discarded and the error is thrown.
template<class Resp, class Req, class Prepare>
QCoro::Task<std::vector<Resp>> readAllCall(std::weak_ptr<Impl> weak, Req request, Prepare prepare)
{
    const QString token = co_await tokenFor(weak);
    auto call = std::make_shared<ReadAllCall<Resp>>();
    {
        auto impl = lockOpen(weak);
        call->cq = impl->cq;
        call->impl = impl.get();
        call->ctx = impl->newContext(token, true);
        impl->track(call->done);
        call->reader = (impl->stub.get()->*prepare)(call->ctx.get(), request, impl->cq.get());
        // A start that fails still goes through Finish, the one place where the reason can be
        // obtained.
        call->reader->StartCall(impl->tag([call](bool ok) {
            if (ok)
                call->readNext();
            else
                call->finish();
        }));
    }
    const auto done = call->done;
    co_await Completion::wait(done);
    if (!call->status.ok())
        throw statusError(call->status);
    co_return std::move(call->all);
}

// One Listen stream. Requests wait in order until the stream is open and
// the previous write is done; gRPC allows one write and one read at a time.
struct ListenCall : std::enable_shared_from_this<ListenCall> {
    explicit ListenCall(FirestoreCodec c) : codec(std::move(c)) {}

    std::shared_ptr<grpc::CompletionQueue> cq;
    std::shared_ptr<grpc::ClientContext> ctx;
    std::weak_ptr<Impl> weak;
    FirestoreCodec codec;
    ListenCallbacks callbacks;
    std::deque<v1::ListenRequest> queued;
    // The message being written, kept apart from the queue so that it stays in place until the
    // write's event arrives.
    v1::ListenRequest writing;
    bool writeInFlight = false;
    bool open = false;
    bool closed = false; // by the owner: nothing more is reported
    v1::ListenResponse current;
    grpc::Status status;
    std::unique_ptr<grpc::ClientAsyncReaderWriter<v1::ListenRequest, v1::ListenResponse>> stream;

    void send(v1::ListenRequest request)
    {
        if (closed)
            return;
        queued.push_back(std::move(request));
        flush();
    }

    // Sends the oldest request, if allowed, and is called again when that write completes. With A
    // and B queued before opening, started() sends A and A's event sends B.
    void flush()
    {
        auto impl = weak.lock();
        if (!impl || *impl->stopped || !open || writeInFlight || queued.empty())
            return;
        writing = std::move(queued.front());
        queued.pop_front();
        writeInFlight = true;
        auto self = shared_from_this();
        stream->Write(writing, impl->tag([self](bool ok) {
            self->writeInFlight = false;
            // A failed write means the stream is over: the read reports it.
            if (ok)
                self->flush();
        }));
    }

    // If the start failed, open stays false, so queued requests are never written and Finish
    // fetches the error.
    void started(bool ok)
    {
        if (!ok)
            return finish();
        open = true;
        readNext();
        flush();
    }

    void readNext()
    {
        auto impl = weak.lock();
        if (!impl || *impl->stopped)
            return;
        auto self = shared_from_this();
        stream->Read(&current, impl->tag([self](bool ok) {
            if (!ok)
                return self->finish();
            // After close() messages are still read but not reported, until the cancelled read
            // fails and leads to finish(). The callback may close the stream or destroy the
            // client: self keeps this call alive, and readNext() checks the client again.
            if (!self->closed && self->callbacks.onResponse) {
                const ListenResponse response = self->codec.decodeListenResponse(self->current);
                self->callbacks.onResponse(response);
            }
            self->current.Clear();
            self->readNext();
        }));
    }

    void finish()
    {
        auto impl = weak.lock();
        if (!impl || *impl->stopped)
            return;
        auto self = shared_from_this();
        stream->Finish(&status, impl->tag([self](bool) { self->ended(); }));
    }

    // The flag is set before the callback, so an owner that closes the stream from within it
    // causes no second report, and later requests are dropped.
    void ended()
    {
        if (closed)
            return;
        closed = true;
        if (!callbacks.onClosed)
            return;
        // A stream the server ends with an OK status is still lost to the owner, so it is reported
        // as "unavailable".
        if (status.ok())
            callbacks.onClosed(FirestoreException(QStringLiteral("unavailable"),
                                                  QStringLiteral("Le service a fermé le flux d'écoute.")));
        else
            callbacks.onClosed(statusError(status));
    }

    // For a failure before the stream exists, when there is no gRPC status to fetch.
    void fail(const FirestoreException& error)
    {
        if (closed)
            return;
        closed = true;
        if (callbacks.onClosed)
            callbacks.onClosed(error);
    }

    void close()
    {
        closed = true;
        queued.clear();
        // There is no context while the token is still awaited; openListen() then sees closed and
        // never starts the stream.
        if (ctx)
            ctx->TryCancel();
    }
};

// Nobody awaits this task, so token errors are turned into onClosed here instead of being thrown.
// An exception that carries no Firestore code is reported as "unauthenticated".
QCoro::Task<void> openListen(std::weak_ptr<Impl> weak, std::shared_ptr<ListenCall> call)
{
    QString token;
    try {
        token = co_await tokenFor(weak);
    } catch (const FirestoreException& e) {
        call->fail(e);
        co_return;
    } catch (const std::exception& e) {
        call->fail(FirestoreException(QStringLiteral("unauthenticated"), QString::fromUtf8(e.what())));
        co_return;
    }
    auto impl = weak.lock();
    if (!impl || *impl->stopped || call->closed)
        co_return;
    call->cq = impl->cq;
    call->ctx = impl->newContext(token, false);
    call->stream = impl->stub->PrepareAsyncListen(call->ctx.get(), impl->cq.get());
    call->stream->StartCall(impl->tag([call](bool ok) { call->started(ok); }));
}

// The owner's handle on a stream. Destroying it cancels the stream, while the ListenCall lives on
// through its pending handlers until gRPC has finished with its buffers. Once the client is gone,
// adding or removing targets does nothing.
class GrpcListenStream final : public ListenStream {
public:
    GrpcListenStream(std::weak_ptr<Impl> weak, std::shared_ptr<ListenCall> call)
        : m_weak(std::move(weak)), m_call(std::move(call))
    {
    }
    ~GrpcListenStream() override { close(); }

    void addTarget(int targetId, const ListenTarget& target) override
    {
        auto impl = m_weak.lock();
        if (!impl)
            return;
        v1::ListenRequest request;
        request.set_database(impl->database);
        *request.mutable_add_target() = impl->codec.encodeTarget(targetId, target);
        m_call->send(std::move(request));
    }

    void removeTarget(int targetId) override
    {
        auto impl = m_weak.lock();
        if (!impl)
            return;
        v1::ListenRequest request;
        request.set_database(impl->database);
        request.set_remove_target(targetId);
        m_call->send(std::move(request));
    }

    void close() override { m_call->close(); }

private:
    std::weak_ptr<Impl> m_weak;
    std::shared_ptr<ListenCall> m_call;
};

} // namespace

GrpcFirestoreRpc::GrpcFirestoreRpc(QString projectId, QString target, Transport transport, TokenSource tokens)
    : d(std::make_shared<Impl>(projectId, target, transport, std::move(tokens)))
{
}

// The poller must be joined here: destroying a std::thread that is still joinable terminates the
// program.
GrpcFirestoreRpc::~GrpcFirestoreRpc()
{
    d->shutdown();
}

QCoro::Task<BatchGetResult> GrpcFirestoreRpc::batchGet(QStringList paths, QByteArray transaction)
{
    v1::BatchGetDocumentsRequest request;
    request.set_database(d->database);
    for (const QString& p : paths)
        request.add_documents(toStd(d->codec.resourceName(p)));
    if (!transaction.isEmpty())
        request.set_transaction(toStd(transaction));
    // Copied before the wait, because this object may be destroyed while the call is in flight;
    // nothing after co_await may touch d.
    const std::weak_ptr<Impl> weak = d;
    const FirestoreCodec codec = d->codec;
    const auto responses = co_await readAllCall<v1::BatchGetDocumentsResponse>(
        weak, std::move(request), &v1::Firestore::Stub::PrepareAsyncBatchGetDocuments);
    BatchGetResult result;
    // Documents are taken as they arrive, which the protocol does not tie to the order of the
    // paths, so callers should match them by path. If several messages carry a read time, the last
    // one is kept.
    for (const auto& r : responses) {
        if (r.has_found())
            result.found.append(codec.decodeDocument(r.found()));
        else if (!r.missing().empty())
            result.missing.append(codec.relativePath(QString::fromStdString(r.missing())));
        if (r.has_read_time())
            result.readTime = decodeTimestamp(r.read_time());
    }
    co_return result;
}

QCoro::Task<QList<RemoteDocument>> GrpcFirestoreRpc::runQuery(QuerySpec query)
{
    // Checked before anything is sent; as this is a coroutine, the exception reaches the caller
    // when it awaits the task.
    local::validateQuery(query);
    EncodedQuery encoded = d->codec.encodeQuery(query);
    v1::RunQueryRequest request;
    request.set_parent(toStd(encoded.parent));
    *request.mutable_structured_query() = std::move(encoded.query);
    const std::weak_ptr<Impl> weak = d;
    const FirestoreCodec codec = d->codec;
    const bool reversed = encoded.reversed;
    const auto responses = co_await readAllCall<v1::RunQueryResponse>(weak, std::move(request),
                                                                      &v1::Firestore::Stub::PrepareAsyncRunQuery);
    QList<RemoteDocument> docs;
    for (const auto& r : responses) {
        // The server may send messages without a document, for instance with only a read time.
        if (r.has_document())
            docs.append(codec.decodeDocument(r.document()));
    }
    // For example, the last 2 of 1, 2, 3, 4 are requested in descending order, arrive as 4, 3 and
    // are returned as 3, 4.
    if (reversed)
        std::reverse(docs.begin(), docs.end());
    co_return docs;
}

// Has the server count the matches without sending the documents. The reversed flag is not needed,
// since direction does not change a count.
QCoro::Task<qint64> GrpcFirestoreRpc::runCount(QuerySpec query)
{
    local::validateQuery(query);
    EncodedQuery encoded = d->codec.encodeQuery(query);
    v1::RunAggregationQueryRequest request;
    request.set_parent(toStd(encoded.parent));
    auto* aggregation = request.mutable_structured_aggregation_query();
    *aggregation->mutable_structured_query() = std::move(encoded.query);
    auto* count = aggregation->add_aggregations();
    // The alias is the key under which the result comes back, so it must match the one looked up
    // below.
    count->set_alias("count");
    // Looks idle but selects the count operator: touching the empty message sets it in the
    // aggregation.
    count->mutable_count();
    const std::weak_ptr<Impl> weak = d;
    const auto responses = co_await readAllCall<v1::RunAggregationQueryResponse>(
        weak, std::move(request), &v1::Firestore::Stub::PrepareAsyncRunAggregationQuery);
    for (const auto& r : responses) {
        if (!r.has_result())
            continue;
        const auto& fields = r.result().aggregate_fields();
        const auto it = fields.find("count");
        if (it != fields.end())
            co_return qint64(it->second.integer_value());
    }
    // A count of zero arrives as a field holding 0 and is returned above; this is reached when no
    // message held the field.
    throw FirestoreException(QStringLiteral("internal"), QStringLiteral("Le service n'a pas renvoyé de décompte."));
}

QCoro::Task<QDateTime> GrpcFirestoreRpc::commit(QList<Write> writes, QByteArray transaction)
{
    local::validateWrites(writes);
    v1::CommitRequest request;
    request.set_database(d->database);
    // The writes keep their order in the request, which matters when several touch the same
    // document.
    for (const Write& w : writes)
        *request.add_writes() = d->codec.encodeWrite(w);
    if (!transaction.isEmpty())
        request.set_transaction(toStd(transaction));
    const std::weak_ptr<Impl> weak = d;
    const auto response = co_await unaryCall<v1::CommitResponse>(weak, std::move(request),
                                                                 &v1::Firestore::Stub::PrepareAsyncCommit);
    // An invalid QDateTime tells the caller that the server gave no commit time.
    co_return response.has_commit_time() ? decodeTimestamp(response.commit_time()) : QDateTime();
}

QCoro::Task<QByteArray> GrpcFirestoreRpc::beginTransaction()
{
    v1::BeginTransactionRequest request;
    request.set_database(d->database);
    const std::weak_ptr<Impl> weak = d;
    const auto response = co_await unaryCall<v1::BeginTransactionResponse>(
        weak, std::move(request), &v1::Firestore::Stub::PrepareAsyncBeginTransaction);
    // The id is opaque bytes, to be handed back unchanged to batchGet, commit or rollback.
    co_return toBytes(response.transaction());
}

QCoro::Task<void> GrpcFirestoreRpc::rollback(QByteArray transaction)
{
    v1::RollbackRequest request;
    request.set_database(d->database);
    request.set_transaction(toStd(transaction));
    const std::weak_ptr<Impl> weak = d;
    // The answer is an empty message, so only the status counts: an error is thrown to the caller.
    co_await unaryCall<google::protobuf::Empty>(weak, std::move(request), &v1::Firestore::Stub::PrepareAsyncRollback);
}

std::unique_ptr<ListenStream> GrpcFirestoreRpc::listen(ListenCallbacks callbacks)
{
    // The call gets its own copy of the codec, so decoding messages does not depend on the client.
    auto call = std::make_shared<ListenCall>(d->codec);
    call->weak = d;
    call->callbacks = std::move(callbacks);
    // Not awaited: the coroutine holds its own references and carries on after this returns.
    // Targets can be added at once, as they are queued until the stream opens.
    openListen(d, call);
    return std::make_unique<GrpcListenStream>(d, call);
}

} // namespace zerya::cloud::remote
