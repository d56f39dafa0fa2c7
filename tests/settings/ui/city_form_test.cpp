/*
 * Drives the branch form through its widgets and checks the City value it hands back, after first
 * checking its static label and chip-list helpers on their own. A fixture test writes the sectors
 * it needs to the document store, opens a form, acts on child widgets found by object name and
 * clicks save. The submitted signal then puts the branch in `result`, which stays empty when a
 * save is refused. Sectors arrive after the form is shown, so the tests that depend on them wait
 * until the sector box is no longer hidden.
 */
#include "settings/ui/city_form.h"

#include "tests/settings/settings_world.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <functional>

using namespace zerya;
using models::City;
using models::CityAgent;
using ui::CityForm;

namespace {

// The name is derived from the uid, so two agents built from the same uid and hours compare equal
// when whole branches are compared.
CityAgent agent(const QString& uid, std::optional<int> start = std::nullopt, std::optional<int> end = std::nullopt)
{
    return CityAgent{uid, QStringLiteral("Nom ") + uid, start, end};
}

// The sector "old" is not among those written by setSectors(), so a form opened on this branch
// holds a sector that it cannot find in the store.
City stored()
{
    City c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Kolwezi");
    c.utcOffsetHours = 2;
    c.idSuc = QStringLiteral("7");
    c.sectorId = QStringLiteral("old");
    c.sectorName = QStringLiteral("Ancien");
    return c;
}

TEST(CityFormRules, LabelOfAnOffset)
{
    // Several zones can share an offset: 2 also belongs to "Reste de la RDC", yet the label for it
    // is the Katanga one. An offset that no zone has, such as 6 or -4, still gets a label, marked
    // as a stored value.
    const struct {
        int offset;
        QString label;
    } cases[] = {
        {1, QStringLiteral("Kinshasa (UTC+1)")},
        {2, QStringLiteral("Katanga — Kolwezi/Lubumbashi (UTC+2)")},
        {0, QStringLiteral("Abidjan (UTC+0)")},
        {-5, QStringLiteral("New York (UTC-5)")},
        {6, QStringLiteral("UTC+6 (valeur enregistrée)")},
        {-4, QStringLiteral("UTC-4 (valeur enregistrée)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CityForm::labelFor(c.offset), c.label) << c.offset;
    // Fails when a zone is added to the table or dropped from it, so the count has to change
    // together with the table.
    EXPECT_EQ(CityForm::timeZones().size(), 26);
}

TEST(CityFormRules, AddingToAChipsList)
{
    // Text is trimmed, then lower-cased if the flag is set, and only then compared with the list.
    // With the flag "KOLWEZI" becomes "kolwezi" and is refused as a duplicate; without it "a" is
    // accepted beside "A". Three spaces trim to nothing and are refused.
    const struct {
        QStringList list;
        QString typed;
        bool lowercase;
        bool added;
        QStringList after;
    } cases[] = {
        {{}, QStringLiteral("  Kolwezi "), true, true, {QStringLiteral("kolwezi")}},
        {{}, QStringLiteral(" 1202AB "), false, true, {QStringLiteral("1202AB")}},
        {{QStringLiteral("kolwezi")}, QStringLiteral("KOLWEZI"), true, false, {QStringLiteral("kolwezi")}},
        {{QStringLiteral("A")}, QStringLiteral("a"), false, true, {QStringLiteral("A"), QStringLiteral("a")}},
        {{}, QStringLiteral("   "), false, false, {}},
    };
    for (const auto& c : cases) {
        // addTo() changes the list it is given, so it works on a copy of the constant case.
        QStringList list = c.list;
        EXPECT_EQ(CityForm::addTo(list, c.typed, c.lowercase), c.added) << c.typed.toStdString();
        EXPECT_EQ(list, c.after) << c.typed.toStdString();
    }
}

// Holds one form at a time. open() overwrites `form` and leaves `result` as it was, so a test that
// opens several forms has to delete the old one and reset the result between them.
class CityFormTest : public ::testing::Test, protected test::SettingsWorld {
public:
    // Connects before draining events, with the form as context, so the connection ends when the
    // form is deleted.
    CityForm* open(std::optional<City> city, QList<CityForm::Member> members = {})
    {
        form = new CityForm(std::move(city), std::move(members), cloud.documents(), &host);
        form->resize(600, 700);
        form->show();
        QObject::connect(form, &CityForm::submitted, form, [this](const City& c) { result = c; });
        test::drainEvents();
        return form;
    }
    // Returns null when the current form has no such widget, which a test can also use to prove
    // that a control is gone.
    template<class W>
    W* child(const QString& name) const
    {
        return form->findChild<W*>(name);
    }
    // s1 has no "active" field and still counts as active; s2 is switched off and must not be
    // offered.
    void setSectors()
    {
        test::await(cloud.documents()->doc("businessSectors/s1").set({{"name", "Boutique"}, {"order", 1}}));
        test::await(cloud.documents()->doc("businessSectors/s2").set({{"name", "Retiré"}, {"active", false}}));
    }
    // Stands in for a user's choice. QComboBox does not emit activated when the index is set from
    // code, so it is emitted by hand; without it, picking the entry that is already current would
    // go unnoticed.
    void choose(const QString& combo, const QString& text)
    {
        auto* box = child<QComboBox>(combo);
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    CityForm* form = nullptr;
    std::optional<City> result;
};

// What "Enregistrer" hands back, from what is stored and what the user did.
TEST_F(CityFormTest, SavedBranch)
{
    setSectors();
    // Covers the ways hours can be stored: both ends, start only, end only, and a full range on a
    // cashier.
    City withPeople = stored();
    withPeople.agents = {agent("a1", 8, 17), agent("a2", 8)};
    withPeople.relations = {agent("r1", std::nullopt, 18)};
    withPeople.cashiers = {agent("k1", 6, 20)};
    City atSix = stored();
    atSix.utcOffsetHours = 6;

    // `expected` edits a copy of the branch the form was opened on, so a case names only the
    // fields that change and every other field must come back untouched.
    struct Case {
        const char* what;
        std::optional<City> city;
        std::function<void(CityFormTest&)> act;
        std::function<void(City&)> expected; // applied to the stored branch, or a fresh one
    };
    const Case cases[] = {
        {"new branch, name trimmed, defaults", std::nullopt,
         [](CityFormTest& t) { t.child<QLineEdit>("cityName")->setText(QStringLiteral("  Likasi ")); },
         [](City& c) { c.name = QStringLiteral("Likasi"); }},
        {"hours kept only as a full range, cashiers without hours", withPeople, [](CityFormTest&) {},
         [](City& c) {
             // a1 keeps 8 to 17. a2 has only a start and r1 only an end, so both lose it, and k1
             // loses even its full range of 6 to 20.
             c.agents = {agent("a1", 8, 17), agent("a2")};
             c.relations = {agent("r1")};
             c.cashiers = {agent("k1")};
         }},
        {"typed but not added", stored(),
         [](CityFormTest& t) {
             // Saving takes in text still waiting in the two chip fields: the keyword is
             // lower-cased, the ad id keeps its capitals.
             t.child<QLineEdit>("keywordsField")->setText(QStringLiteral("  Kolwezi "));
             t.child<QLineEdit>("adIdsField")->setText(QStringLiteral(" 1202ABC "));
             t.child<QLineEdit>("cityIdSuc")->setText(QStringLiteral(" 9 "));
         },
         [](City& c) {
             c.keywords = {QStringLiteral("kolwezi")};
             c.adIds = {QStringLiteral("1202ABC")};
             c.idSuc = QStringLiteral("9");
         }},
        {"unknown offset saved again", atSix, [](CityFormTest&) {}, [](City& c) { c.utcOffsetHours = 6; }},
        {"another zone with the same offset", stored(),
         [](CityFormTest& t) { t.choose("cityTimeZone", QStringLiteral("Reste de la RDC (UTC+2)")); }, [](City&) {}},
        {"a zone with another offset", stored(),
         [](CityFormTest& t) { t.choose("cityTimeZone", QStringLiteral("Tokyo (UTC+9)")); },
         [](City& c) { c.utcOffsetHours = 9; }},
        {"no sector", stored(), [](CityFormTest& t) { t.choose("citySector", QStringLiteral("Aucun")); },
         [](City& c) {
             // Choosing "Aucun" clears the id and the name together; leaving the box alone keeps
             // both, as WithdrawnSectorIsShownAndKept checks.
             c.sectorId.clear();
             c.sectorName.clear();
         }},
        {"a loaded sector", stored(), [](CityFormTest& t) { t.choose("citySector", QStringLiteral("Boutique")); },
         [](City& c) {
             c.sectorId = QStringLiteral("s1");
             c.sectorName = QStringLiteral("Boutique");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        result.reset();
        open(c.city);
        // Before the sectors are loaded the box is hidden, and choose() could not find "Boutique"
        // in it.
        ASSERT_TRUE(test::waitUntil([&] { return !child<QComboBox>("citySector")->isHidden(); }));
        c.act(*this);
        child<QPushButton>("cityFormSave")->click();
        ASSERT_TRUE(result.has_value());
        City expected = c.city.value_or(City{});
        c.expected(expected);
        EXPECT_EQ(*result, expected);
        // The next open() only overwrites the pointer, so this form is removed here.
        delete form;
    }
}

TEST_F(CityFormTest, WithdrawnSectorIsShownAndKept)
{
    setSectors();
    open(stored());
    ASSERT_TRUE(test::waitUntil([&] { return !child<QComboBox>("citySector")->isHidden(); }));
    auto* box = child<QComboBox>("citySector");
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // The stored sector is listed under its stored name with a mark, although the store does not
    // have it; the inactive s2 is left out.
    EXPECT_EQ(items, (QStringList{"Aucun", "Ancien (retiré)", "Boutique"}));
    // The box shows "Aucun" while the form still holds the old sector, so the save must not read
    // the sector from the current text.
    EXPECT_EQ(box->currentText(), QStringLiteral("Aucun"));
    child<QPushButton>("cityFormSave")->click();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->sectorId, QStringLiteral("old"));
    EXPECT_EQ(result->sectorName, QStringLiteral("Ancien"));
}

TEST_F(CityFormTest, EmptyNameIsRefused)
{
    open(std::nullopt);
    // Typed before the refused save and never typed again, so the second save can only get the
    // keyword from what the first one took in.
    child<QLineEdit>("keywordsField")->setText(QStringLiteral("Kolwezi"));
    child<QPushButton>("cityFormSave")->click();
    EXPECT_FALSE(result);
    auto* snack = ui::SnackBar::current(form);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("Le nom de la succursale est requis."));
    // What was typed was added all the same.
    child<QLineEdit>("cityName")->setText(QStringLiteral("Kolwezi"));
    child<QPushButton>("cityFormSave")->click();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->keywords, QStringList{QStringLiteral("kolwezi")});
}

TEST_F(CityFormTest, PeopleListsAreIndependent)
{
    // A member is given as name first, then uid.
    const QList<CityForm::Member> members = {{QStringLiteral("Awa"), QStringLiteral("u1")},
                                             {QStringLiteral("Ben"), QStringLiteral("u2")}};
    City c = stored();
    c.agents = {agent("u1")};
    open(c, members);
    // u1 is on duty and may still be designated cashier.
    auto* addCashier = child<QToolButton>("addCashier");
    ASSERT_NE(addCashier, nullptr);
    // Both members are offered, because being an agent does not take u1 out of the cashier menu.
    ASSERT_EQ(addCashier->menu()->actions().size(), 2);
    addCashier->menu()->actions().at(0)->trigger();
    test::drainEvents();
    // Only Ben is left to add as on-duty agent; once added, the control goes.
    auto* addAgent = child<QToolButton>("addAgent");
    ASSERT_EQ(addAgent->menu()->actions().size(), 1);
    addAgent->menu()->actions().at(0)->trigger();
    test::drainEvents();
    EXPECT_EQ(child<QToolButton>("addAgent"), nullptr);
    // Removing u1 from duty leaves them cashier.
    child<QWidget>("agentRow_u1")->findChild<QToolButton*>("remove")->click();
    test::drainEvents();
    child<QPushButton>("cityFormSave")->click();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->agentUids(), QStringList{"u2"});
    EXPECT_EQ(result->cashierUids(), QStringList{"u1"});
}

TEST_F(CityFormTest, NoMemberSaysSo)
{
    open(std::nullopt);
    // No members were passed to open(), so each of the three lists has to explain why nobody can
    // be added.
    for (const char* name : {"addAgentNone", "addRelationNone", "addCashierNone"}) {
        auto* label = child<QLabel>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QStringLiteral("Aucun utilisateur dans l'équipe."));
    }
}

} // namespace
