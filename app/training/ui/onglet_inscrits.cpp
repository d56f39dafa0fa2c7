/*
 * Shows the people enrolled in one training session as a scrolling list of cards under a header,
 * with a floating button to add someone by hand. Two live subscriptions, one for the session and
 * one for its enrolments, store their latest value in m_session and m_inscriptions and call
 * redessiner(), which rebuilds the whole list. The actions on a card start coroutines that open a
 * dialog or a payment flow and then write through the shared repository. Those writes do not touch
 * m_inscriptions: a change appears when a subscription delivers again. Nothing is drawn, and
 * neither the form nor the payment opens, until a session has arrived.
 */
#include "training/ui/onglet_inscrits.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "clientbase/models/client_cible.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/workspace_session.h"
#include "sync/file_argent.h"
#include "training/ui/formation_saisie.h"
#include "training/ui/paiement_stagiaire.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kInscritsIcone = 20;
constexpr int kInscritsCrayon = 18;
constexpr int kInscritsPlaceBouton = 88; // under the last card, for the floating button
constexpr int kInscritsLargeurDialogue = 440;
constexpr char kInscritsTag[] = "[FORMATION]";

// French plural ending: 0 and 1 take none, 2 and above take "s", so the header reads "0 restante",
// "1 restante", "2 restantes".
QString inscritsPluriel(qint64 n) { return n >= 2 ? QStringLiteral("s") : QString(); }

QLabel* inscritsPetit(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// The values are matched by position, so their order must follow the members of ClientCible.
models::ClientCible inscritsCible(const models::Inscription& i)
{
    return models::ClientCible{i.conversationId, i.nom, i.phone, i.email};
}

// A write whose failure the tab does not show: the live list keeps what
// the cloud holds.
QCoro::Task<void> inscritsEcrire(QCoro::Task<void> ecriture, QString quoi)
{
    // The exception stops here: a caller that awaits this task goes on after a failed write just
    // as after a successful one, and must not read its return as proof that the write went
    // through.
    try {
        co_await std::move(ecriture);
    } catch (...) {
        zlog(kInscritsTag, quoi + QStringLiteral(" impossible : ") + errorText(std::current_exception()));
    }
}

} // namespace

// Builds the fixed frame once: the scroll area, the floating button, the default operations
// factory and the subscriptions. m_lignes has to exist before the two listen() calls, because
// their callbacks redraw into it.
OngletInscrits::OngletInscrits(DetailSession deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("ongletInscrits"));
    auto* grille = new QGridLayout(this);
    grille->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("inscritsListe"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lignes = new QWidget(scroll);
    m_lignes = new QVBoxLayout(lignes);
    m_lignes->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, kInscritsPlaceBouton);
    m_lignes->setSpacing(theme::space::m);
    scroll->setWidget(readableColumn(lignes, scroll));
    grille->addWidget(scroll, 0, 0);

    // The button sits in the tab's own grid beside the scroll area, not in m_lignes, so a redraw
    // does not delete it and it stays put while the cards scroll.
    auto* inscrire = new QPushButton(icons::icon(u"person_add", theme::onBrandRed(), kInscritsIcone),
                                     QStringLiteral("Inscrire"), this);
    inscrire->setObjectName(QStringLiteral("inscritsInscrire"));
    theme::ZeryaTheme::makeRaised(inscrire);
    placeFloatingButton(grille, inscrire);
    connect(inscrire, &QPushButton::clicked, this, [this] { lancer(formulaire(std::nullopt)); });

    // Default factory for the repository a payment works with. It captures the tenant id and the
    // session by value and not the tab, since a payment keeps a copy of it and may outlive the
    // tab. The tenant is the one known at construction.
    m_operations = [tenant = tenantId(), session = m_deps.context.session] {
        // Without a session there is no coordinator: the file stays null, and the step that hooks
        // it in before calls is left out.
        sync::SyncCoordinator* file = session ? &session->sync() : nullptr;
        data::OperationRepository depot(tenant, nullptr, data::CallableClient(), sync::fileArgentDe(file));
        if (file)
            depot.setFileAvantAppel(sync::fileAvantAppelDe(file));
        return depot;
    };

    // Each callback tests this pointer before it touches a member, so a delivery that comes after
    // the tab is destroyed does nothing.
    const QPointer<OngletInscrits> soi(this);
    m_abonnementSession = m_deps.session.listen([this, soi](const std::optional<models::SessionFormation>& s) {
        if (!soi)
            return;
        m_session = s;
        redessiner();
    });
    m_abonnementInscrits = m_deps.inscriptions.listen([this, soi](const QList<models::Inscription>& liste) {
        if (!soi)
            return;
        m_inscriptions = liste;
        redessiner();
    });
    // Draws the initial state, which holds no header and no cards as long as m_session is unset.
    redessiner();
}

OngletInscrits::~OngletInscrits() = default;

// Replaces the factory for payments started from now on. A payment already running keeps the copy
// it took in encaisser().
void OngletInscrits::setOperations(std::function<data::OperationRepository()> fabrique)
{
    m_operations = std::move(fabrique);
}

state::AppContext OngletInscrits::contexteActions() const
{
    return m_deps.context;
}

// Empty when the tab was given no repository.
QString OngletInscrits::tenantId() const
{
    return m_deps.repository ? m_deps.repository->tenantId() : QString();
}

// Rebuilds header and cards from the two stored values, whichever of them changed. Enrolments that
// arrive before the session are kept but not shown, and the session's own delivery then draws
// them.
void OngletInscrits::redessiner()
{
    clearLayout(m_lignes);
    // The widget that carries m_lignes, not the tab: header and cards are created as its children
    // so that they scroll with it.
    QWidget* parent = m_lignes->parentWidget();
    if (m_session) {
        m_lignes->addWidget(enTete(parent));
        if (m_inscriptions.isEmpty()) {
            auto* vide = new QLabel(QStringLiteral("Personne pour l’instant. Ajoutez un inscrit à la main, ou partagez "
                                                   "le lien d’inscription : les candidats venus de la publicité "
                                                   "arrivent directement ici."),
                                    parent);
            vide->setObjectName(QStringLiteral("inscritsVide"));
            vide->setWordWrap(true);
            vide->setAlignment(Qt::AlignCenter);
            vide->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
            theme::ZeryaTheme::setTextRole(vide, theme::TextRole::muted);
            m_lignes->addWidget(vide);
        }
        for (const models::Inscription& i : m_inscriptions)
            m_lignes->addWidget(carte(i, parent));
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // page.
    m_lignes->addStretch(1);
    emit redessine();
}

// Needs m_session to be set, as it is dereferenced without a test; redessiner() calls it only
// inside that check.
QWidget* OngletInscrits::enTete(QWidget* parent) const
{
    const models::SessionFormation& s = *m_session;
    const qint64 actifs = std::count_if(m_inscriptions.cbegin(), m_inscriptions.cend(),
                                        [](const models::Inscription& i) { return models::estActif(i.statut); });
    // Counts every enrolment that came from the public link, whatever its status. This figure can
    // therefore exceed the active count: 5 from the web of whom 2 are no longer active gives 3
    // active and "dont 5 venus".
    const qint64 web = std::count_if(m_inscriptions.cbegin(), m_inscriptions.cend(),
                                     [](const models::Inscription& i) { return i.source == QLatin1String("web"); });
    auto* tete = new QWidget(parent);
    tete->setObjectName(QStringLiteral("inscritsEnTete"));
    auto* v = new QVBoxLayout(tete);
    v->setContentsMargins(0, 0, 0, theme::space::xs);
    v->setSpacing(theme::space::xxs);
    QString compte;
    // A capacity below 1 means no limit to show, so only the active count is written, as in "3
    // inscrits actifs".
    if (s.capacite < 1) {
        compte = QString::number(actifs) + QStringLiteral(" inscrit") + inscritsPluriel(actifs) +
                 QStringLiteral(" actif") + inscritsPluriel(actifs);
    } else {
        // The remaining places come from the session record, while the active count comes from the
        // enrolment list. The two are delivered separately, so for a moment they may reflect
        // different states.
        const qint64 restantes = s.placesRestantes();
        compte = QString::number(actifs) + QStringLiteral(" inscrits actifs sur ") + QString::number(s.capacite) +
                 QStringLiteral(" places — ") + QString::number(restantes) + QStringLiteral(" restante") +
                 inscritsPluriel(restantes);
    }
    auto* ligneCompte = new QLabel(compte, tete);
    ligneCompte->setObjectName(QStringLiteral("inscritsCompte"));
    ligneCompte->setWordWrap(true);
    ligneCompte->setStyleSheet(QStringLiteral("font-weight:bold;"));
    v->addWidget(ligneCompte);
    if (web > 0)
        v->addWidget(inscritsPetit(QStringLiteral("dont ") + QString::number(web) + QStringLiteral(" venu") +
                                       inscritsPluriel(web) +
                                       QStringLiteral(" du lien public — c’est ce que rapporte votre publicité"),
                                   QStringLiteral("inscritsWeb"), tete));
    // The line appears when a trainer or a place is known; the town completes it but does not
    // bring it up alone. Empty parts are dropped first, so no separator is left dangling: a
    // trainer and a town without a place give two parts and one dot.
    if (!s.lieu.isEmpty() || !s.formateur.isEmpty()) {
        QStringList parts;
        for (const QString& p : {s.formateur, s.lieu, s.ville})
            if (!p.isEmpty())
                parts << p;
        v->addWidget(inscritsPetit(parts.join(QStringLiteral(" · ")), QStringLiteral("inscritsLieu"), tete));
    }
    return tete;
}

// Builds one card. The handlers capture the enrolment by value, because the reference points into
// m_inscriptions, which the next delivery replaces. An action therefore works on the values that
// were on the card when it was clicked.
QWidget* OngletInscrits::carte(const models::Inscription& i, QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("inscritCarte"));
    // All cards share one object name for the style sheet, so this property is what tells them
    // apart.
    carte->setProperty("inscriptionId", i.id);
    // The rule is tied to the object name so that the border stays on the card. Labels are frames
    // too, and a bare declaration would be inherited by them.
    theme::ZeryaTheme::styleWith(carte, [](const theme::ThemeData& t) {
        return QStringLiteral("#inscritCarte{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(theme::space::m, theme::space::s, theme::space::s, theme::space::m);
    v->setSpacing(theme::space::xs);

    auto* titreLigne = new QHBoxLayout;
    auto* titre = new QLabel(models::icone(i.statut) + u' ' + i.nom, carte);
    titre->setObjectName(QStringLiteral("inscritNom"));
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;"));
    titreLigne->addWidget(titre, 1);
    auto* crayon = new QToolButton(carte);
    crayon->setObjectName(QStringLiteral("inscritModifier"));
    crayon->setToolTip(QStringLiteral("Modifier"));
    crayon->setAutoRaise(true);
    crayon->setIcon(icons::icon(u"edit", theme::ZeryaTheme::current().hint, kInscritsCrayon));
    crayon->setIconSize(QSize(kInscritsCrayon, kInscritsCrayon));
    connect(crayon, &QToolButton::clicked, this, [this, i] { lancer(formulaire(i)); });
    titreLigne->addWidget(crayon, 0, Qt::AlignTop);
    v->addLayout(titreLigne);

    QStringList contact;
    // The stored number has no plus sign; it is added for display only, so 243 and the digits
    // after it show as +243 and those digits.
    if (!i.phone.isEmpty())
        contact << QStringLiteral("+") + i.phone;
    if (!i.email.isEmpty())
        contact << i.email;
    if (!contact.isEmpty())
        v->addWidget(inscritsPetit(contact.join(QStringLiteral(" · ")), QStringLiteral("inscritContact"), carte));

    QString montants;
    if (i.montantConvenu > 0) {
        // Clamped at zero so that an overpayment does not show a negative remainder. With 100
        // agreed and 40 paid, 60 remain; with 120 paid, the difference of -20 becomes 0 and the
        // line says "soldé".
        const double reste = std::max(0.0, i.montantConvenu - i.montantPaye);
        montants = QStringLiteral("Payé ") + models::montantTexte(i.montantPaye) + QStringLiteral(" / ") +
                   models::montantTexte(i.montantConvenu) + u' ' + i.devise +
                   (reste > 0 ? QStringLiteral(" — reste ") + models::montantTexte(reste) : QStringLiteral(" — soldé"));
    } else {
        montants = QStringLiteral("Aucun montant convenu");
    }
    // An agreed amount is required here, otherwise 0 paid out of 0 agreed would count as settled.
    const bool solde = i.montantConvenu > 0 && i.montantPaye >= i.montantConvenu;
    auto* ligneMontants = new QLabel(montants, carte);
    ligneMontants->setObjectName(QStringLiteral("inscritMontants"));
    ligneMontants->setWordWrap(true);
    // Three states: "solde" once the agreed amount is reached, "partiel" for any payment short of
    // that, "rien" without payment. Money received with no agreed amount counts as "partiel".
    ligneMontants->setProperty("etat", solde ? "solde" : (i.montantPaye > 0 ? "partiel" : "rien"));
    // Follows the same three cases as the property above, so both must change together. The amount
    // is captured by value, which keeps the function independent of the enrolment reference.
    theme::ZeryaTheme::styleWith(ligneMontants, [solde, paye = i.montantPaye](const theme::ThemeData& t) {
        const QColor c = solde ? theme::surplusTeal() : (paye > 0 ? theme::warningOrange() : t.hint);
        return QStringLiteral("font-weight:600;color:%1;").arg(theme::css(c));
    });
    v->addWidget(ligneMontants);

    if (!i.note.isEmpty())
        v->addWidget(inscritsPetit(i.note, QStringLiteral("inscritNote"), carte));

    const models::ClientCible cible = inscritsCible(i);
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    auto* rang = new QHBoxLayout;
    rang->setSpacing(theme::space::s);
    rang->addWidget(rondAction(QStringLiteral("payments"), QStringLiteral("Encaisser"), theme::surplusTeal(),
                               [this, i] { lancer(encaisser(i)); }, carte));
    // Stays an empty function when the enrolment has no conversation, and is handed to the button
    // as such. The phone and e-mail actions below follow the same pattern.
    std::function<void()> discussion;
    if (!i.conversationId.isEmpty())
        discussion = [this, cible] { ouvrirDiscussion(cible); };
    rang->addWidget(rondAction(QStringLiteral("forum"), QStringLiteral("Ouvrir la discussion"), theme::brandRed(),
                               discussion, carte));
    // Both actions depend on the phone number, so they are filled together or stay empty together.
    std::function<void()> whatsapp;
    std::function<void()> appel;
    if (!i.phone.isEmpty()) {
        whatsapp = [this, cible] { whatsappExterne(cible); };
        appel = [this, numero = i.phone] { appelerNumero(numero); };
    }
    rang->addWidget(rondAction(QStringLiteral("chat"), QStringLiteral("WhatsApp depuis mon numéro"),
                               theme::successGreen(), whatsapp, carte));
    rang->addWidget(rondAction(QStringLiteral("phone"), QStringLiteral("Appeler"), theme::infoBlue(), appel, carte));
    std::function<void()> email;
    if (!i.email.isEmpty())
        email = [this, cible] { lancer(ecrireAuClient(cible)); };
    rang->addWidget(
        rondAction(QStringLiteral("alternate_email"), QStringLiteral("Écrire un e-mail"), t.hint, email, carte));
    rang->addWidget(rondAction(QStringLiteral("person_remove"), QStringLiteral("Retirer de la promotion"), t.hint,
                               [this, i] { lancer(retirer(i)); }, carte));
    rang->addStretch(1);
    v->addLayout(rang);
    return carte;
}

// One form for both cases: no value creates an enrolment, a value edits that one. The argument is
// taken by value because the coroutine is suspended while the dialog is open and the caller's
// object may be gone by then.
QCoro::Task<void> OngletInscrits::formulaire(std::optional<models::Inscription> existante)
{
    if (!m_session)
        co_return;
    // Copied because a delivery can replace m_session while the dialog is open; the enrolment is
    // then written with the id, title and currency the form was opened with.
    const models::SessionFormation session = *m_session;
    const bool nouveau = !existante;

    QDialog* dialog = alertDialog(this, QStringLiteral("inscritDialog"),
                                  nouveau ? QStringLiteral("Nouvel inscrit") : QStringLiteral("Modifier"));
    dialog->setMinimumWidth(kInscritsLargeurDialogue);
    // Relies on alertDialog() giving the dialog a QVBoxLayout; the cast is not checked at run
    // time.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget(scroll);
    auto* champs = new QVBoxLayout(corps);
    champs->setContentsMargins(0, 0, 0, 0);
    champs->setSpacing(theme::space::m);

    OptionsChampFormation optionsNom;
    optionsNom.autofocus = nouveau;
    const ChampFormation nom = champFormation(QStringLiteral("Nom"), existante ? existante->nom : QString(),
                                              QStringLiteral("inscritNomChamp"), corps, optionsNom);
    OptionsChampFormation optionsTel;
    // The number can be entered only at creation. When editing, the field is inactive and the
    // phone is left out of the update.
    optionsTel.actif = nouveau;
    optionsTel.clavier = ClavierFormation::telephone;
    optionsTel.hint = QStringLiteral("243…");
    const ChampFormation tel = champFormation(QStringLiteral("Numéro WhatsApp"),
                                              existante ? existante->phone : QString(),
                                              QStringLiteral("inscritTelChamp"), corps, optionsTel);
    OptionsChampFormation optionsEmail;
    optionsEmail.clavier = ClavierFormation::email;
    const ChampFormation email = champFormation(QStringLiteral("E-mail"), existante ? existante->email : QString(),
                                                QStringLiteral("inscritEmailChamp"), corps, optionsEmail);
    OptionsChampFormation optionsMontant;
    optionsMontant.clavier = ClavierFormation::decimal;
    const ChampFormation montant = champFormation(
        QStringLiteral("Montant convenu (") + session.devise + u')',
        models::texteDeSaisie(existante ? existante->montantConvenu : session.prix), QStringLiteral("inscritMontantChamp"),
        corps, optionsMontant);
    OptionsChampFormation optionsNote;
    optionsNote.lignes = 2;
    const ChampFormation note = champFormation(QStringLiteral("Note"), existante ? existante->note : QString(),
                                               QStringLiteral("inscritNoteChamp"), corps, optionsNote);
    for (const ChampFormation& c : {nom, tel, email, montant, note})
        champs->addWidget(c.widget);

    auto* puces = new QWidget(corps);
    auto* flux = new FlowLayout(puces, theme::space::s);
    flux->setContentsMargins(0, 0, 0, 0);
    auto* groupe = new QButtonGroup(dialog);
    groupe->setExclusive(true);
    // The chip checked at opening: the current status when editing, "preinscrit" for a new
    // enrolment.
    const models::StatutInscription depart = existante ? existante->statut : models::StatutInscription::preinscrit;
    for (const models::StatutInscription statut : models::kStatutsInscription) {
        auto* puce = new QPushButton(models::icone(statut) + u' ' + models::libelle(statut), puces);
        puce->setObjectName(QStringLiteral("inscritStatut_") + models::code(statut));
        puce->setCheckable(true);
        puce->setChecked(statut == depart);
        theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
        // The button's id is the numeric value of the status, and the reader below casts the
        // checked id back to the enum. Changing one side alone would save the wrong status.
        groupe->addButton(puce, int(statut));
        flux->addWidget(puce);
    }
    champs->addWidget(puces);
    champs->addStretch(1);
    defilementFormation(scroll, corps);
    lay->addWidget(scroll, 1);

    QLabel* erreur = erreurFormation(QStringLiteral("inscritErreur"), dialog);
    lay->addWidget(erreur);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = addDialogAction(actions, dialog, QStringLiteral("inscritAnnuler"), QStringLiteral("Annuler"));
    auto* enregistrer =
        boutonRougeFormation(QStringLiteral("Enregistrer"), QStringLiteral("inscritEnregistrer"), dialog);
    actions->addWidget(enregistrer);
    connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    // Only the amount is checked before the dialog accepts; the name is tested after it closes.
    validerFormation(dialog, enregistrer, erreur, [montant] { return refusMontantFormation(montant.texte(), false); });
    lay->addLayout(actions);

    // Lives in the coroutine's frame, which lasts across the await, so the reader may fill it by
    // reference. After the dialog closes the code uses this copy and no longer the input widgets.
    models::Inscription saisie;
    std::function<void(int)> lire = [&saisie, nom, tel, email, montant, note, groupe](int) {
        saisie.nom = nom.texte().trimmed();
        saisie.phone = models::chiffresTel(tel.texte());
        saisie.email = email.texte().trimmed();
        saisie.montantConvenu = lireMontantFormation(montant.texte());
        saisie.note = note.texte().trimmed();
        // checkedId() returns -1 when no chip is checked; the maximum turns that into 0, so a
        // negative number is not cast to a status.
        saisie.statut = static_cast<models::StatutInscription>(std::max(0, groupe->checkedId()));
    };
    const int resultat = co_await guarded(this, runAlertDialog(dialog, lire));
    // Nothing is written when the dialog was cancelled, when the name is empty once its spaces are
    // trimmed, or when there is no repository.
    if (resultat != QDialog::Accepted || saisie.nom.isEmpty() || !m_deps.repository)
        co_return;
    // Kept for the write's whole life, whatever becomes of the tab.
    const std::shared_ptr<const data::FormationRepository> depot = m_deps.repository;

    if (nouveau) {
        models::Inscription i;
        i.sessionId = session.id;
        i.sessionTitre = session.titre;
        i.nom = saisie.nom;
        i.phone = saisie.phone;
        i.email = saisie.email;
        i.statut = saisie.statut;
        i.montantConvenu = saisie.montantConvenu;
        // A new enrolment starts with nothing paid; payments go through encaisser(), not through
        // this form.
        i.montantPaye = 0;
        i.devise = session.devise;
        i.note = saisie.note;
        // Marks an entry made by hand, which keeps it out of the "web" count in the header.
        i.source = QStringLiteral("manuel");
        co_await inscritsEcrire(depot->inscrire(std::move(i)), QStringLiteral("inscription"));
    } else {
        // Only the form's fields: the phone, the currency and what was paid stay.
        const QVariantMap champsModifies{{QStringLiteral("nom"), saisie.nom},
                                         {QStringLiteral("email"), saisie.email},
                                         {QStringLiteral("statut"), models::code(saisie.statut)},
                                         {QStringLiteral("montantConvenu"), saisie.montantConvenu},
                                         {QStringLiteral("note"), saisie.note}};
        co_await inscritsEcrire(depot->majInscription(existante->id, champsModifies),
                                QStringLiteral("modification"));
    }
}

// Asks for confirmation, then removes the enrolment. The text names the amount already paid
// because those payments leave the session's accounts with it, and points to a status change as
// the way to keep a trace.
QCoro::Task<void> OngletInscrits::retirer(models::Inscription i)
{
    const QString texte = i.nom + QStringLiteral(" sortira de la liste, et les règlements déjà saisis (") +
                          models::montantTexte(i.montantPaye) + u' ' + i.devise +
                          QStringLiteral(") disparaîtront du compte de cette promotion. Pour un élève qui arrête, "
                                         "préférez le statut « Abandonné » : la trace reste.");
    QDialog* dialog = alertDialog(this, QStringLiteral("retirerDialog"), QStringLiteral("Retirer de la promotion"));
    dialog->setMinimumWidth(kInscritsLargeurDialogue);
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* label = new QLabel(texte, dialog);
    label->setObjectName(QStringLiteral("retirerTexte"));
    label->setWordWrap(true);
    lay->addWidget(label);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = addDialogAction(actions, dialog, QStringLiteral("retirerAnnuler"), QStringLiteral("Annuler"));
    auto* confirmer = boutonRougeFormation(QStringLiteral("Retirer"), QStringLiteral("retirerConfirmer"), dialog);
    actions->addWidget(confirmer);
    connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirmer, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    const int resultat = co_await guarded(this, runAlertDialog(dialog));
    // Any result other than an explicit confirmation, such as closing the dialog, leaves the
    // enrolment in place.
    if (resultat != QDialog::Accepted || !m_deps.repository)
        co_return;
    const std::shared_ptr<const data::FormationRepository> depot = m_deps.repository;
    // The session id comes from the tab's own dependencies and not from the enrolment record. The
    // card is not removed here; it goes when the live list is delivered without it.
    co_await inscritsEcrire(depot->retirerInscription(i.id, m_deps.sessionId), QStringLiteral("retrait"));
}

// Gathers what the payment needs and hands it over. Session, user, context and factory are copied
// into the request, so the flow does not read the tab's members while it runs.
QCoro::Task<void> OngletInscrits::encaisser(models::Inscription i)
{
    if (!m_session || !m_deps.repository)
        co_return;
    PaiementStagiaire paiement;
    paiement.repository = m_deps.repository;
    paiement.session = *m_session;
    paiement.inscription = std::move(i);
    paiement.user = m_deps.user;
    paiement.context = m_deps.context;
    paiement.operations = m_operations;
    // The payment's flow runs to its end even once the tab is gone.
    QCoro::Task<void> paye = encaisserStagiaire(QPointer<QWidget>(this), std::move(paiement));
    // Wrapped before the guard so that the error handling belongs to the payment itself: a failure
    // is still logged when the tab has gone in the meantime.
    QCoro::Task<void> flux = inscritsEcrire(std::move(paye), QStringLiteral("encaissement"));
    co_await guarded(this, std::move(flux));
    // Comes after the guarded wait because emitting needs a living tab. It signals that the flow
    // has ended, not that money was received: a failed payment is only logged and reaches this
    // line too.
    emit encaissementTermine();
}

} // namespace zerya::ui
