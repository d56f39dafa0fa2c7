/*
 * Runs the inventory functions against the embedded server. A sheet of lines is opened for a
 * branch, lines are counted, and validation books the counts as the branch's stock levels with one
 * journal line per booked product. The tests sign in with chosen rights, act through the
 * repository, the callable functions or direct document writes, then read the stored documents
 * back. They share the workspace that SetUp seeds, and the order matters: an inventory must be
 * open before it is counted, and once validated or cancelled it takes neither counts nor another
 * validation.
 */
#include "tests/server/server_fixture.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_store.h"
#include "server/money/stock_ledger.h"
#include "stock/data/inventory_repository.h"
#include "stock/data/stock_repository.h"
#include "tests/support/test_support.h"

#include <functional>

namespace zerya::test {
namespace {

using models::Inventaire;
using models::LigneInventaire;
using models::StatutInventaire;
using models::StockLevel;

// The latest value of a live read once it satisfies `ok` (the last one seen otherwise).
template<class T>
T inventoryLatestWhen(const Stream<T>& stream, const std::function<bool(const T&)>& ok)
{
    // Empty until the stream delivers its first value, which keeps "nothing yet" apart from a
    // value that happens to equal T{}.
    std::optional<T> last;
    Subscription sub = stream.listen([&](const T& v) { last = v; });
    // The predicate runs only once a value exists. The result of the wait is ignored on purpose:
    // after a timeout the caller gets the last value, and its own expectations then show what was
    // wrong with it.
    waitUntil([&] { return last && ok(*last); });
    // With no value at all the caller gets an empty list or an empty optional, so callers must
    // check the size or presence before they index.
    return last.value_or(T{});
}

// Workspace t1 with two branches, its stock switched on, three products and
// a service in the catalogue; Gombe holds soap and oil, Limete nothing.
class InventoryFunctionsTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        seed({
            {"tenants/t1/cities/c1", {{"name", "Gombe"}}},
            {"tenants/t1/cities/c2", {{"name", "Limete"}}},
            {"tenants/t1/automations/stock", {{"enabled", true}}},
            {"tenants/t1/catalog/p1", inventoryProduct("Savon", "111")},
            {"tenants/t1/catalog/p2", inventoryProduct("Huile", "222")},
            {"tenants/t1/catalog/p3", inventoryProduct("Riz", "333")},
            {"tenants/t1/catalog/s1", {{"nature", "service"}, {"name", "Livraison"}, {"pv", 5.0}}},
            {levelPath("c1", "p1"), inventoryLevel("c1", "p1", "Savon", 10)},
            {levelPath("c1", "p2"), inventoryLevel("c1", "p2", "Huile", 4)},
        });
    }

    static QVariantMap inventoryProduct(const QString& name, const QString& barcode)
    {
        return {{"nature", "produit"}, {"name", name}, {"barcode", barcode}, {"devise", "USD"}, {"pa", 1.0},
                {"pv", 2.0}};
    }
    static QString levelPath(const QString& city, const QString& product)
    {
        return QStringLiteral("tenants/t1/stockLevels/") + server::stockLevelId(city, product);
    }
    // Keeps the sum a level must satisfy: qte = qteInit + entrees - sorties. With no movement yet,
    // both quantities start equal, for example 10 = 10 + 0 - 0.
    static QVariantMap inventoryLevel(const QString& city, const QString& product, const QString& name, double qte)
    {
        return {{"cityId", city}, {"productId", product}, {"productName", name}, {"devise", "USD"},
                {"qteInit", qte}, {"entrees", 0.0},       {"sorties", 0.0},        {"qte", qte}};
    }
    static QString inventoryDoc(const QString& id) { return QStringLiteral("tenants/t1/inventories/") + id; }

    static data::InventoryRepository inventories()
    {
        return data::InventoryRepository(QStringLiteral("t1"), [] { return true; });
    }

    // A plain agent with a single right. The rights test further down shows that canManageStock,
    // without the "All", is not enough for these functions.
    TestUser signInManager() { return signInAs("agent", "t1", {"canManageStockAll"}); }

    // A count written by this device straight into the line, as the count screen does.
    QString inventoryCountRefusal(const QString& inventoryId, const QString& productId, const QVariantMap& fields)
    {
        const cloud::DocumentReference ref =
            cloud::cloudServices().documents->doc(inventoryDoc(inventoryId) + "/lines/" + productId);
        try {
            await(ref.set(fields, true));
        } catch (const cloud::FirestoreException& e) {
            // The code of a refused document write is spelled in lower case, as in
            // "permission-denied", while the callable functions answer with upper-case statuses
            // such as "PERMISSION_DENIED".
            return e.code();
        }
        // An empty string means that the write was accepted.
        return {};
    }

    QString inventoryOpenIn(const QString& city, const QVariantMap& extra = {})
    {
        QVariantMap args{{"tenantId", "t1"}, {"cityId", city}, {"label", "Contrôle"}};
        // An entry of `extra` replaces a default of the same name, so a test can add a scope or
        // change the label without repeating the other arguments.
        args.insert(extra);
        return call("inventoryOpen", args).value("inventoryId").toString();
    }

    // Counts the journal lines of one inventory by the start of their ids, which read
    // inventaire~inventory~product. The "~" after the inventory id keeps an id that merely begins
    // with the same letters from being counted too.
    qint64 inventoryMovesOf(const QString& inventoryId)
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            qint64 n = 0;
            cloud::QuerySpec all;
            all.collectionPath = QStringLiteral("tenants/t1/stockMoves");
            for (const auto& doc : b.documents().query(all))
                n += doc.id.startsWith(QStringLiteral("inventaire~") + inventoryId + "~") ? 1 : 0;
            return n;
        });
    }
};

// Follows one sheet from opening to validation with a single line of two counted, and with a sale
// that slips in between the count and the booking.
TEST_F(InventoryFunctionsTest, ACountedSheetBecomesTheBranchStock)
{
    signInManager();
    const data::InventoryRepository repo = inventories();
    const QString id = await(repo.ouvrir("c1", "Inventaire annuel", false));
    ASSERT_FALSE(id.isEmpty());

    // The stream carries an optional, so the first value may be "no such document". The wait
    // passes over it, and the default Inventaire makes the expectations fail instead of reading an
    // empty optional.
    const Inventaire opened = inventoryLatestWhen<std::optional<Inventaire>>(
        repo.watch(id), [](const auto& i) { return i.has_value(); }).value_or(Inventaire{});
    EXPECT_EQ(opened.status, StatutInventaire::enCours);
    EXPECT_EQ(opened.label, "Inventaire annuel");
    EXPECT_EQ(opened.cityName, "Gombe");
    EXPECT_EQ(opened.lignes, 2);
    EXPECT_TRUE(opened.at.has_value());
    // Only what the branch holds or held: no rice, no service.
    const QList<LigneInventaire> sheet = inventoryLatestWhen<QList<LigneInventaire>>(
        repo.watchLines(id), [](const auto& l) { return l.size() == 2; });
    // Stops here when the sheet is short, since the next lines index it directly.
    ASSERT_EQ(sheet.size(), 2);
    // The lines come back by name and not by product id: Huile is p2, yet stands before Savon,
    // which is p1.
    EXPECT_EQ(sheet[0].name, "Huile");
    EXPECT_EQ(sheet[0].theorique, 4);
    EXPECT_EQ(sheet[1].name, "Savon");
    EXPECT_EQ(sheet[1].barcode, "111");
    EXPECT_EQ(sheet[1].theorique, 10);

    // One soap is sold while the shelves are counted; the count still says 7.
    await(repo.compter(id, "p1", 7.0, "Deux cassés", "Awa"));
    // The level after the sale: 10 + 0 - 1 = 9. The sheet was opened at 10 and the count says 7,
    // so the booking has three different quantities to choose from.
    put(levelPath("c1", "p1"), [] {
        QVariantMap l = inventoryLevel("c1", "p1", "Savon", 10);
        l.insert("sorties", 1.0);
        l.insert("qte", 9.0);
        return l;
    }());
    // The second argument is the fate of the lines nobody counted: false leaves them alone and is
    // stored as "ignorer", true books them at zero and is stored as "zero".
    const models::PaquetValidation batch = await(repo.validerPaquet(id, false));
    // One line booked (p1), the sheet finished, one line passed over (p2). The zeroed sheet of the
    // next test gives 3, true, 0.
    EXPECT_EQ(batch, (models::PaquetValidation{1, true, 1}));

    const data::StockRepository stock(QStringLiteral("t1"));
    // The size is tested before ls[1] is read, because the stream may deliver a shorter list
    // first.
    const QList<StockLevel> levels = inventoryLatestWhen<QList<StockLevel>>(
        stock.watchLevels("c1"), [](const auto& ls) { return ls.size() == 2 && ls[1].qte == 7; });
    ASSERT_EQ(levels.size(), 2);
    EXPECT_EQ(levels[1].productId, "p1");
    // A booked count restarts the level: the counted 7 becomes the initial quantity and both
    // movement totals return to zero. The sale made meanwhile is not subtracted again, which would
    // have given 6.
    EXPECT_EQ(levels[1].qteInit, 7);
    EXPECT_EQ(levels[1].entrees, 0);
    EXPECT_EQ(levels[1].sorties, 0);
    EXPECT_EQ(levels[0].qte, 4); // not counted, left as it was
    // The journal line's id is built from the inventory and the product, so booking the same line
    // twice would land on the same document.
    const QVariantMap move = stored("tenants/t1/stockMoves/inventaire~" + id + "~p1").value_or(QVariantMap());
    EXPECT_EQ(move.value("type").toString(), "inventaire");
    // The journal keeps the counted quantity itself, not the difference of -2 from the level of 9.
    EXPECT_EQ(move.value("qte").toDouble(), 7);
    EXPECT_EQ(move.value("newQte").toDouble(), 7);
    EXPECT_EQ(inventoryMovesOf(id), 1);

    const Inventaire done = inventoryLatestWhen<std::optional<Inventaire>>(repo.watch(id), [](const auto& i) {
                                return i && i->status == StatutInventaire::valide;
                            }).value_or(Inventaire{});
    EXPECT_EQ(done.status, StatutInventaire::valide);
    EXPECT_EQ(done.nonComptees, "ignorer");
    EXPECT_FALSE(done.validatedByName.isEmpty());
    // The first line is p2, left uncounted. Its mark is what tells a line passed over from one
    // that was booked.
    const QList<LigneInventaire> after = inventoryLatestWhen<QList<LigneInventaire>>(
        repo.watchLines(id), [](const auto& l) { return l.size() == 2 && l[0].ignoree; });
    EXPECT_TRUE(after[0].ignoree);
    EXPECT_FALSE(after[1].ignoree);

    // Finished: no more counts, validation or abandon.
    EXPECT_EQ(inventoryCountRefusal(id, "p2", {{"compte", 3.0}}), "permission-denied");
    // A choice other than the one already stored makes no difference here: the finished state
    // alone is enough for the refusal.
    EXPECT_EQ(refusal("inventoryValidate", {{"inventoryId", id}, {"nonComptees", "zero"}}), "FAILED_PRECONDITION");
    EXPECT_EQ(refusal("inventoryCancel", {{"inventoryId", id}}), "FAILED_PRECONDITION");
    try {
        // The same refusal seen through the repository, which turns it into a StockException with
        // a message for the user. The ADD_FAILURE line is reached only when nothing was thrown.
        await(repo.validerPaquet(id, true));
        ADD_FAILURE() << "validated twice";
    } catch (const models::StockException& e) {
        EXPECT_EQ(e.message(), "Cet inventaire est déjà validé.");
    }
}

// Covers the two other ways a sheet can end: every uncounted product booked at zero, and a sheet
// given up halfway.
TEST_F(InventoryFunctionsTest, TheWholeCatalogueZeroedAndAbandonedCounts)
{
    signInAs("tenant_admin");
    const data::InventoryRepository repo = inventories();
    // The last argument asks for the whole catalogue. Limete holds no stock, so a sheet limited to
    // what the branch holds would have no line to count.
    const QString id = await(repo.ouvrir("c2", QString(), true));
    const std::optional<QVariantMap> doc = stored(inventoryDoc(id));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->value("lignes").toInt(), 3); // every product, the service left out
    EXPECT_TRUE(stored(inventoryDoc(id) + "/lines/p3"));
    EXPECT_FALSE(stored(inventoryDoc(id) + "/lines/s1"));
    // One count at a time per branch.
    EXPECT_EQ(refusal("inventoryOpen", {{"cityId", "c2"}}), "FAILED_PRECONDITION");

    await(repo.compter(id, "p3", 12.5, QString(), "Ben"));
    // One counted line and two uncounted ones, p1 and p2, all booked because uncounted means zero
    // here; none is passed over.
    EXPECT_EQ(await(repo.validerPaquet(id, true)), (models::PaquetValidation{3, true, 0}));
    EXPECT_EQ(stored(levelPath("c2", "p3")).value_or(QVariantMap()).value("qte").toDouble(), 12.5);
    EXPECT_EQ(stored(levelPath("c2", "p1")).value_or(QVariantMap()).value("qte").toDouble(), 0);
    EXPECT_EQ(stored(inventoryDoc(id)).value_or(QVariantMap()).value("nonComptees").toString(), "zero");

    // An abandoned count moves nothing and can no longer be validated.
    const QString second = await(repo.ouvrir("c1", "Rayon", false));
    await(repo.compter(second, "p1", 1.0, QString(), "Ben"));
    await(repo.annuler(second));
    const QVariantMap cancelled = stored(inventoryDoc(second)).value_or(QVariantMap());
    EXPECT_EQ(cancelled.value("status").toString(), "annule");
    EXPECT_FALSE(cancelled.value("cancelledByName").toString().isEmpty());
    EXPECT_EQ(refusal("inventoryValidate", {{"inventoryId", second}, {"nonComptees", "zero"}}),
              "FAILED_PRECONDITION");
    // Still the seeded 10: the 1 counted on the abandoned sheet never reached the level.
    EXPECT_EQ(stored(levelPath("c1", "p1")).value_or(QVariantMap()).value("qte").toDouble(), 10);
    EXPECT_EQ(inventoryCountRefusal(second, "p2", {{"compte", 3.0}}), "permission-denied");
}

// Checks that validation can be spread over several calls and repeated without booking a line
// twice, using a sheet too long for one call.
TEST_F(InventoryFunctionsTest, ALongSheetIsBookedOnceAcrossBatches)
{
    constexpr int kLines = 450;
    QList<QPair<QString, QVariantMap>> docs;
    // The number is padded to three digits, so 0 gives q000 and 448 gives q448. The ids then sort
    // as text in the same order as their numbers.
    for (int i = 0; i < kLines; ++i)
        docs.append({QStringLiteral("tenants/t1/catalog/q%1").arg(i, 3, 10, QLatin1Char('0')),
                     inventoryProduct(QStringLiteral("Article %1").arg(i), QString())});
    seed(docs);
    signInManager();
    const QString id = inventoryOpenIn("c2", {{"scope", "catalogue"}});
    // The 450 new products and the three seeded ones, 453 in all; the service has no line.
    ASSERT_EQ(stored(inventoryDoc(id)).value_or(QVariantMap()).value("lignes").toInt(), kLines + 3);
    // Every other line counted (quantity = its number); the rest goes to zero.
    QList<QPair<QString, QVariantMap>> counts;
    for (int i = 0; i < kLines; i += 2) {
        const QString line = inventoryDoc(id) + QStringLiteral("/lines/q%1").arg(i, 3, 10, QLatin1Char('0'));
        // The stored line is read first and written back with the count added, so that its other
        // fields go along. Writing straight to the store spares 225 separate counting calls.
        QVariantMap l = stored(line).value_or(QVariantMap());
        l.insert("compte", double(i));
        counts.append({line, l});
    }
    seed(counts);

    const QVariantMap zero{{"inventoryId", id}, {"nonComptees", "zero"}};
    const QVariantMap first = call("inventoryValidate", zero);
    // The rest of the test has no meaning if one call could finish the sheet, hence the hard stop.
    ASSERT_FALSE(first.value("done").toBool());
    qint64 applied = first.value("applique").toLongLong();
    EXPECT_GT(applied, 0);
    // A half-applied sheet keeps its choice and can no longer be abandoned.
    EXPECT_EQ(refusal("inventoryValidate", {{"inventoryId", id}, {"nonComptees", "ignorer"}}), "FAILED_PRECONDITION");
    EXPECT_EQ(refusal("inventoryCancel", {{"inventoryId", id}}), "FAILED_PRECONDITION");
    // A sale after q000 was booked: the next calls, as a retry after a lost
    // answer would, must not book it again.
    put(levelPath("c2", "q000"), inventoryLevel("c2", "q000", "Article 0", -1));
    int calls = 1;
    // `calls` already includes the first call, so two turns of this loop give 3. The limit of 20
    // ends the test if the server never reports the sheet as done.
    for (bool done = false; !done && calls < 20; ++calls) {
        const QVariantMap next = call("inventoryValidate", zero);
        applied += next.value("applique").toLongLong();
        done = next.value("done").toBool();
    }
    EXPECT_GE(calls, 3);
    // The sum over the calls, the journal and the sheet's own counter must all give 453. A line
    // booked twice or forgotten would set them apart.
    EXPECT_EQ(applied, kLines + 3);
    EXPECT_EQ(inventoryMovesOf(id), kLines + 3);
    EXPECT_EQ(stored(inventoryDoc(id)).value_or(QVariantMap()).value("appliquees").toLongLong(), kLines + 3);
    EXPECT_EQ(stored(levelPath("c2", "q000")).value_or(QVariantMap()).value("qte").toDouble(), -1);
    EXPECT_EQ(stored(levelPath("c2", "q448")).value_or(QVariantMap()).value("qte").toDouble(), 448);
    EXPECT_EQ(stored(levelPath("c2", "q449")).value_or(QVariantMap()).value("qte").toDouble(), 0);
    EXPECT_EQ(refusal("inventoryValidate", zero), "FAILED_PRECONDITION");
}

// Sends malformed or impossible requests and checks both the status of each refusal and that the
// open sheet stays as it was.
TEST_F(InventoryFunctionsTest, RefusesBadArguments)
{
    signInManager();
    // A real open sheet, so that the cases which carry its id are refused for their other argument
    // and not for a missing inventory.
    const QString id = inventoryOpenIn("c1");
    struct Case {
        const char* function;
        QVariantMap args;
        const char* status;
    };
    const Case cases[] = {
        {"inventoryOpen", {}, "INVALID_ARGUMENT"},
        {"inventoryOpen", {{"cityId", "c1/x"}}, "INVALID_ARGUMENT"},
        {"inventoryOpen", {{"cityId", "nulle-part"}}, "INVALID_ARGUMENT"},
        {"inventoryOpen", {{"cityId", "c2"}, {"scope", "tout"}}, "INVALID_ARGUMENT"},
        {"inventoryValidate", {{"nonComptees", "zero"}}, "INVALID_ARGUMENT"},
        {"inventoryValidate", {{"inventoryId", id}}, "INVALID_ARGUMENT"},
        {"inventoryValidate", {{"inventoryId", id}, {"nonComptees", "tout"}}, "INVALID_ARGUMENT"},
        {"inventoryValidate", {{"inventoryId", "inconnu"}, {"nonComptees", "zero"}}, "NOT_FOUND"},
        {"inventoryCancel", {{"inventoryId", ""}}, "INVALID_ARGUMENT"},
        {"inventoryCancel", {{"inventoryId", "../x"}}, "INVALID_ARGUMENT"},
    };
    // The cases share one expectation, so the function and the argument names are added to the
    // message to tell which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.function, c.args), c.status) << c.function << " " << c.args.keys().join(",").toStdString();
    EXPECT_EQ(stored(inventoryDoc(id)).value_or(QVariantMap()).value("status").toString(), "en_cours");

    // Only a quantity, or none, goes into a line, and only in the count fields.
    EXPECT_EQ(inventoryCountRefusal(id, "p1", {{"compte", -2.0}}), "permission-denied");
    EXPECT_EQ(inventoryCountRefusal(id, "p1", {{"compte", "beaucoup"}}), "permission-denied");
    EXPECT_EQ(inventoryCountRefusal(id, "p1", {{"theorique", 99.0}}), "permission-denied");
    EXPECT_EQ(inventoryCountRefusal(id, "p1", {{"applique", true}}), "permission-denied");
    EXPECT_EQ(inventoryCountRefusal(id, "p3", {{"compte", 1.0}}), "permission-denied"); // no such line
    // A null quantity clears a count and is accepted together with a note, which the empty code
    // shows.
    EXPECT_EQ(inventoryCountRefusal(id, "p1", {{"compte", QVariant::fromValue(nullptr)}, {"note", "?"}}), "");

    // With the stock switched off, no inventory opens.
    put("tenants/t1/automations/stock", {{"enabled", false}});
    // Limete has no open sheet, so this refusal cannot come from the limit of one count per
    // branch.
    EXPECT_EQ(refusal("inventoryOpen", {{"cityId", "c2"}}), "FAILED_PRECONDITION");
}

// A sheet opened by a manager is then attacked on each entry point by users with lesser rights,
// who must all be refused without leaving a trace.
TEST_F(InventoryFunctionsTest, OnlyManagersOfEveryBranchRunInventories)
{
    signInManager();
    const QString id = inventoryOpenIn("c1");
    for (const QStringList& rights : {QStringList{}, QStringList{"canManageStock"}}) {
        const TestUser user = signInAs("agent", "t1", rights);
        // The profile is read, extended and written back, so that the rights given at sign-in stay
        // in it.
        QVariantMap profile = stored("tenants/t1/users/" + user.uid).value_or(QVariantMap());
        profile.insert("cityId", "c1"); // even in the home branch
        put("tenants/t1/users/" + user.uid, profile);
        EXPECT_EQ(refusal("inventoryOpen", {{"cityId", "c2"}}), "PERMISSION_DENIED");
        EXPECT_EQ(refusal("inventoryValidate", {{"inventoryId", id}, {"nonComptees", "zero"}}), "PERMISSION_DENIED");
        EXPECT_EQ(refusal("inventoryCancel", {{"inventoryId", id}}), "PERMISSION_DENIED");
        EXPECT_EQ(inventoryCountRefusal(id, "p1", {{"compte", 1.0}}), "permission-denied");
    }
    EXPECT_EQ(stored(inventoryDoc(id)).value_or(QVariantMap()).value("status").toString(), "en_cours");
    // Opening creates the line without a "compte" field, so its absence proves that none of the
    // direct writes got through.
    EXPECT_FALSE(stored(inventoryDoc(id) + "/lines/p1").value_or(QVariantMap()).contains("compte"));
}

// Even an administrator stays within their own workspace, whether the target is named in the
// arguments or reached by a direct write.
TEST_F(InventoryFunctionsTest, AnotherWorkspaceReachesNone)
{
    signInManager();
    const QString id = inventoryOpenIn("c1");
    signInAs("tenant_admin", "t2");
    EXPECT_EQ(refusal("inventoryOpen", {{"tenantId", "t1"}, {"cityId", "c1"}}), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("inventoryValidate", {{"tenantId", "t1"}, {"inventoryId", id}, {"nonComptees", "zero"}}),
              "PERMISSION_DENIED");
    EXPECT_EQ(refusal("inventoryCancel", {{"tenantId", "t1"}, {"inventoryId", id}}), "PERMISSION_DENIED");
    // Its own workspace has no such inventory nor branch.
    EXPECT_EQ(refusal("inventoryCancel", {{"inventoryId", id}}), "NOT_FOUND");
    EXPECT_EQ(refusal("inventoryOpen", {{"cityId", "c1"}}), "INVALID_ARGUMENT");
    EXPECT_EQ(inventoryCountRefusal(id, "p1", {{"compte", 1.0}}), "permission-denied");
    EXPECT_EQ(stored(inventoryDoc(id)).value_or(QVariantMap()).value("status").toString(), "en_cours");
}

} // namespace
} // namespace zerya::test
