#pragma once

// One PDF from several that QPdfWriter wrote side by side (a long document
// painted by several threads): the first part's information, metadata and
// catalog, then the pages of every part in order, each with its own
// resources. The parts' streams are copied as they are: nothing is
// compressed again.

#include <QByteArray>

#include <vector>

namespace zerya::documents {

// Empty when a part is not laid out as QPdfWriter writes (classic
// cross-reference table, one page tree under the catalog).
QByteArray joinPdfParts(const std::vector<QByteArray>& parts);

} // namespace zerya::documents
