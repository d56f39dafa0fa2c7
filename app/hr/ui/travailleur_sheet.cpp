/*
 * Builds and runs the form that creates or edits one worker. Choices made in lists, switches and
 * pay rows are kept in members, while typed text stays in its fields until fiche() gathers both
 * into one record. The controller loads posts, accounts and pay items, handles the signature,
 * saves and deletes; its signals come back to refill lists and redraw. rafraichir() derives most
 * texts and visibility from that state, so handlers change the state first and call it afterwards.
 * Slow work runs in coroutines that check the sheet still exists after each wait on a dialog.
 */
#include "hr/ui/travailleur_sheet.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/storage_media.h"
#include "common/models/message_echec.h"
#include "common/models/montant_saisi.h"
#include "common/theme/zerya_theme.h"
#include "hr/ui/champs_travailleur.h"
#include "platform/files/open_dialog.h"
#include "session/staff_hooks.h"
#include "subscribers/data/abonnement_repository.h"
#include "users/models/droits_compte.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"
#include "widgets/sheets/zone_de_signature.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

// These two spellings are written into assignments and compared with their mode and with an item's
// modeDefaut, so they must match the values the models hold.
const QString kTravPct = QStringLiteral("pct");
const QString kTravAbs = QStringLiteral("abs");

// A plain function with the shape of the lireRubriques service, so the constructor can put it in
// that slot when the caller supplied none.
QCoro::Task<QList<models::RubriquePaie>> travLireRubriques(QString tenantId)
{
    co_return co_await session::payItems.fetch(std::move(tenantId));
}

// Returns no value when the dialog gives back an empty path, which the caller treats as a quiet
// cancel. Otherwise the byte array is left empty on purpose and the path travels with the name.
QCoro::Task<std::optional<TravailleurSheet::FichierChoisi>> travChoisirFichier(QWidget* context)
{
    const QString chemin = files::askOpenPath(context, QStringLiteral("Choisir la signature"),
                                              QStringLiteral("Images (*.png *.jpg *.jpeg)"));
    if (chemin.isEmpty())
        co_return std::nullopt;
    // Measured, then read off the UI thread: a photograph may weigh megabytes.
    co_return TravailleurSheet::FichierChoisi{QFileInfo(chemin).fileName(), QByteArray(), chemin};
}

// The folder and the image/png type are fixed here, so the bytes handed in must already be PNG
// whatever format the user picked.
QCoro::Task<QString> travTeleverser(QByteArray png, QString nomFichier, QString tenantId)
{
    co_return co_await services::uploadConfigMedia(std::move(png), std::move(nomFichier),
                                                   QStringLiteral("signatures"), QStringLiteral("image/png"),
                                                   std::move(tenantId));
}

QCoro::Task<QByteArray> travDetourer(QByteArray octets)
{
    // The lambda takes ownership of the bytes, so the background work depends on nothing that
    // lives in the sheet.
    auto travail = [octets = std::move(octets)] { return detourerLeFond(octets); };
    co_return co_await inBackground(std::move(travail));
}

} // namespace

// One pay item's row and the widgets its state redraws.
struct TravailleurSheet::LigneRubrique {
    models::RubriquePaie rubrique;
    // These are plain pointers: the widgets belong to the row's box through Qt's parent tree, and
    // this struct never deletes them.
    QLineEdit* valeur = nullptr;
    DropDown* devise = nullptr;
    QPushButton* pct = nullptr;
    QPushButton* abs = nullptr;
};

QString TravailleurSheet::libelleCompte(const data::RhRepository::CompteRh& compte)
{
    // The role as the users' screens name it; an unknown one is left out.
    QString role;
    // The super administrator takes its label from puceRole; other roles go through libelleRole,
    // where getting the same code back is the sign that no label exists. With a label the result
    // reads "nom · rôle", without one just the name.
    if (compte.role == models::roles::superAdmin)
        role = models::puceRole(compte.role);
    else if (const QString libelle = models::libelleRole(compte.role); libelle != compte.role)
        role = libelle;
    return role.isEmpty() ? compte.nom : compte.nom + QStringLiteral(" · ") + role;
}

QString TravailleurSheet::sansExtension(const QString& nom)
{
    return hr::sansExtension(nom);
}

// Turns typed text into a number, with a comma accepted as the decimal mark: "7,5" becomes 7.5.
// Empty text, text that does not parse and infinite or NaN values all give 0, which the pay rows
// read as "no value".
double TravailleurSheet::nombreSaisi(const QString& texte)
{
    QString t = texte;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valeur = t.trimmed().toDouble(&ok);
    return ok && std::isfinite(valeur) ? valeur : 0;
}

// Counterpart of nombreSaisi for filling a pay row's field. Zero gives an empty field rather than
// "0", so an unused item looks unused.
QString TravailleurSheet::texteNombre(double valeur)
{
    if (valeur == 0 || !std::isfinite(valeur))
        return {};
    // Whole numbers keep one decimal, so 5 shows as "5.0"; others use up to 15 significant digits,
    // so 7.25 shows as "7.25" without trailing zeros.
    return std::floor(valeur) == valeur ? QString::number(valeur, 'f', 1) : QString::number(valeur, 'g', 15);
}

// Works in a fixed order: default services, controller, state copied from the worker, widgets,
// first display, then signals and loading. rafraichir() touches widgets from nearly every section,
// so it may only run once all of them exist.
TravailleurSheet::TravailleurSheet(data::RhRepository repo, std::optional<models::AppUser> user,
                                   std::optional<models::Travailleur> travailleur, Services services,
                                   QWidget* parent)
    : QWidget(parent), m_repo(std::move(repo)), m_user(std::move(user)), m_travailleur(std::move(travailleur)),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("travailleurSheet"));
    // Each service the caller left empty gets its real implementation; one that was supplied is
    // kept, which lets a caller replace a dialog or an upload.
    if (!m_services.lireRubriques)
        m_services.lireRubriques = travLireRubriques;
    if (!m_services.dessiner)
        m_services.dessiner = [](QWidget* context) { return dessinerUneSignature(context); };
    if (!m_services.choisirFichier)
        m_services.choisirFichier = travChoisirFichier;
    if (!m_services.televerser)
        m_services.televerser = travTeleverser;
    // lireRubriques and televerser are handed over here, so their defaults must be set above this
    // line. Without a user the admin flag is false. The sheet is passed as the last argument, like
    // a Qt parent.
    m_controleur = new hr::FicheTravailleur(m_repo, m_user && m_user->isAdmin(), m_travailleur,
                                            {m_services.lireRubriques, m_services.televerser, travDetourer}, this);
    // Used by the sheet alone, as is choisirDate below, so these defaults can come after the
    // controller is built.
    if (!m_services.ouvrirCompte)
        m_services.ouvrirCompte = [](QWidget* context, QString email, QString nom) {
            return CompteAgentSheet::ouvrir(context, std::move(email), std::move(nom));
        };
    if (!m_services.choisirDate)
        m_services.choisirDate = [](QWidget* parent, QDate initial, QDate premier, QDate dernier) {
            return pickDate(parent, QStringLiteral("Compté à partir du"), initial, premier, dernier);
        };

    // A new worker starts from a default record, so creating and editing share all the code below
    // without testing which case applies.
    const models::Travailleur t = m_travailleur.value_or(models::Travailleur{});
    m_devise = t.devise;
    m_posteId = t.posteId;
    m_actif = t.actif;
    m_extraits = t.recevoirExtraits;
    m_uid = t.uid;
    m_signatureContrat = t.signatureContrat;
    m_suiviPresence = t.suiviPresence;
    m_presenceDepuis = t.presenceDepuis;
    m_rubriques = t.rubriques;

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, theme::space::l);
    racine->setSpacing(0);
    auto* tete = new SheetHeader(m_travailleur ? QStringLiteral("Travailleur") : QStringLiteral("Nouveau travailleur"),
                                 {}, {}, SheetHeader::standardInsets(), this);
    tete->setObjectName(QStringLiteral("travailleurEntete"));
    racine->addWidget(tete);

    auto* corps = new QWidget(this);
    auto* v = new QVBoxLayout(corps);
    v->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, 0);
    v->setSpacing(theme::space::xs);
    racine->addWidget(corps);

    m_nom = travChamp(v, corps, QStringLiteral("Nom complet"), QStringLiteral("travailleurNom"), t.nom);

    v->addSpacing(theme::space::s);
    m_tel = travChamp(v, corps, QStringLiteral("WhatsApp"), QStringLiteral("travailleurTel"), t.telephone);
    m_tel->setPlaceholderText(QStringLiteral("243…"));
    m_tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_telAide = travAide({}, corps, QStringLiteral("travailleurTelAide"));
    // Caps the help at two text lines plus two pixels, so a changing message cannot push the rest
    // of the form down without limit.
    m_telAide->setMaximumHeight(m_telAide->fontMetrics().lineSpacing() * 2 + 2);
    v->addWidget(m_telAide);
    // The line under the number follows the typing.
    connect(m_tel, &QLineEdit::textChanged, this, [this] { rafraichir(); });

    v->addSpacing(theme::space::s);
    m_email = travChamp(v, corps, QStringLiteral("E-mail"), QStringLiteral("travailleurEmail"), t.email);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);

    v->addSpacing(theme::space::s);
    m_chargeLigne = new QProgressBar(corps);
    m_chargeLigne->setObjectName(QStringLiteral("travailleurChargement"));
    // A range of 0 to 0 puts QProgressBar in its busy mode, for a wait whose length is unknown.
    m_chargeLigne->setRange(0, 0);
    m_chargeLigne->setTextVisible(false);
    m_chargeLigne->setFixedHeight(theme::space::xs);
    v->addWidget(m_chargeLigne);
    m_posteBloc = new QWidget(corps);
    {
        auto* pv = new QVBoxLayout(m_posteBloc);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->setSpacing(theme::space::xs);
        pv->addWidget(sheetCaption(QStringLiteral("Poste"), m_posteBloc));
        m_poste = new DropDown(m_posteBloc);
        m_poste->setObjectName(QStringLiteral("travailleurPoste"));
        travSousLeChamp(m_poste);
        // activated fires only when the user picks an entry. currentIndexChanged would also fire
        // while remplirPostes() clears and refills the list, and would overwrite m_posteId before
        // the posts are loaded.
        connect(m_poste, &QComboBox::activated, this,
                [this](int index) { m_posteId = m_poste->itemData(index).toString(); });
        pv->addWidget(m_poste);
    }
    v->addWidget(m_posteBloc);

    v->addSpacing(theme::space::s);
    m_tel2 = travChamp(v, corps, QStringLiteral("Autre numéro (facultatif)"), QStringLiteral("travailleurTel2"),
                       t.telephone2);
    m_tel2->setPlaceholderText(QStringLiteral("Appel, ou proche à prévenir"));
    m_tel2->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    v->addWidget(
        travAide(QStringLiteral("Pour joindre, pas pour reconnaître : l'agent IA ne se fie qu'au numéro WhatsApp."),
                 corps));

    v->addSpacing(theme::space::s);
    v->addWidget(sheetCaption(QStringLiteral("Compte utilisateur Zerya"), corps));
    m_compte = new DropDown(corps);
    m_compte->setObjectName(QStringLiteral("travailleurCompte"));
    travSousLeChamp(m_compte);
    // Together with the minimum length of 1, this stops a long account name from dictating the
    // width of the list and so of the sheet.
    m_compte->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_compte->setMinimumContentsLength(1);
    // As for the posts, only a choice by the user changes m_uid. The redraw is needed because the
    // account button and both notes depend on whether an account is linked.
    connect(m_compte, &QComboBox::activated, this, [this](int index) {
        m_uid = m_compte->itemData(index).toString();
        rafraichir();
    });
    v->addWidget(m_compte);
    m_ouvrirCompte = new QPushButton(QStringLiteral("Lui ouvrir un compte"), corps);
    m_ouvrirCompte->setObjectName(QStringLiteral("travailleurOuvrirCompte"));
    theme::ZeryaTheme::makeTextButton(m_ouvrirCompte);
    theme::ZeryaTheme::follow(m_ouvrirCompte, [b = m_ouvrirCompte] {
        b->setIcon(icons::icon(u"person_add", theme::ZeryaTheme::current().primary, 18));
    });
    // A slot cannot await, so the coroutine is started here and left to finish by itself; the
    // empty callback means nothing more is done at its end.
    connect(m_ouvrirCompte, &QPushButton::clicked, this, [this] { QCoro::connect(ouvrirUnCompte(), this, [] {}); });
    v->addWidget(m_ouvrirCompte, 0, Qt::AlignLeft);
    m_seuleAdmin = travAide(QStringLiteral("Seule l'administration peut ouvrir un compte. Demandez-le, il apparaîtra "
                                           "dans cette liste."),
                            corps, QStringLiteral("travailleurSeuleAdmin"));
    {
        QFont f = m_seuleAdmin->font();
        f.setItalic(true);
        m_seuleAdmin->setFont(f);
    }
    v->addWidget(m_seuleAdmin);
    m_noteCompte = travAide({}, corps, QStringLiteral("travailleurNoteCompte"));
    v->addWidget(m_noteCompte);

    v->addSpacing(theme::space::s);
    m_ville = travChamp(v, corps, QStringLiteral("Ville"), QStringLiteral("travailleurVille"), t.ville);

    v->addSpacing(theme::space::s);
    {
        auto* ligne = new QHBoxLayout;
        ligne->setSpacing(theme::space::m);
        auto* gauche = new QVBoxLayout;
        gauche->setSpacing(theme::space::xs);
        // A salary of 0 is shown as an empty field, the look of an optional value that was not
        // given.
        m_salaire = travChamp(gauche, corps, QStringLiteral("Salaire mensuel (facultatif)"),
                              QStringLiteral("travailleurSalaire"),
                              t.salaire == 0 ? QString() : models::texteDeSaisie(t.salaire));
        m_salaire->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        ligne->addLayout(gauche, 2);
        auto* droite = new QVBoxLayout;
        droite->setSpacing(theme::space::xs);
        droite->addWidget(sheetCaption(QStringLiteral("Devise"), corps));
        m_deviseBox = travDevises(corps, QStringLiteral("travailleurDevise"));
        travChoisirDonnee(m_deviseBox, m_devise);
        // Pay rows that hold no currency of their own display m_devise, so they are redrawn after
        // the member has changed. A row with its own currency keeps it.
        connect(m_deviseBox, &QComboBox::activated, this, [this](int index) {
            m_devise = m_deviseBox->itemData(index).toString();
            montrerRubriques();
        });
        droite->addWidget(m_deviseBox);
        ligne->addLayout(droite, 1);
        v->addLayout(ligne);
    }
    // Slips of months already paid or over keep the salary and items they were computed with.
    v->addWidget(travAide(QStringLiteral("Un changement de salaire ou de rubriques s'applique aux mois encore "
                                         "ouverts : un mois terminé, ou sur lequel une avance a déjà été versée, garde "
                                         "ses montants."),
                          corps, QStringLiteral("travailleurSalairePeriodes")));

    v->addSpacing(theme::space::m);
    v->addWidget(travTitreSection(QStringLiteral("SIGNATURE"), corps));
    {
        auto* ligne = new QHBoxLayout;
        ligne->setSpacing(theme::space::m);
        m_apercu = new QLabel(corps);
        m_apercu->setObjectName(QStringLiteral("travailleurSignatureApercu"));
        m_apercu->setAlignment(Qt::AlignCenter);
        m_apercu->setFixedSize(theme::space::xxl * 3, theme::space::xxl * 2);
        theme::ZeryaTheme::styleWith(m_apercu, [](const theme::ThemeData& th) {
            return QStringLiteral("QLabel#travailleurSignatureApercu{border:1px solid %1;border-radius:%2px;}")
                .arg(theme::css(th.divider))
                .arg(theme::radius::m);
        });
        ligne->addWidget(m_apercu);
        auto* boutons = new QHBoxLayout;
        boutons->setSpacing(theme::space::xs);
        m_deposer = new QPushButton(corps);
        m_deposer->setObjectName(QStringLiteral("travailleurDeposer"));
        theme::ZeryaTheme::makeOutlined(m_deposer);
        connect(m_deposer, &QPushButton::clicked, this, [this] { QCoro::connect(choisirLaSignature(), this, [] {}); });
        boutons->addWidget(m_deposer);
        m_dessiner = new QPushButton(QStringLiteral("Dessiner"), corps);
        m_dessiner->setObjectName(QStringLiteral("travailleurDessiner"));
        theme::ZeryaTheme::makeOutlined(m_dessiner);
        theme::ZeryaTheme::follow(m_dessiner, [b = m_dessiner] {
            b->setIcon(icons::icon(u"draw", theme::ZeryaTheme::current().primary, 18));
        });
        connect(m_dessiner, &QPushButton::clicked, this,
                [this] { QCoro::connect(dessinerLaSignature(), this, [] {}); });
        boutons->addWidget(m_dessiner);
        m_retirer = new QPushButton(QStringLiteral("Retirer"), corps);
        m_retirer->setObjectName(QStringLiteral("travailleurRetirer"));
        theme::ZeryaTheme::makeTextButton(m_retirer);
        // The preview is redrawn explicitly, since rafraichir() updates the buttons around the
        // signature but not the picture.
        connect(m_retirer, &QPushButton::clicked, this, [this] {
            m_controleur->retirerLaSignature();
            montrerSignature();
        });
        boutons->addWidget(m_retirer);
        boutons->addStretch(1);
        auto* droite = new QVBoxLayout;
        droite->setSpacing(theme::space::xs);
        droite->addLayout(boutons);
        droite->addWidget(travAide(QStringLiteral("Une image sur fond blanc ou transparent (PNG, JPG). Elle se posera "
                                                  "sous le texte des lettres qu'il signe."),
                                   corps));
        ligne->addLayout(droite, 1);
        v->addLayout(ligne);
    }
    m_contratBloc = new QWidget(corps);
    {
        auto* cv = new QVBoxLayout(m_contratBloc);
        cv->setContentsMargins(0, theme::space::s, 0, 0);
        cv->setSpacing(theme::space::xxs);
        m_contrat = new QCheckBox(QStringLiteral("Cette signature vaut pour les CONTRATS"), m_contratBloc);
        m_contrat->setObjectName(QStringLiteral("travailleurSignatureContrat"));
        // The box gets its starting state before the signal is connected, so opening the sheet
        // does not count as a change by the user.
        m_contrat->setChecked(m_signatureContrat);
        connect(m_contrat, &QCheckBox::toggled, this, [this](bool on) { m_signatureContrat = on; });
        cv->addWidget(m_contrat);
        cv->addWidget(travAide(QStringLiteral("Une lettre informe ; un contrat engage l'entreprise. Décoché, sa "
                                              "signature reste disponible pour les lettres et les notes de service."),
                               m_contratBloc));
    }
    v->addWidget(m_contratBloc);

    v->addSpacing(theme::space::s);
    v->addWidget(sheetCaption(QStringLiteral("Note"), corps));
    m_note = new QPlainTextEdit(t.note, corps);
    m_note->setObjectName(QStringLiteral("travailleurNote"));
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + theme::space::l);
    v->addWidget(m_note);

    v->addSpacing(theme::space::m);
    m_extraitsBox =
        travInterrupteur(v, corps, QStringLiteral("Reçoit l'extrait quotidien"),
                         QStringLiteral("Coupé, il garde l'accès aux procédures quand il pose une question — il ne "
                                        "reçoit simplement plus l'envoi du jour."),
                         QStringLiteral("travailleurExtraits"), m_extraits);
    connect(m_extraitsBox, &QCheckBox::toggled, this, [this](bool on) { m_extraits = on; });
    v->addSpacing(theme::space::s);
    m_presenceBox = travInterrupteur(
        v, corps, QStringLiteral("Suivi en présence"),
        QStringLiteral("Il pointe son arrivée et sa sortie. Sans cela, il n'apparaît nulle part dans le pointage et "
                       "rien ne lui est décompté."),
        QStringLiteral("travailleurSuiviPresence"), m_suiviPresence);
    // The redraw shows or hides the start date block, which only has meaning for a worker whose
    // presence is followed.
    connect(m_presenceBox, &QCheckBox::toggled, this, [this](bool on) {
        m_suiviPresence = on;
        rafraichir();
    });

    m_depuisBloc = new QWidget(corps);
    {
        auto* dv = new QVBoxLayout(m_depuisBloc);
        dv->setContentsMargins(0, theme::space::s, 0, 0);
        dv->setSpacing(theme::space::xs);
        auto* rangee = new QPushButton(m_depuisBloc);
        rangee->setObjectName(QStringLiteral("travailleurDepuis"));
        rangee->setFlat(true);
        rangee->setCursor(Qt::PointingHandCursor);
        auto* rl = new QHBoxLayout(rangee);
        rl->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
        rl->setSpacing(theme::space::m);
        rl->addWidget(icons::glyphLabel(u"event", QColor(), 22, rangee));
        auto* textes = new QVBoxLayout;
        textes->setSpacing(0);
        textes->addWidget(travTexte(QStringLiteral("Compté à partir du"), rangee));
        m_depuisTexte = travAide({}, rangee, QStringLiteral("travailleurDepuisTexte"));
        textes->addWidget(m_depuisTexte);
        rl->addLayout(textes, 1);
        rl->addWidget(icons::glyphLabel(u"edit_calendar", QColor(), 20, rangee));
        // The labels lie on top of the button and would take the clicks; letting the mouse through
        // makes the whole row clickable.
        for (QLabel* l : rangee->findChildren<QLabel*>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // QPushButton computes its size from its own text and icon, not from a layout placed
        // inside it. Without this minimum the row would be too low for its two lines of text.
        rangee->setMinimumHeight(rl->sizeHint().height());
        connect(rangee, &QPushButton::clicked, this, [this] { choisirLaDate(); });
        dv->addWidget(rangee);
        m_depuisEffacerBloc = new QWidget(m_depuisBloc);
        auto* ev = new QHBoxLayout(m_depuisEffacerBloc);
        ev->setContentsMargins(0, 0, 0, 0);
        ev->addWidget(
            travAide(QStringLiteral("Un embauché du 15 ne doit pas traîner quatorze absences le jour de son arrivée."),
                     m_depuisEffacerBloc),
            1);
        auto* effacer = new QPushButton(QStringLiteral("Effacer"), m_depuisEffacerBloc);
        effacer->setObjectName(QStringLiteral("travailleurDepuisEffacer"));
        theme::ZeryaTheme::makeTextButton(effacer);
        // An empty string is the "no date" state: the text above falls back to the company's date
        // and this block hides itself.
        connect(effacer, &QPushButton::clicked, this, [this] {
            m_presenceDepuis.clear();
            rafraichir();
        });
        ev->addWidget(effacer, 0, Qt::AlignVCenter);
        dv->addWidget(m_depuisEffacerBloc);
    }
    v->addWidget(m_depuisBloc);

    m_rubriquesBloc = new QWidget(corps);
    m_rubriquesBloc->setObjectName(QStringLiteral("travailleurRubriques"));
    {
        auto* rv = new QVBoxLayout(m_rubriquesBloc);
        rv->setContentsMargins(0, theme::space::m, 0, 0);
        rv->setSpacing(theme::space::xs);
        rv->addWidget(travTitreSection(QStringLiteral("RUBRIQUES DE PAIE"), m_rubriquesBloc));
        rv->addWidget(travAide(QStringLiteral("Calculées sur le salaire brut. Laissez vide ce qui ne le concerne pas."),
                               m_rubriquesBloc));
        // The rows have a layout of their own so that lesRubriques() can empty it completely
        // without removing the section's title and help.
        m_rubriquesLignes = new QVBoxLayout;
        m_rubriquesLignes->setSpacing(theme::space::xs);
        rv->addLayout(m_rubriquesLignes);
    }
    v->addWidget(m_rubriquesBloc);

    v->addSpacing(theme::space::m);
    m_actifBox = travInterrupteur(v, corps, QStringLiteral("En poste"),
                                  QStringLiteral("Désactivé, il redevient un contact ordinaire pour l'agent IA : plus "
                                                 "aucune procédure interne ne lui est communiquée."),
                                  QStringLiteral("travailleurActif"), m_actif);
    connect(m_actifBox, &QCheckBox::toggled, this, [this](bool on) { m_actif = on; });

    v->addSpacing(theme::space::l);
    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), corps);
    m_enregistrer->setObjectName(QStringLiteral("travailleurEnregistrer"));
    theme::ZeryaTheme::makeRaised(m_enregistrer);
    m_enregistrer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_enregistrer, &QPushButton::clicked, this, &TravailleurSheet::enregistrer);
    v->addWidget(m_enregistrer);
    // Deleting is offered only when an existing worker was passed in; a new one has nothing to
    // delete.
    if (m_travailleur) {
        m_supprimer = new QPushButton(QStringLiteral("Supprimer"), corps);
        m_supprimer->setObjectName(QStringLiteral("travailleurSupprimer"));
        theme::ZeryaTheme::makeTextButton(m_supprimer);
        m_supprimer->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
        connect(m_supprimer, &QPushButton::clicked, this, &TravailleurSheet::supprimer);
        v->addWidget(m_supprimer, 0, Qt::AlignHCenter);
    }

    // First display with whatever the controller holds at this point. Posts and accounts are
    // filled again when its charge signal arrives.
    remplirPostes();
    remplirComptes();
    rafraichir();
    // The signals are connected before charger() starts. A QCoro task begins running at the call,
    // so a result delivered early would otherwise be missed.
    suivreLeControleur();
    montrerSignature();
    QCoro::connect(m_controleur->charger(), this, [] {});
}

TravailleurSheet::~TravailleurSheet() = default;

// Reduces the typed number to the identifier form used for subscribers, so the help line shows the
// number as it will be matched and not as it was typed.
QString TravailleurSheet::telRetenu() const
{
    return data::AbonnementRepository::idDepuisTelephone(m_tel->text());
}

void TravailleurSheet::message(const QString& texte)
{
    SnackBar::showMessage(this, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

// Connects the controller's results to the display. changed only redraws, while charge also
// rebuilds the lists and pay rows, a heavier step that replaces the row widgets.
void TravailleurSheet::suivreLeControleur()
{
    connect(m_controleur, &hr::FicheTravailleur::changed, this, &TravailleurSheet::rafraichir);
    connect(m_controleur, &hr::FicheTravailleur::charge, this, [this] {
        remplirPostes();
        remplirComptes();
        lesRubriques();
    });
    connect(m_controleur, &hr::FicheTravailleur::signatureLue, this, [this](const std::optional<QByteArray>& octets) {
        // Missing bytes and bytes that Qt cannot decode both end as a null image, so one test
        // covers the two failures and shows the broken picture icon.
        const QImage image = octets ? QImage::fromData(*octets) : QImage();
        if (image.isNull()) {
            m_apercu->setPixmap(icons::pixmap(u"broken_image", theme::ZeryaTheme::current().hint, 28));
            return;
        }
        // The image is scaled to slightly less than the label so that it does not touch the
        // border, and keeps its proportions.
        const QSize place = m_apercu->size() - QSize(theme::space::s, theme::space::s);
        m_apercu->setPixmap(QPixmap::fromImage(image.scaled(place, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
    connect(m_controleur, &hr::FicheTravailleur::echec, this, &TravailleurSheet::message);
    // Deletion closes the sheet from here, on the controller's signal, so a deletion that does not
    // succeed leaves the form open. Outside a ZeryaSheet there is nothing to close.
    connect(m_controleur, &hr::FicheTravailleur::supprime, this, [this] {
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop();
    });
}

void TravailleurSheet::remplirPostes()
{
    // Clearing and refilling alters the displayed row but not m_posteId, which is then used to
    // find the row again. The method can therefore run as often as the data changes.
    m_poste->clear();
    m_poste->addItem(QStringLiteral("Aucun"), QString());
    for (const models::Poste& p : m_controleur->postes())
        m_poste->addItem(p.titre, p.id);
    // Nothing shown for no post, nor for a post that no longer exists.
    m_poste->setCurrentIndex(m_posteId.isEmpty() ? -1 : m_poste->findData(m_posteId));
}

void TravailleurSheet::remplirComptes()
{
    m_compte->clear();
    m_compte->addItem(QStringLiteral("Aucun compte lié"), QString());
    for (const data::RhRepository::CompteRh& c : m_controleur->comptes())
        m_compte->addItem(libelleCompte(c), c.uid);
    // An account that is not in the list, for instance before loading ends, is displayed as the
    // first row. m_uid itself is left untouched, so the link is found again at the next refill.
    const int index = m_uid.isEmpty() ? 0 : m_compte->findData(m_uid);
    m_compte->setCurrentIndex(index < 0 ? 0 : index);
}

// Redraws from the current state and changes none of it, so it can be called after any event and
// in any number. It leaves alone the contents of the lists, the signature picture and the pay
// rows, which have their own methods.
void TravailleurSheet::rafraichir()
{
    const QString retenu = telRetenu();
    // Under eight characters the number counts as still being typed and the general explanation
    // stays. At eight or more the retained form is shown behind a "+", so the user can check it.
    m_telAide->setText(retenu.size() < 8
                           ? QStringLiteral("C'est par ce numéro que l'agent IA le reconnaîtra comme un collègue.")
                           : QStringLiteral("Retenu : +") + retenu);

    // The bar and the post list take turns: the list appears only once loading is over, so an
    // empty list is not mistaken for a company without posts.
    m_chargeLigne->setVisible(chargement());
    m_posteBloc->setVisible(!chargement());

    // Only an administrator links or unlinks an account.
    const bool admin = m_user && m_user->isAdmin();
    // The list stays visible but locked for others, so they can still see which account is linked.
    // No user at all counts as not being an administrator.
    m_compte->setEnabled(admin);
    m_ouvrirCompte->setVisible(m_uid.isEmpty() && admin);
    m_seuleAdmin->setVisible(m_uid.isEmpty() && !admin);
    m_noteCompte->setText(
        m_uid.isEmpty()
            ? QStringLiteral("Sans compte lié, l'agent IA ne lui donnera aucun chiffre de l'entreprise par WhatsApp.")
            : QStringLiteral(
                  "L'agent appliquera les droits de ce compte : les mêmes que dans l'application, pas une seconde liste."));

    // A signature that exists turns the first button into a replacement and brings in the removal
    // button and the contract choice, which make no sense without one.
    const bool signee = !signature().isEmpty();
    const bool televersement = m_controleur->televersement();
    m_deposer->setText(signee ? QStringLiteral("Remplacer") : QStringLiteral("Déposer"));
    m_deposer->setIcon(televersement
                           ? QIcon(ProgressRing::frame(16, 2, theme::ZeryaTheme::current().primary, 0))
                           : icons::icon(u"upload", theme::ZeryaTheme::current().primary, 18));
    // The three buttons are blocked together during an upload, because replacing, redrawing or
    // removing at that moment would compete for the same signature. The two coroutines behind the
    // first buttons test the same state again.
    m_deposer->setEnabled(!televersement);
    m_dessiner->setEnabled(!televersement);
    m_retirer->setEnabled(!televersement);
    m_retirer->setVisible(signee);
    m_contratBloc->setVisible(signee);

    // Only the display is hidden: m_presenceDepuis keeps its value, so turning the switch off and
    // on again brings back the chosen date.
    m_depuisBloc->setVisible(m_suiviPresence);
    m_depuisTexte->setText(m_presenceDepuis.isEmpty() ? QStringLiteral("La date de l'entreprise s'applique")
                                                      : m_presenceDepuis);
    m_depuisEffacerBloc->setVisible(!m_presenceDepuis.isEmpty());

    // Only active items count here. The section disappears, title included, when the company has
    // none.
    m_rubriquesBloc->setVisible(!m_controleur->rubriquesActives().isEmpty());
}

// With a signature, this only starts the reading; the picture is set later by the signatureLue
// handler. Without one the drawing icon is set at once.
void TravailleurSheet::montrerSignature()
{
    if (signature().isEmpty()) {
        m_apercu->setPixmap(icons::pixmap(u"draw", theme::ZeryaTheme::current().hint, 28));
        return;
    }
    QCoro::connect(m_controleur->lireLaSignature(), this, [] {});
}

void TravailleurSheet::choisirLaDate()
{
    // The calendar opens on today even when a date is already held. From any day of year Y the
    // choice runs from 1 January of Y-2 to 1 January of Y+1.
    const QDate aujourdhui = QDate::currentDate();
    const std::optional<QDate> jour = m_services.choisirDate(this, aujourdhui, QDate(aujourdhui.year() - 2, 1, 1),
                                                             QDate(aujourdhui.year() + 1, 1, 1));
    if (!jour)
        return;
    // Kept as year-month-day text, the same form as the record's field, so fiche() can copy it
    // without conversion.
    m_presenceDepuis = jour->toString(QStringLiteral("yyyy-MM-dd"));
    rafraichir();
}

// ---- Pay items ----

std::optional<models::AffectationRubrique> TravailleurSheet::valeurDe(const QString& rubriqueId) const
{
    // No value means the item does not apply to this worker, or that nothing has been typed for it
    // yet; callers then fall back on the item's default mode.
    for (const auto& [id, valeur] : m_rubriques)
        if (id == rubriqueId)
            return valeur;
    return std::nullopt;
}

// Replaces the value in place, so an item keeps its position and does not get a second entry. An
// item not yet in the list is added at the end.
void TravailleurSheet::poser(const QString& rubriqueId, const models::AffectationRubrique& valeur)
{
    for (auto& paire : m_rubriques)
        if (paire.first == rubriqueId) {
            paire.second = valeur;
            return;
        }
    m_rubriques.append({rubriqueId, valeur});
}

// Removing the pair, rather than storing a zero, is how an item stops applying. An id that is not
// in the list changes nothing.
void TravailleurSheet::retirer(const QString& rubriqueId)
{
    m_rubriques.removeIf([&](const auto& paire) { return paire.first == rubriqueId; });
}

// Rebuilds the rows from the active items; the values survive because they live in m_rubriques and
// not in the widgets. An assignment whose item is no longer active gets no row but stays in that
// list, so it is still part of the record.
void TravailleurSheet::lesRubriques()
{
    // Dropped before the widgets are deleted, so no row state is left pointing at destroyed
    // fields.
    m_lignes.clear();
    while (QLayoutItem* item = m_rubriquesLignes->takeAt(0)) {
        // takeAt hands over the layout item only. Deleting that item does not delete its widget,
        // so both need their own delete.
        delete item->widget();
        delete item;
    }
    for (const models::RubriquePaie& r : m_controleur->rubriquesActives())
        m_rubriquesLignes->addWidget(uneRubrique(r, m_rubriquesBloc));
}

// Creates the widgets of one item, links them to its entry in m_rubriques and registers the row in
// m_lignes. The returned box is placed in the layout by the caller.
QWidget* TravailleurSheet::uneRubrique(const models::RubriquePaie& rubrique, QWidget* parent)
{
    auto ligne = std::make_shared<LigneRubrique>();
    ligne->rubrique = rubrique;
    auto* boite = new QWidget(parent);
    boite->setObjectName(QStringLiteral("rubrique_") + rubrique.id);
    auto* h = new QHBoxLayout(boite);
    h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    h->setSpacing(theme::space::s);

    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    textes->addWidget(travTexte(rubrique.nom, boite));
    auto* sens = new QLabel(rubrique.estGain() ? QStringLiteral("augmente le net") : QStringLiteral("diminue le net"),
                            boite);
    sens->setObjectName(QStringLiteral("rubriqueSens_") + rubrique.id);
    theme::ZeryaTheme::setTextRole(sens, theme::TextRole::hint);
    sens->setStyleSheet(QStringLiteral("color: %1;").arg(
        theme::css(rubrique.estGain() ? theme::successGreen() : theme::warningOrange())));
    textes->addWidget(sens);
    h->addLayout(textes, 1);

    const std::optional<models::AffectationRubrique> actuelle = valeurDe(rubrique.id);
    // The text is given at construction, before textChanged is connected, so filling the field
    // does not rewrite the stored value.
    ligne->valeur = new QLineEdit(actuelle ? texteNombre(actuelle->valeur) : QString(), boite);
    ligne->valeur->setObjectName(QStringLiteral("rubriqueValeur_") + rubrique.id);
    ligne->valeur->setAlignment(Qt::AlignRight);
    ligne->valeur->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Room for seven digits, the decimal mark and two decimals, plus a margin, the same in each
    // row so that the fields line up.
    ligne->valeur->setFixedWidth(ligne->valeur->fontMetrics().horizontalAdvance(QStringLiteral("0000000,00")) +
                                 theme::space::l);
    h->addWidget(ligne->valeur);

    ligne->devise = travDevises(boite, QStringLiteral("rubriqueDevise_") + rubrique.id);
    // Hidden for a percentage, its place kept so the rows' fields stay in line.
    QSizePolicy place = ligne->devise->sizePolicy();
    place.setRetainSizeWhenHidden(true);
    ligne->devise->setSizePolicy(place);
    h->addWidget(ligne->devise);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* groupe = new QButtonGroup(boite);
    // An exclusive group keeps exactly one of the two modes lit; clicking the lit one does not
    // turn it off.
    groupe->setExclusive(true);
    ligne->pct = new QPushButton(QStringLiteral("%"), boite);
    ligne->pct->setObjectName(QStringLiteral("rubriquePct_") + rubrique.id);
    ligne->abs = new QPushButton(QStringLiteral("mnt"), boite);
    ligne->abs->setObjectName(QStringLiteral("rubriqueAbs_") + rubrique.id);
    for (QPushButton* b : {ligne->pct, ligne->abs}) {
        b->setCheckable(true);
        theme::ZeryaTheme::makeOutlined(b);
        groupe->addButton(b);
        segments->addWidget(b);
    }
    // Both halves take the width of the wider label, here measured from the real font and style
    // rather than guessed.
    const int large = std::max(ligne->pct->sizeHint().width(), ligne->abs->sizeHint().width());
    ligne->pct->setFixedWidth(large);
    ligne->abs->setFixedWidth(large);
    h->addLayout(segments);

    const QString id = rubrique.id;
    // The handlers hold the row weakly, leaving m_lignes as its owner. Once lesRubriques() has
    // cleared the list, lock() returns null and a late signal does nothing.
    const std::weak_ptr<LigneRubrique> faible = ligne;
    connect(ligne->valeur, &QLineEdit::textChanged, this, [this, id, faible](const QString& texte) {
        const std::shared_ptr<LigneRubrique> l = faible.lock();
        if (!l)
            return;
        const double nombre = nombreSaisi(texte);
        const std::optional<models::AffectationRubrique> avant = valeurDe(id);
        // Zero, an emptied field and unreadable text all remove the assignment, and with it the
        // chosen mode and currency. The next number typed starts again from the item's default
        // mode.
        if (nombre == 0) {
            retirer(id);
        } else {
            models::AffectationRubrique nouvelle;
            // The mode in use survives a change of number. For an item in "abs" by default, typing
            // 12,5 in an empty row stores mode "abs", value 12.5 and the sheet's currency;
            // changing it to 13 keeps the mode and that currency.
            nouvelle.mode = avant ? avant->mode : l->rubrique.modeDefaut;
            nouvelle.valeur = nombre;
            // Only an amount carries a currency; a percentage leaves it empty. The currency is
            // fixed when the amount is first stored, so a later change of the sheet's currency
            // does not touch it.
            if (nouvelle.mode == kTravAbs)
                nouvelle.devise = avant && !avant->devise.isEmpty() ? avant->devise : m_devise;
            poser(id, nouvelle);
        }
        // Updates the mode buttons and the currency but not the text field, so the cursor stays
        // where the user is typing.
        montrerRubrique(*l);
    });
    const auto choisirMode = [this, id, faible](const QString& mode) {
        const std::shared_ptr<LigneRubrique> l = faible.lock();
        if (!l)
            return;
        // A mode is chosen for a value already typed; without one the row keeps its default.
        const std::optional<models::AffectationRubrique> avant = valeurDe(id);
        if (avant && avant->valeur != 0) {
            models::AffectationRubrique nouvelle;
            nouvelle.mode = mode;
            nouvelle.valeur = avant->valeur;
            // Going to an amount takes the sheet's current currency; going to a percentage empties
            // it. The number is kept: 5 as a percentage becomes an amount of 5, with no
            // conversion.
            nouvelle.devise = mode == kTravAbs ? m_devise : QString();
            poser(id, nouvelle);
        }
        // Runs even when nothing was stored. The click has already lit the button, and this puts
        // the row back to its default mode if no value was typed.
        montrerRubrique(*l);
    };
    connect(ligne->pct, &QPushButton::clicked, this, [choisirMode] { choisirMode(kTravPct); });
    connect(ligne->abs, &QPushButton::clicked, this, [choisirMode] { choisirMode(kTravAbs); });
    connect(ligne->devise, &QComboBox::activated, this, [this, id, faible](int index) {
        const std::shared_ptr<LigneRubrique> l = faible.lock();
        if (!l)
            return;
        // A currency is stored only on an existing assignment. With no value typed, the redraw
        // below returns the list to the sheet's currency.
        if (const std::optional<models::AffectationRubrique> avant = valeurDe(id))
            poser(id, avant->copyWith(l->devise->itemData(index).toString()));
        montrerRubrique(*l);
    });

    // The list takes shared ownership here; when the method returns, its copy is what keeps the
    // row alive for the weak pointers above.
    m_lignes << ligne;
    montrerRubrique(*ligne);
    return boite;
}

// Shows one row from its stored assignment, or from the item's default when there is none. It
// writes nothing back: setChecked does not emit clicked, the signal that choisirMode listens to.
void TravailleurSheet::montrerRubrique(const LigneRubrique& ligne)
{
    const std::optional<models::AffectationRubrique> actuelle = valeurDe(ligne.rubrique.id);
    const QString mode = actuelle ? actuelle->mode : ligne.rubrique.modeDefaut;
    // Any mode other than "abs" is displayed as a percentage, so one of the two buttons is always
    // lit.
    const bool montant = mode == kTravAbs;
    ligne.pct->setChecked(!montant);
    ligne.abs->setChecked(montant);
    ligne.devise->setVisible(montant);
    travChoisirDonnee(ligne.devise, actuelle && !actuelle->devise.isEmpty() ? actuelle->devise : m_devise);
}

void TravailleurSheet::montrerRubriques()
{
    // as_const keeps the loop from detaching, and so copying, the shared Qt list.
    for (const std::shared_ptr<LigneRubrique>& l : std::as_const(m_lignes))
        montrerRubrique(*l);
}

// ---- Saving and deleting ----

models::Travailleur TravailleurSheet::fiche() const
{
    // Starts from the record that was opened, so fields this form does not show are carried over
    // unchanged. A new worker starts from the defaults.
    models::Travailleur t = m_travailleur.value_or(models::Travailleur{});
    t.nom = m_nom->text().trimmed();
    t.telephone = m_tel->text().trimmed();
    t.email = m_email->text().trimmed();
    t.ville = m_ville->text().trimmed();
    t.note = m_note->toPlainText().trimmed();
    t.telephone2 = m_tel2->text().trimmed();
    t.posteId = m_posteId;
    // The title is looked up again from the loaded posts, so a name left over from the previous
    // post cannot stay beside the new id. With no post chosen it ends up empty.
    t.posteNom.clear();
    for (const models::Poste& p : m_controleur->postes())
        if (!m_posteId.isEmpty() && p.id == m_posteId)
            t.posteNom = p.titre;
    t.actif = m_actif;
    t.recevoirExtraits = m_extraits;
    t.signatureContrat = m_signatureContrat;
    t.suiviPresence = m_suiviPresence;
    t.presenceDepuis = m_presenceDepuis;
    t.salaire = models::montantOuZero(m_salaire->text());
    t.devise = m_devise;
    t.signatureUrl = signature();
    t.uid = m_uid;
    // The whole list is copied, including assignments that have no row on screen.
    t.rubriques = m_rubriques;
    return t;
}

void TravailleurSheet::enregistrer()
{
    // The answer is a text: empty when accepted, otherwise the reason to show. The raw salary text
    // goes along because the number in the record no longer tells what was typed.
    const QString refus = m_controleur->enregistrer(fiche(), m_salaire->text());
    if (!refus.isEmpty()) {
        message(refus);
        // The sheet stays open after a refusal, with all the input in place to be corrected.
        return;
    }
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop();
}

void TravailleurSheet::supprimer()
{
    // Closing is not done here; it waits for the controller's supprime signal.
    QCoro::connect(m_controleur->supprimer(), this, [] {});
}

// ---- The signature ----

QCoro::Task<void> TravailleurSheet::dessinerLaSignature()
{
    // The button is disabled during an upload, but the test is repeated here so that the method
    // holds by itself.
    if (televersement())
        co_return;
    // The guard becomes null if the sheet is destroyed while the drawing zone is open. No member
    // may be read after the wait until it has been checked.
    const QPointer<TravailleurSheet> garde(this);
    const std::optional<QByteArray> png = co_await m_services.dessiner(this);
    endIfGone(garde);
    // No image means the drawing was abandoned, and the present signature stays as it is.
    if (!png)
        co_return;
    // A drawing is already PNG, so it goes straight to the upload under a fixed name, while a
    // chosen file goes through deposer().
    QCoro::connect(m_controleur->televerser(*png, QStringLiteral("signature.png")), this, [] {});
}

QCoro::Task<void> TravailleurSheet::choisirLaSignature()
{
    if (televersement())
        co_return;
    const QPointer<TravailleurSheet> garde(this);
    // The system's dialog is modal: the sheet may be gone once it returns.
    QCoro::Task<std::optional<FichierChoisi>> choix = m_services.choisirFichier(this);
    endIfGone(garde);
    const Attempt<std::optional<FichierChoisi>> fichier = co_await attempt(this, std::move(choix));
    // Two levels are unpacked: first whether the choice failed, which is reported to the user,
    // then whether a file was chosen at all, since a cancel is silent.
    if (!fichier) {
        message(QStringLiteral("Impossible d'ouvrir vos fichiers : ") + models::messageEchec(fichier.error()));
        co_return;
    }
    if (!*fichier)
        co_return;
    const FichierChoisi& f = **fichier;
    // The name, the bytes and the path are all passed on; with the default picker the bytes are
    // empty and the path says where to read the image.
    QCoro::connect(m_controleur->deposer(f.nom, f.octets, f.chemin), this, [] {});
}

// ---- An account for the worker ----

QCoro::Task<void> TravailleurSheet::ouvrirUnCompte()
{
    const QPointer<TravailleurSheet> garde(this);
    // The email and name typed so far are passed to the account form, even if the worker has not
    // been saved.
    const std::optional<CompteAgentCree> cree =
        co_await m_services.ouvrirCompte(this, m_email->text().trimmed(), m_nom->text().trimmed());
    endIfGone(garde);
    if (!cree)
        co_return;
    // The new account joins the controller's list before remplirComptes() runs, otherwise its uid
    // would not be found and the list would show no account. An account without a name is listed
    // under its email.
    m_controleur->ajouterCompte({cree->nom.isEmpty() ? cree->email : cree->nom, QString(), cree->uid});
    m_uid = cree->uid;
    // The account's email fills the field only when it is empty, so an address typed for the
    // worker is not replaced.
    if (m_email->text().trimmed().isEmpty())
        m_email->setText(cree->email);
    remplirComptes();
    // With m_uid set, this hides the button that opened the account and changes the note under it.
    rafraichir();
}

// ---- Opening ----

QCoro::Task<void> TravailleurSheet::show(QWidget* context, data::RhRepository repo,
                                         std::optional<models::AppUser> user,
                                         std::optional<models::Travailleur> travailleur, Services services)
{
    SheetOptions options;
    options.closeButton = false; // the header has its own
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // The builder holds its own copies of the arguments, so it can create the sheet whenever it is
    // called without referring back to the caller's objects.
    SheetBuilder builder = [repo, user, travailleur, services](ZeryaSheet&) -> QWidget* {
        return new TravailleurSheet(repo, user, travailleur, services);
    };
    // Awaits the task that shows the sheet, so the caller's own co_await covers it too.
    co_await showZeryaSheet(context, std::move(builder), options);
}

} // namespace zerya::ui
