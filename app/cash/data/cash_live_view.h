#pragma once

// A live query of cash entries as the periods a screen shows. Each value
// follows the previous one and says how (CashPeriod::steps), so that a
// screen changes what changed; a value to read whole (the first, or one
// whose changes cannot be followed) of a long period is read on the thread
// pool, the values that come meanwhile waiting their turn. Nothing here
// keeps the store's snapshots once read: the store's next result is not
// copied at each change.

#include "base/stream.h"
#include "cash/data/cash_repository.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

// From this many documents a value is read whole on the thread pool.
inline constexpr int kCashReadInBackgroundFrom = 500;

// The periods of a stream of snapshots of one query whose limit is `limit`
// (`tronque` once a snapshot holds that many). A malformed document is an
// error event; the next value is then read whole. Errors and the end pass
// through, the end after the values still being read.
Stream<CashPeriod> followCashPeriods(Stream<cloud::QuerySnapshot> snapshots, int limit,
                                     int readInBackgroundFrom = kCashReadInBackgroundFrom);

// The query's periods, live: a lost connection is opened again as the
// resilient streams do (services::resilientStream), the last period given
// to late listeners.
Stream<CashPeriod> liveCashPeriods(const cloud::Query& query, int limit,
                                   int readInBackgroundFrom = kCashReadInBackgroundFrom);

} // namespace zerya::data
