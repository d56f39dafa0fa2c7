#pragma once

// The daily extract of the procedures manual, sent by the server at the hour
// each workspace chose, in the workspace's time zone, once a day: the day of
// the last send is kept with the queue's position, out of every client's reach.

namespace zerya::cloud::local {
class LocalBackend;
}

namespace zerya::server::hr {

// One poll: each workspace whose extract is on, with a template, and whose
// hour fell due less than three hours ago on a day still free, sends its
// next extract. Returns how many did. On the worker.
int sendDueExtracts(Store& backend);

} // namespace zerya::server::hr
