#include "platform/cloud/local/document_server.h"
#include "platform/sqlite/sqlite.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using namespace zerya::cloud;

namespace {

const QString kPagedItems = QStringLiteral("tenants/t1/items");

QStringList pagedIds(local::DocumentServer& docs, const QString& after, int limit)
{
    QStringList out;
    docs.scan(kPagedItems, after, limit, [&out](const local::StoredDoc& d) { out << d.id; });
    return out;
}

} // namespace

// A collection read a slice at a time, as the server's books read theirs:
// in the order of the paths, its subcollections' documents left out, and
// the store still readable after a reader that threw half-way.
TEST(DocumentPages, SlicesFollowThePathsAndSurviveAReaderThatThrows)
{
    sqlite::Database db(QStringLiteral(":memory:"));
    local::DocumentServer docs(db);
    QList<Write> writes;
    for (const char* id : {"c", "a", "e", "b", "d"})
        writes << Write{WriteKind::Set, kPagedItems + "/" + id, {{"n", QString::fromLatin1(id)}}};
    writes << Write{WriteKind::Set, kPagedItems + "/b/notes/x", {{"n", "note"}}};
    writes << Write{WriteKind::Set, QStringLiteral("tenants/t1/itemsOld/z"), {{"n", "z"}}};
    docs.commit(writes);

    EXPECT_EQ(pagedIds(docs, {}, 2), (QStringList{"a", "b"}));
    EXPECT_EQ(pagedIds(docs, kPagedItems + "/b", 2), (QStringList{"c", "d"}));
    EXPECT_EQ(pagedIds(docs, kPagedItems + "/d", 2), (QStringList{"e"}));
    const QList<local::StoredDoc> page = docs.page(kPagedItems, {}, 10);
    ASSERT_EQ(page.size(), 5);
    EXPECT_EQ(page.at(2).path, kPagedItems + "/c");
    EXPECT_EQ(page.at(2).data.value("n").toString(), "c");

    int seen = 0;
    EXPECT_THROW(docs.scan(kPagedItems, {}, 10,
                           [&seen](const local::StoredDoc&) {
                               if (++seen == 2)
                                   throw std::runtime_error("lecture interrompue");
                           }),
                 std::runtime_error);
    EXPECT_EQ(pagedIds(docs, {}, 10), (QStringList{"a", "b", "c", "d", "e"}));
}
