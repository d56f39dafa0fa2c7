/*
 * Checks how contact cards are chosen, first as plain rules over a list of staff and then through
 * the sheet. The rules pick the staff on offer and turn the ticked ids plus one hand-typed contact
 * into cards. The sheet tests fill the fields by object name, then read the outcome from the task
 * that show() returned: nullopt after a dismissal, the cards after a send. The sheet writes no
 * message itself.
 */
#include "conversation/ui/envoyer_contact_sheet.h"

#include "tests/conversation/sending_world.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace zerya;
using models::Travailleur;
using models::FicheContact;
using test::await;
using ui::EnvoyerContactSheet;

namespace {

Travailleur contactSheetMembre(const QString& id, const QString& nom, const QString& telephone, const QString& telephone2,
                   const QString& posteNom, bool actif)
{
    Travailleur t;
    t.id = id;
    t.nom = nom;
    t.telephone = telephone;
    t.telephone2 = telephone2;
    t.posteNom = posteNom;
    t.actif = actif;
    return t;
}

// Only "a", "b" and "e" can be offered. "b" carries a padded first number, a blank second one and
// no job title, to show what is trimmed and what is dropped. The order counts, since the cards
// come out in it.
QList<Travailleur> equipe()
{
    return {
        contactSheetMembre("a", "Amani", "243810000001", "243810000009", "Caissière", true),
        contactSheetMembre("b", "Bienvenu", " 243820000002 ", "  ", "", true),
        contactSheetMembre("c", "Chance", "243830000003", "", "Livreur", false),  // inactive
        contactSheetMembre("d", "Dorcas", "   ", "243840000004", "Vendeuse", true), // only a second number
        contactSheetMembre("e", "Espoir", "243850000005", "", "Gérant", true),
    };
}

QStringList ids(const QList<Travailleur>& list)
{
    QStringList out;
    for (const Travailleur& t : list)
        out << t.id;
    return out;
}

class EnvoyerContactSheetTest : public ::testing::Test, protected test::SendingWorld {
protected:
    template<class W>
    W* child(const QString& name) const
    {
        return sheet->findChild<W*>(name);
    }
    // The task stays pending until the sheet closes, so it is stored rather than awaited here, and
    // the sheet is then looked up as the one that opened.
    void open(QList<Travailleur> staff)
    {
        opened.emplace(EnvoyerContactSheet::show(&host, std::move(staff)));
        sheet = openedSheet<EnvoyerContactSheet>();
        ASSERT_NE(sheet, nullptr);
    }
    QPushButton* button() const { return child<QPushButton>("carteEnvoyer"); }
    // Rows are matched by the id kept under UserRole, not by their text. An id that the current
    // search has filtered out is passed over silently, so tick before searching.
    void tick(const QString& id)
    {
        auto* list = child<QListWidget>("carteListe");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == id)
                list->item(i)->setCheckState(Qt::Checked);
    }

    // Empty until open() runs. The tests move the task into await(), so it can be awaited once per
    // opening.
    std::optional<QCoro::Task<std::optional<QList<FicheContact>>>> opened;
    EnvoyerContactSheet* sheet = nullptr;
};

} // namespace

TEST(ContactCardRulesTest, StaffOnOffer)
{
    const QList<Travailleur> staff = equipe();
    EXPECT_EQ(ids(ui::cartes::vus(staff, "")), (QStringList{"a", "b", "e"}));
    // The spaces around the search are dropped as well.
    EXPECT_EQ(ids(ui::cartes::vus(staff, "  GÉR ")), QStringList{"e"});      // job title, case ignored
    EXPECT_EQ(ids(ui::cartes::vus(staff, "amani")), QStringList{"a"});       // name
    EXPECT_EQ(ids(ui::cartes::vus(staff, "0002")), QStringList{"b"});        // telephone as typed
    EXPECT_EQ(ids(ui::cartes::vus(staff, "243840000004")), QStringList{}); // never offered
    EXPECT_EQ(ids(ui::cartes::vus(staff, "Livreur")), QStringList{});      // inactive
}

TEST(ContactCardRulesTest, CardsInStaffOrderThenTheFreeOne)
{
    // Ticking "e" then "b" still gives Bienvenu before Espoir, with the free card last. Bienvenu's
    // blank second number is left out while the first keeps its spaces. The free name and job
    // title lose only their outer spaces, and the numbers are split at commas and semicolons, with
    // the empty piece after the last comma dropped.
    const QList<Travailleur> staff = equipe();
    // Selection order does not matter; numbers go as stored.
    EXPECT_EQ(ui::cartes::fiches(staff, {"e", "b"}, "  jean  kabila ", "243811, 243822;243833 ,", " Atelier "),
              (QList<FicheContact>{{"Bienvenu", {" 243820000002 "}, ""},
                                   {"Espoir", {"243850000005"}, "Gérant"},
                                   {"jean  kabila", {"243811", "243822", "243833"}, "Atelier"}}));
    EXPECT_EQ(ui::cartes::fiches(staff, {"a"}, "", "", ""),
              (QList<FicheContact>{{"Amani", {"243810000001", "243810000009"}, "Caissière"}}));
    // A name is enough for a free card, and its number list is then empty. A name made of spaces
    // gives no card, whatever the other fields hold.
    EXPECT_EQ(ui::cartes::fiches(staff, {}, "Marie", "", ""), (QList<FicheContact>{{"Marie", {}, ""}}));
    EXPECT_TRUE(ui::cartes::fiches(staff, {}, "   ", "243811", "X").isEmpty());
}

TEST_F(EnvoyerContactSheetTest, WithoutStaffOnlyTheFreeCard)
{
    open({});
    EXPECT_TRUE(child<QWidget>("carteEquipe")->isHidden());
    EXPECT_FALSE(button()->isEnabled());
    EXPECT_EQ(button()->text(), "Envoyer la fiche");
    child<QLineEdit>("carteNumeros")->setText("243811");
    EXPECT_FALSE(button()->isEnabled()); // numbers without a name are no card
    child<QLineEdit>("carteNom")->setText("Marie");
    EXPECT_TRUE(button()->isEnabled());

    // Dismissing gives nullopt, not an empty list.
    ui::ZeryaSheet::of(sheet)->reject();
    EXPECT_EQ(await(std::move(*opened)), std::nullopt);
}

TEST_F(EnvoyerContactSheetTest, SelectionsSurviveSearchesAndCountTheCards)
{
    open(equipe());
    EXPECT_FALSE(child<QWidget>("carteEquipe")->isHidden());
    EXPECT_EQ(child<QListWidget>("carteListe")->count(), 3);
    EXPECT_EQ(child<QListWidget>("carteListe")->item(0)->text(), "Amani\nCaissière · 243810000001");
    tick("e");
    tick("a");
    // The ticked rows leave the list here, so the selection cannot live in the list items alone.
    child<QLineEdit>("carteRecherche")->setText("personne");
    EXPECT_FALSE(child<QWidget>("carteEquipe")->isHidden()); // the field stays to correct the search
    EXPECT_FALSE(child<QLabel>("cartePersonne")->isHidden());
    EXPECT_EQ(child<QListWidget>("carteListe")->count(), 0);
    child<QLineEdit>("carteNom")->setText("Marie Kasongo");
    // Two ticked members, both out of view, and the free card make three.
    EXPECT_EQ(button()->text(), "Envoyer 3 fiches");

    child<QLineEdit>("carteRecherche")->setText("esp");
    // The item was removed and made again by the searches, yet it must come back ticked.
    ASSERT_EQ(child<QListWidget>("carteListe")->count(), 1);
    EXPECT_EQ(child<QListWidget>("carteListe")->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(child<QLabel>("cartePersonne")->isHidden());

    // Sent while Amani is filtered out: the cards come from the whole selection, not from the
    // visible rows, and in staff order although Espoir was ticked first.
    button()->click();
    const auto cards = await(std::move(*opened));
    ASSERT_TRUE(cards.has_value());
    EXPECT_EQ(*cards, (QList<FicheContact>{{"Amani", {"243810000001", "243810000009"}, "Caissière"},
                                           {"Espoir", {"243850000005"}, "Gérant"},
                                           {"Marie Kasongo", {}, ""}}));
    EXPECT_TRUE(cloudMessages().isEmpty()); // the sheet only composes
}
