/*
 * Turns the follow-up state handed over by the screen into card widgets, and runs the coroutines
 * their buttons start. Both cards are a framed column ending in a row of action buttons, whose
 * callbacks hold copies of the data they need, so a tap does not depend on the drawing that made
 * the card. Rating and completion follow one path: open a sheet, await the answer, stop if there
 * is none or the screen is gone, call the repository, then announce success or failure. The screen
 * is watched through a QPointer because it can be destroyed during an await.
 */
#include "clientbase/ui/parc/acheteur_card.h"

#include "base/clock.h"
#include "base/errors.h"
#include "clientbase/ui/client_card_actions.h"
#include "clientbase/ui/client_card_colors.h"
#include "clientbase/ui/parc/completer_vente_sheet.h"
#include "clientbase/ui/parc/notation_sheet.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/texte_borne.h"
#include "widgets/controls/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace zerya::ui::parc {

namespace {

// The card colours the theme has no token for (Material's blue grey 500,
// indigo 500, teal 500, orange 800 and orange 500).
QColor acBleuGris()
{
    return theme::neutralBlueGrey();
}
QColor acIndigo()
{
    return theme::indigo();
}
QColor acOrangeFonce()
{
    return theme::warningOrange();
}
// `opacity` runs from 0 to 1, as setAlphaF expects; the callers pass 0.12 for a light tint behind
// text.
QColor acOrange(qreal opacity)
{
    QColor c = theme::orangeFill();
    c.setAlphaF(float(opacity));
    return c;
}

constexpr int kAcEspaceBoutons = 7;
constexpr int kAcRayonBadge = 8;
constexpr int kAcIconeLigne = 15;

// The instant from which a card counts its ages: the one set by the screen, or the current local
// time if that was left invalid.
QDateTime acMaintenant(const CartesSuivi& etat)
{
    return etat.maintenant.isValid() ? etat.maintenant : zerya::now().toLocalTime();
}

// The buyer's or the mark's installed-base file; a client without a
// conversation matches none (files without one carry an empty `id`).
std::optional<models::ParcFiche> acFiche(const CartesSuivi& etat, const QString& conversationId)
{
    if (conversationId.isEmpty())
        return std::nullopt;
    // One lookup answers both whether the file exists and what it holds. The file is returned as a
    // copy, so the caller keeps no reference into the hash.
    const auto it = etat.fiches.constFind(conversationId);
    if (it == etat.fiches.constEnd())
        return std::nullopt;
    return *it;
}

ElidedLabel* acLigneGrise(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* label = new ElidedLabel(texte, parent);
    label->setObjectName(nom);
    // The style is given as a function of the theme, not as a finished string, so the hint colour
    // comes from the theme data passed in.
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData& t) {
        return QStringLiteral("QLabel{font-size:%1px;color:%2;}").arg(theme::text::hint).arg(theme::css(t.hint));
    });
    return label;
}

// An icon in front of one line of text.
QWidget* acLigneIcone(QStringView icone, const QColor& couleur, QWidget* texte, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(theme::space::xs + 2);
    rangee->addWidget(icons::glyphLabel(icone, couleur, kAcIconeLigne, ligne), 0, Qt::AlignVCenter);
    // Callers may build the text without a parent; the row adopts it here, so it is destroyed
    // along with the card.
    texte->setParent(ligne);
    // The stretch gives the text the width left over by the icon.
    rangee->addWidget(texte, 1);
    return ligne;
}

// Both cards cast the layout of this frame back to QVBoxLayout with a static_cast, so the layout
// type set here must not change without them.
QFrame* acCadre(const QString& nom, QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(nom);
    carte->setAttribute(Qt::WA_StyledBackground, true);
    auto* corps = new QVBoxLayout(carte);
    corps->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    corps->setSpacing(theme::space::xs + 2);
    return carte;
}

// An empty row for the action buttons, filled by acAjouter. The flow layout lets the buttons wrap
// when the card is narrow.
QWidget* acRangeeBoutons(QWidget* parent)
{
    auto* rangee = new QWidget(parent);
    rangee->setObjectName(QStringLiteral("actionsCarte"));
    auto* flux = new FlowLayout(rangee, kAcEspaceBoutons);
    flux->setContentsMargins(0, theme::space::xs, 0, 0);
    return rangee;
}

// `rangee` must already have a layout, as the rows from acRangeeBoutons do: layout() is used
// without a check. The button may arrive without a parent, since the row takes it over.
void acAjouter(QWidget* rangee, QWidget* bouton)
{
    bouton->setParent(rangee);
    rangee->layout()->addWidget(bouton);
}

// The screen's own pane when it is still there, else its window.
void acAnnoncer(const QPointer<QWidget>& ecran, const QPointer<QWidget>& zone, const QString& succes,
                const QString& echec)
{
    // Both pointers turn null by themselves when their widget is destroyed. With neither left, the
    // message is dropped, as there is nowhere to show it.
    QWidget* ou = ecran ? ecran.data() : zone.data();
    if (!ou)
        return;
    // An empty `echec` is what stands for success; the callers fill it only in their catch blocks.
    if (echec.isEmpty())
        SnackBar::success(ou, succes);
    else
        SnackBar::failure(ou, echec);
}

// Sends one mark to the repository and announces the outcome. `ecran` must be alive at the call,
// because its window is read before the first await; after that it may disappear.
QCoro::Task<void> acEnregistrer(QPointer<QWidget> ecran, std::shared_ptr<const data::ProductFollowupRepository> depot,
                                data::NoteSuivi note)
{
    // Read now because the note is moved into the repository call below, and the choice of message
    // still needs to know whether this was a withdrawal.
    const bool retrait = note.etat.isEmpty();
    // Taken before the await: once the screen is destroyed it can no longer be asked for its
    // window, which is the fallback place for the message.
    const QPointer<QWidget> zone = ecran->window();
    QString echec;
    try {
        // The call and its await are both inside the try, so an exception thrown at once and one
        // rethrown by co_await end up in the same handlers.
        QCoro::Task<void> appel = depot->noter(std::move(note));
        co_await std::move(appel);
    } catch (const data::FollowupException& e) {
        echec = e.message();
    } catch (...) {
        // std::current_exception() gives the exception only while it is being handled, so the text
        // has to be made inside this block.
        echec = failureText(std::current_exception());
    }
    acAnnoncer(ecran, zone,
               retrait ? QStringLiteral("Suivi retiré.")
                       : QStringLiteral("C'est noté — et écrit dans les notes internes du client."),
               echec);
}

} // namespace

std::optional<models::SuiviProduit> suiviAcheteur(const CartesSuivi& etat, const models::AcheteurProduit& acheteur)
{
    // The product is dereferenced for the key just below, so this test must come first.
    if (!etat.produit || acheteur.conversationId.isEmpty())
        return std::nullopt;
    // Marks are stored per buyer and product: the key is built by cleSuivi from the buyer and the
    // product identifier, and has to match the document ids that index `suivis`.
    const auto it = etat.suivis.constFind(acheteur.cleSuivi(etat.produit->first));
    if (it == etat.suivis.constEnd())
        return std::nullopt;
    return *it;
}

QString sujetEmailProduit(const std::optional<ProduitChoisi>& produit)
{
    return produit ? QStringLiteral("Votre ") + produit->second : QStringLiteral("Votre commande");
}

QString jourAchatDe(const models::AcheteurProduit& acheteur)
{
    // The conversion to local time comes before the cut, as it can change the day: a purchase at
    // 23:30 UTC falls on the next day in a UTC+1 zone. The ISO text starts with year-month-day,
    // which is exactly 10 characters, so left(10) drops the time.
    return acheteur.boughtAt ? acheteur.boughtAt->toLocalTime().toString(Qt::ISODate).left(10) : QString();
}

QWidget* badgeSuivi(const models::SuiviProduit& suivi, const QDateTime& maintenant, QWidget* parent)
{
    // The theme is read once here, so the badge keeps these colours until it is built again.
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const QColor couleur = suivi.etat.couleur(t.hint);
    auto* badge = new QFrame(parent);
    badge->setObjectName(QStringLiteral("badgeSuivi"));
    badge->setAttribute(Qt::WA_StyledBackground, true);
    // The background is the mark's own colour at 12% opacity, while the label keeps it at full
    // strength; copying first leaves `couleur` intact for the label.
    QColor fond = couleur;
    fond.setAlphaF(0.12F);
    // The selector names the badge because QLabel is itself a QFrame: a bare QFrame rule would
    // also paint the labels inside.
    badge->setStyleSheet(
        QStringLiteral("QFrame#badgeSuivi{background:%1;border-radius:%2px;}").arg(theme::css(fond)).arg(kAcRayonBadge));
    auto* corps = new QVBoxLayout(badge);
    corps->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    corps->setSpacing(theme::space::xxs);
    corps->addWidget(styledLabel(suivi.libelle(maintenant), QStringLiteral("badgeSuiviLibelle"), badge,
                                 theme::text::label, 700, couleur));
    // A mark without a note gets no second line, rather than an empty pair of quotation marks.
    if (!suivi.note.isEmpty())
        corps->addWidget(styledLabel(QStringLiteral("« ") + suivi.note + QStringLiteral(" »"),
                                     QStringLiteral("badgeSuiviNote"), badge, theme::text::label, 400, {}, true, true));
    return badge;
}

QWidget* badgeNonRattache(QWidget* parent)
{
    auto* badge = new QFrame(parent);
    badge->setObjectName(QStringLiteral("badgeNonRattache"));
    badge->setAttribute(Qt::WA_StyledBackground, true);
    // As in badgeSuivi, the selector names the frame to keep the tint off the label inside it.
    badge->setStyleSheet(QStringLiteral("QFrame#badgeNonRattache{background:%1;border-radius:%2px;}")
                             .arg(theme::css(acOrange(0.12)))
                             .arg(kAcRayonBadge));
    auto* corps = new QVBoxLayout(badge);
    corps->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    corps->addWidget(styledLabel(QStringLiteral("Vente rapatriée de Dosra : aucune fiche client derrière. Ajoutez son "
                                                "numéro pour pouvoir l'appeler et le suivre."),
                                 QStringLiteral("badgeNonRattacheTexte"), badge, theme::text::label, 400, acOrangeFonce()));
    return badge;
}

QWidget* carteAcheteur(const CartesSuivi& etat, const models::AcheteurProduit& acheteur, QWidget* parent)
{
    // Read once, so the purchase age, the subscription end, the file's ages and the mark are all
    // measured from the same instant.
    const QDateTime maintenant = acMaintenant(etat);
    // Whether a client file stands behind the sale. This decides the second badge, which actions
    // are live, and whether the row ends with the company's numbers or with the completion form.
    const bool rattache = !acheteur.conversationId.isEmpty();
    QFrame* carte = acCadre(QStringLiteral("carteAcheteur"), parent);
    auto* corps = static_cast<QVBoxLayout*>(carte->layout());

    // 1. The name, and how long ago the purchase was.
    auto* entete = new QHBoxLayout;
    entete->setSpacing(theme::space::m);
    auto* nom = new TexteBorne(acheteur.name, 2, carte);
    nom->setObjectName(QStringLiteral("acheteurNom"));
    nom->setStyleSheet(QStringLiteral("QLabel{font-size:%1px;font-weight:700;}").arg(theme::text::body));
    // The name takes the stretch and the age beside it does not wrap, so a long name gives way
    // first and the age stays on one line.
    entete->addWidget(nom, 1);
    if (acheteur.boughtAt) {
        QLabel* achete = styledLabel(QStringLiteral("acheté ") + models::SuiviProduit::depuis(acheteur.boughtAt, maintenant),
                                     QStringLiteral("acheteurAchete"), carte, theme::text::hint, 400, {}, true);
        achete->setWordWrap(false);
        entete->addWidget(achete, 0, Qt::AlignTop);
    }
    corps->addLayout(entete);

    // 2. Where, how many, how to reach.
    QStringList parts;
    // The city is left out when a branch filter is set. With no filter, a buyer in Goma with a
    // quantity of 3 and neither phone nor e-mail reads "Goma · 3 unités"; a quantity of 1 is not
    // mentioned.
    if (etat.ville.isEmpty() && !acheteur.city.isEmpty())
        parts << acheteur.city;
    if (acheteur.qte > 1)
        parts << QString::number(acheteur.qte) + QStringLiteral(" unités");
    // The plus sign is added for display, so `phone` is expected without it.
    if (!acheteur.phone.isEmpty())
        parts << QLatin1Char('+') + acheteur.phone;
    if (!acheteur.email.isEmpty())
        parts << acheteur.email;
    corps->addWidget(acLigneGrise(parts.join(QStringLiteral(" · ")), QStringLiteral("acheteurInfos"), carte));

    // 3. The subscription end, in red from 15 days before it.
    if (const std::optional<QString> echeance = acheteur.echeance(maintenant)) {
        const std::optional<int> jours = acheteur.joursAvantEcheance(maintenant);
        // The limit is included: 15 days left is red and bold, 16 is grey. There is no lower
        // bound, so zero or a negative count is red too, while an unknown count stays grey.
        const bool proche = jours && *jours <= 15;
        const QColor couleur = proche ? theme::brandRed() : theme::ZeryaTheme::current().hint;
        // Built without a parent because acLigneIcone hands it to the icon's row.
        QLabel* texte = styledLabel(*echeance, QStringLiteral("acheteurEcheance"), nullptr, theme::text::hint,
                                    proche ? 700 : 400, couleur);
        // The same flag as the colour and weight, kept as a property so it can be read from the
        // widget without comparing colours.
        texte->setProperty("proche", proche);
        corps->addWidget(acLigneIcone(u"event", couleur, texte, carte));
    }

    // 4. The installed-base file: how long a client, how lately active.
    if (const std::optional<models::ParcFiche> fiche = acFiche(etat, acheteur.conversationId)) {
        QStringList vie;
        if (fiche->creation) {
            QString age = models::ParcFiche::depuis(fiche->creation, maintenant);
            // The age is put after "client depuis", where "il y a" would not read well: "il y a 3
            // mois" loses its first 7 characters and gives "client depuis 3 mois". A text without
            // that prefix is kept whole.
            const QString prefixe = QStringLiteral("il y a ");
            if (age.startsWith(prefixe))
                age.remove(0, prefixe.size());
            vie << QStringLiteral("client depuis ") + age;
        }
        if (fiche->activite)
            vie << QStringLiteral("dernière activité ") + models::ParcFiche::depuis(fiche->activite, maintenant);
        // A file with neither date adds no line, so no icon is left standing alone.
        if (!vie.isEmpty()) {
            ElidedLabel* texte = acLigneGrise(vie.join(QStringLiteral(" · ")), QStringLiteral("acheteurParc"), nullptr);
            corps->addWidget(acLigneIcone(u"timelapse", theme::ZeryaTheme::current().hint, texte, carte));
        }
    }

    // 5, 6. The badges.
    if (const std::optional<models::SuiviProduit> suivi = suiviAcheteur(etat, acheteur))
        corps->addWidget(badgeSuivi(*suivi, maintenant, carte));
    // This badge and the mark's badge exclude each other: suiviAcheteur finds no mark for a buyer
    // without a conversation.
    if (!rattache)
        corps->addWidget(badgeNonRattache(carte));

    // 7. The actions.
    const models::ClientCible cible{acheteur.conversationId, acheteur.name, acheteur.phone, acheteur.email};
    // The callbacks below keep this raw pointer, and it is used here without a null test, so it
    // must be set and must outlive the card.
    ClientCardActions* a = etat.actions;
    QWidget* rangee = acRangeeBoutons(carte);
    // Gives the action when its data is present, else an empty std::function. The button is added
    // in both cases, so the first six keep their order from one buyer to the next.
    const auto si = [](bool present, std::function<void()> action) { return present ? action : std::function<void()>(); };
    acAjouter(rangee, a->rondAction(QStringLiteral("forum"), QStringLiteral("Ouvrir la discussion"), theme::brandRed(),
                                    si(rattache, [a, cible] { a->ouvrirDiscussion(cible); })));
    acAjouter(rangee, a->rondAction(QStringLiteral("chat"), QStringLiteral("Écrire sur WhatsApp"),
                                    clientcard::whatsappGreen(),
                                    si(!acheteur.phone.isEmpty(), [a, cible] { a->whatsappExterne(cible); })));
    // A separate call number wins over the WhatsApp one. The call button is tested on the result,
    // so it has an action as soon as one of the two is known.
    const QString numero = acheteur.callPhone.isEmpty() ? acheteur.phone : acheteur.callPhone;
    acAjouter(rangee, a->rondAction(QStringLiteral("call"), QStringLiteral("Appeler"), acBleuGris(),
                                    si(!numero.isEmpty(), [a, numero] { a->appelerNumero(numero); })));
    acAjouter(rangee, a->rondAction(QStringLiteral("email"), QStringLiteral("Envoyer un e-mail"), acIndigo(),
                                    si(!acheteur.email.isEmpty(), [a, cible] { a->lancer(a->ecrireAuClient(cible)); })));
    acAjouter(rangee, a->rondAction(QStringLiteral("history"), QStringLiteral("Les 4 derniers échanges"), acBleuGris(),
                                    si(rattache, [a, cible] { a->lancer(a->derniersEchanges(cible)); })));
    // The whole state is copied into the callback, then again into the coroutine's parameters, so
    // the mark goes to the product shown when the card was drawn and survives a redraw during the
    // sheet.
    acAjouter(rangee, a->rondAction(QStringLiteral("edit_note"), QStringLiteral("Noter ce que j'ai fait"),
                                    theme::investmentTeal(),
                                    si(rattache, [a, etat, acheteur] { a->lancer(noter(etat, acheteur)); })));
    // The last place depends on the link: the company's numbers are looked up from a client, so an
    // unlinked sale offers the form that creates that link instead.
    if (rattache) {
        acAjouter(rangee, a->rondAction(QStringLiteral("groups"), QStringLiteral("Tous les numéros de cette entreprise"),
                                        acBleuGris(), [a, cible] { a->lancer(a->tousLesNumeros(cible)); }));
    } else {
        auto* completerBouton = new QPushButton(QStringLiteral("Compléter"));
        completerBouton->setObjectName(QStringLiteral("completerVente"));
        completerBouton->setCursor(Qt::PointingHandCursor);
        completerBouton->setIcon(icons::icon(u"link", acOrangeFonce(), 16));
        completerBouton->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;"
                                                      "font-weight:600;padding:4px 8px;border-radius:%2px;}"
                                                      "QPushButton:hover{background:%3;}")
                                           .arg(theme::css(acOrangeFonce()))
                                           .arg(kAcRayonBadge)
                                           .arg(theme::css(acOrange(0.12))));
        // The button is also the context object, so the connection ends with it. The coroutine
        // once started works on its own copies and does not need the card.
        QObject::connect(completerBouton, &QPushButton::clicked, completerBouton,
                         [a, etat, acheteur] { a->lancer(completer(etat, acheteur)); });
        acAjouter(rangee, completerBouton);
    }
    corps->addWidget(rangee);
    return carte;
}

// Unlike the buyer card, this one starts from a recorded mark and gives its actions without
// testing for a conversation; calling is the exception.
QWidget* carteSuivi(const CartesSuivi& etat, const models::SuiviProduit& suivi, QWidget* parent)
{
    const QDateTime maintenant = acMaintenant(etat);
    QFrame* carte = acCadre(QStringLiteral("carteSuivi"), parent);
    auto* corps = static_cast<QVBoxLayout*>(carte->layout());

    // A mark saved without a client name is shown under its conversation identifier, so the card
    // has a heading.
    corps->addWidget(styledLabel(suivi.clientName.isEmpty() ? suivi.conversationId : suivi.clientName,
                                 QStringLiteral("suiviNom"), carte, theme::text::body, 700));
    if (!suivi.jourAchat.isEmpty())
        corps->addWidget(styledLabel(QStringLiteral("acheté le ") + suivi.jourAchat, QStringLiteral("suiviJourAchat"),
                                     carte, theme::text::hint, 400, {}, true));
    corps->addWidget(badgeSuivi(suivi, maintenant, carte));

    // Without a file the conversation identifier stands in for the number.
    const std::optional<models::ParcFiche> fiche = acFiche(etat, suivi.conversationId);
    // The file's phone is taken even when it is empty, with no return to the identifier; hence the
    // test before the call action below.
    const models::ClientCible cible{suivi.conversationId, suivi.clientName,
                                    fiche ? fiche->phone : suivi.conversationId, fiche ? fiche->email : QString()};
    ClientCardActions* a = etat.actions;
    QWidget* rangee = acRangeeBoutons(carte);
    acAjouter(rangee, a->rondAction(QStringLiteral("forum"), QStringLiteral("Ouvrir la discussion"), theme::brandRed(),
                                    [a, cible] { a->ouvrirDiscussion(cible); }));
    acAjouter(rangee, a->rondAction(QStringLiteral("chat"), QStringLiteral("Écrire sur WhatsApp"),
                                    clientcard::whatsappGreen(), [a, cible] { a->whatsappExterne(cible); }));
    // A file with an empty phone leaves nothing to dial.
    std::function<void()> appeler;
    // The test is made on what chiffresTel returns, but the number handed over is the phone as it
    // stands. When the test fails `appeler` stays empty, like the result of `si` in the buyer
    // card.
    if (!models::chiffresTel(cible.phone).isEmpty())
        appeler = [a, phone = cible.phone] { a->appelerNumero(phone); };
    acAjouter(rangee, a->rondAction(QStringLiteral("call"), QStringLiteral("Appeler"), acBleuGris(), appeler));
    acAjouter(rangee, a->rondAction(QStringLiteral("history"), QStringLiteral("Les 4 derniers échanges"), acBleuGris(),
                                    [a, cible] { a->lancer(a->derniersEchanges(cible)); }));
    acAjouter(rangee, a->rondAction(QStringLiteral("edit_note"), QStringLiteral("Noter ce que j'ai fait"),
                                    theme::investmentTeal(), [a, etat, suivi] { a->lancer(noterDepuisSuivi(etat, suivi)); }));
    acAjouter(rangee, a->rondAction(QStringLiteral("groups"), QStringLiteral("Tous les numéros de cette entreprise"),
                                    acBleuGris(), [a, cible] { a->lancer(a->tousLesNumeros(cible)); }));
    corps->addWidget(rangee);
    return carte;
}

QWidget* messageCentre(const QColor& couleurTexte, const QString& texte, const QString& icone,
                       const QColor& couleurIcone, QWidget* parent)
{
    auto* bloc = new QWidget(parent);
    bloc->setObjectName(QStringLiteral("messageCentre"));
    auto* corps = new QVBoxLayout(bloc);
    corps->setContentsMargins(theme::space::messageCentreInset, 0, theme::space::messageCentreInset, 0);
    corps->setSpacing(0);
    // This stretch and the equal one after the text share the free height, which centres the block
    // vertically.
    corps->addStretch(1);
    QLabel* symbole = icons::glyphLabel(icone, couleurIcone, 40, bloc);
    corps->addWidget(symbole, 0, Qt::AlignHCenter);
    corps->addSpacing(theme::space::m);
    QLabel* message = styledLabel(texte, QStringLiteral("messageTexte"), bloc, theme::text::label, 400, couleurTexte);
    message->setAlignment(Qt::AlignHCenter);
    // Line height 1.45 needs the document's own spacing: a rich label of
    // escaped text.
    message->setTextFormat(Qt::RichText);
    // Escaping is needed because the label now reads HTML: a "<" or "&" in an error text would
    // otherwise be taken as markup.
    message->setText(QStringLiteral("<div style=\"line-height:145%;\">%1</div>").arg(texte.toHtmlEscaped()));
    // text() now returns the HTML, so the plain wording is kept in a property.
    message->setProperty("texte", texte);
    corps->addWidget(message);
    corps->addStretch(1);
    return bloc;
}

QCoro::Task<void> ouvrirNotation(CartesSuivi etat, std::optional<models::SuiviProduit> existant, QString clientName,
                                 QString conversationId, QString codeJalon, QString jourAchat)
{
    // Both are dereferenced further down, so this test comes before the sheet opens and a rating
    // is asked for.
    if (!etat.produit || !etat.depot)
        co_return;
    const QPointer<QWidget> ecran = etat.ecran;
    const QString titre = clientName.isEmpty() ? conversationId : clientName;
    // With the product "Caisse" and the code "J7" this gives "Suivi Caisse · J7"; from a mark card
    // the code is empty and "Suivi Caisse" remains.
    QString sousTitre = QStringLiteral("Suivi ") + etat.produit->second;
    if (!codeJalon.isEmpty())
        sousTitre += QStringLiteral(" · ") + codeJalon;
    QCoro::Task<std::optional<ChoixNotation>> feuille = demanderNotation(ecran, existant, titre, sousTitre);
    const std::optional<ChoixNotation> choix = co_await std::move(feuille);
    // No choice means the sheet gave no answer. If the screen was destroyed while the sheet was
    // open, the choice is dropped and nothing is sent.
    if (!choix || !ecran)
        co_return;

    data::NoteSuivi note;
    // The name goes in as received, even if empty: the identifier shown in the title is a display
    // fallback and is not recorded as a name.
    note.clientName = clientName;
    note.conversationId = conversationId;
    note.productId = etat.produit->first;
    note.productName = etat.produit->second;
    // An empty state tells the server to withdraw the mark.
    if (!choix->retrait()) {
        // These three are filled together and only for a real mark. acEnregistrer also reads an
        // empty `etat` as a withdrawal when it picks its message.
        note.etat = choix->etat;
        note.type = choix->type;
        note.note = choix->note;
    }
    // The milestone and purchase day go along with a withdrawal as well as with a mark.
    note.jalon = codeJalon;
    note.jourAchat = jourAchat;
    // The screen was tested above with no await in between, which meets what acEnregistrer
    // requires. The shared pointer passed by value keeps the repository alive until the call ends.
    QCoro::Task<void> enregistrement = acEnregistrer(ecran, etat.depot, std::move(note));
    co_await std::move(enregistrement);
}

QCoro::Task<void> noter(CartesSuivi etat, models::AcheteurProduit acheteur)
{
    std::optional<models::SuiviProduit> existant = suiviAcheteur(etat, acheteur);
    // Copied out, like the mark above, before `etat` is moved: the order in which arguments are
    // evaluated is not fixed, so reading it inside the call could find a moved-from state.
    const QString code = etat.codeJalon;
    QCoro::Task<void> tache = ouvrirNotation(std::move(etat), std::move(existant), acheteur.name,
                                             acheteur.conversationId, code, jourAchatDe(acheteur));
    co_await std::move(tache);
}

QCoro::Task<void> noterDepuisSuivi(CartesSuivi etat, models::SuiviProduit suivi)
{
    // The mark itself is passed as the existing one, with no lookup in `suivis`. It is copied, not
    // moved, because its fields are read in the same argument list.
    QCoro::Task<void> tache =
        ouvrirNotation(std::move(etat), suivi, suivi.clientName, suivi.conversationId, QString(), suivi.jourAchat);
    co_await std::move(tache);
}

QCoro::Task<void> completer(CartesSuivi etat, models::AcheteurProduit acheteur)
{
    // No product is required here, unlike for a rating: the sale is identified by the buyer's own
    // data.
    if (!etat.depot)
        co_return;
    const QPointer<QWidget> ecran = etat.ecran;
    QCoro::Task<std::optional<data::VenteACompleter>> formulaire = demanderCompletion(ecran, acheteur);
    std::optional<data::VenteACompleter> vente = co_await std::move(formulaire);
    if (!vente || !ecran)
        co_return;

    // The form returns what was typed; the identifiers and the purchase day come from the buyer
    // and tell the repository which sale to complete.
    vente->operationId = acheteur.operationId;
    vente->idmClient = acheteur.idmClient;
    vente->jourAchat = jourAchatDe(acheteur);
    const QPointer<QWidget> zone = ecran->window();
    QString echec;
    try {
        QCoro::Task<QString> appel = etat.depot->completerVente(std::move(*vente));
        // The returned text is not used: finishing without an exception is what counts as success.
        co_await std::move(appel);
    } catch (const data::FollowupException& e) {
        echec = e.message();
    } catch (...) {
        echec = failureText(std::current_exception());
    }
    // The outcome is announced before the reload. After a failure the list stays as it is, and the
    // screen is tested again because the call may have outlasted it.
    acAnnoncer(ecran, zone, QStringLiteral("Vente rattachée. Le client est joignable."), echec);
    // The buyer comes back linked only through the reload.
    if (echec.isEmpty() && ecran && etat.recharger)
        etat.recharger();
}

} // namespace zerya::ui::parc
