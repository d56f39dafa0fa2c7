/*
 * Defines the roles and rights an account can have, and the rules the account forms apply to them.
 * The list in droitsCompte is the base: a right's position there is its slot in Droits, and its
 * two defaults settle a new account and a document lacking the key. A stored document becomes a
 * UserRow, the row becomes an editable EtatCompte, and the form changes that state through
 * poserDroit and choisirRoleCreation. The state is then compared with the row to tell what
 * changed, or turned into a provisional AppUser to work out the tabs.
 */
#include "users/models/droits_compte.h"

#include "common/models/app_tabs.h"

#include <QHash>

namespace zerya::models {

namespace {

using Defaut = DroitCompte::Defaut;

// Strict on purpose of type: a stored 1 or the text "true" reads as false, so only a real boolean
// grants a right.
bool dcEstVrai(const QVariant& v) { return v.typeId() == QMetaType::Bool && v.toBool(); }

// The fallback serves a missing key or a value that is not text. A stored empty string is text and
// is returned as it is.
QString dcTexte(const QVariantMap& data, const QString& key, const QString& fallback = {})
{
    const QVariant v = data.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

const QString kDcRegisterSale = QStringLiteral("canRegisterSale");
const QString kDcCashier = QStringLiteral("isCashier");
const QString kDcBilling = QStringLiteral("billing");

// The three rights whose default depends on the role; choisirRoleCreation recomputes exactly
// these.
bool dcContact(const QString& cle)
{
    return cle == u"canEditContact" || cle == u"canCreateContact" || cle == u"canSetStage";
}

} // namespace

// The last two booleans say which forms offer the role; "presence" is the only one absent from one
// of them. The super admin is not listed, so neither form can offer it.
const QList<RoleCompte>& rolesCompte()
{
    static const QList<RoleCompte> roles{
        {QStringLiteral("agent"), QStringLiteral("Agent"), QStringLiteral("Agent"), true, true},
        {QStringLiteral("commercial"), QStringLiteral("Commercial (porte-à-porte)"), QStringLiteral("Commercial"), true, true},
        {QStringLiteral("technicien"), QStringLiteral("Technicien (discussions seules)"), QStringLiteral("Technicien"), true, true},
        {QStringLiteral("presence"), QStringLiteral("Poste de pointage (appareil)"), QStringLiteral("Pointage"), true, false},
        {QStringLiteral("tenant_admin"), QStringLiteral("Administrateur"), QStringLiteral("Admin"), true, true},
    };
    return roles;
}

QStringList rolesDuFormulaire(bool edition)
{
    QStringList out;
    for (const RoleCompte& r : rolesCompte())
        if (edition ? r.enEdition : r.enCreation)
            out << r.valeur;
    return out;
}

// An unknown role is shown as its raw value, whereas puceRole falls back to "Agent".
QString libelleRole(const QString& role)
{
    for (const RoleCompte& r : rolesCompte())
        if (r.valeur == role)
            return r.libelle;
    return role;
}

// The super admin is tested first because rolesCompte does not hold it; the loop would miss it and
// answer "Agent".
QString puceRole(const QString& role)
{
    if (role == roles::superAdmin)
        return QStringLiteral("Super admin");
    for (const RoleCompte& r : rolesCompte())
        if (r.valeur == role)
            return r.puce;
    return QStringLiteral("Agent");
}

QString indiceRole(const QString& role)
{
    if (role == roles::technicien)
        return QStringLiteral("Il ne verra que les discussions et ses réglages : ni modèles, ni contacts, ni tableau de bord.");
    if (role == roles::commercial)
        return QStringLiteral("Il ne voit QUE ses propres contacts, plus un onglet Objectifs. Les conversations de ses collègues lui sont invisibles.");
    return {};
}

const QList<Civilite>& civilites()
{
    static const QList<Civilite> list{
        {QString(), QStringLiteral("—")},
        {QStringLiteral("m"), QStringLiteral("M.")},
        {QStringLiteral("mme"), QStringLiteral("Mme")},
    };
    return list;
}

// The trailing space is part of the prefix, as callers put the name right after it. No civility
// gives no space either.
QString prefixeCivilite(const QString& civility)
{
    if (civility == u"m")
        return QStringLiteral("M. ");
    if (civility == u"mme")
        return QStringLiteral("Mme ");
    return {};
}

// A blank name is replaced by a sample word: "mme" with no name gives « Mme Nom ».
QString apercuMessagesAuto(const QString& civility, const QString& name)
{
    const QString trimmed = name.trimmed();
    return QStringLiteral("Messages automatiques : « ") + prefixeCivilite(civility)
        + (trimmed.isEmpty() ? QStringLiteral("Nom") : trimmed) + QStringLiteral(" »");
}

// The order of this list sets the slots of Droits, and several loops run to kNombreDroits with
// at(), so the list must hold exactly that many entries, with no key twice. In each entry the
// first default is for the creation form and the second for a document without the key. They can
// differ: notifyOperations starts off on a new account, but reads as on for a tenant admin whose
// document says nothing.
const QList<DroitCompte>& droitsCompte()
{
    static const QList<DroitCompte> list{
        {QStringLiteral("canManageStock"), QStringLiteral("Gestion de stock"), QStringLiteral("Affecte le stock de SA succursale aux agents et suit leurs relevés. Les entrées, sorties et inventaires restent à l'administrateur."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canManageStockAll"), QStringLiteral("Gestion de stock CENTRALE"), QStringLiteral("Entrées, sorties, inventaires, affectations et transferts — dans TOUTES les succursales, y compris celles où il n'est pas affecté. Pour le magasinier du dépôt principal."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canRegisterSale"), QStringLiteral("Peut encaisser"), QStringLiteral("Frais de démonstration et ventes, depuis la conversation. Autorise aussi à ajuster le prix devant le client."), GroupeDroit::terrain, Defaut::onForTechnicien, Defaut::off},
        {QStringLiteral("canSeeCashTotals"), QStringLiteral("Voir les totaux de la caisse"), QStringLiteral("Décoché : ni solde, ni totaux, ni historique entre deux dates. Elle peut toujours enregistrer une dépense et suivre les siennes."), GroupeDroit::terrain, Defaut::on, Defaut::onUnlessFalse},
        {QStringLiteral("isCashier"), QStringLiteral("Caissier"), QStringLiteral("Ses ventes sont envoyées à Dosra automatiquement, dès l'enregistrement."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canViewOperations"), QStringLiteral("Peut consulter les encaissements"), QStringLiteral("Journal de toute l'entreprise, filtres et exports."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canManageDebts"), QStringLiteral("Suivre les dettes clients"), QStringLiteral("Encaisser un règlement, relancer, reprendre une dette ancienne."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canHr"), QStringLiteral("Chargé des ressources humaines"), QStringLiteral("Personnel, postes, manuel des procédures et lettres. N'ouvre ni la caisse, ni les tarifs, ni les campagnes."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canHandoffs"), QStringLiteral("Voir les clients à rappeler"), QStringLiteral("Commandes et reprises signalées par l'agent IA. Peut aussi les marquer résolues."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canComments"), QStringLiteral("Traiter les commentaires"), QStringLiteral("Lire et répondre aux commentaires des publications et des publicités — en public comme en privé."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canCommercialPay"), QStringLiteral("Voir la paie des commerciaux"), QStringLiteral("Transport, fixe et commission de TOUTE l'équipe commerciale, et l'état à payer. L'administration et le chargé RH l'ont d'office."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canAiStudio"), QStringLiteral("Utiliser les studios IA"), QStringLiteral("Composer des visuels et tourner des vidéos publicitaires."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canSalesTrend"), QStringLiteral("Consulter la tendance des ventes"), QStringLiteral("Le chiffre mois par mois et la part de chaque catégorie. N'ouvre ni la caisse, ni les coûts d'achat."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canAiSilence"), QStringLiteral("Gérer les silences de l'agent IA"), QStringLiteral("Voir les conversations où l'IA a été mise en sourdine, et lui rendre la parole."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canParcUsage"), QStringLiteral("Voir l'utilisation du parc Dosra"), QStringLiteral("Qui se sert du logiciel, qui décroche, qui a abandonné. Peut noter les appels passés."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canProductFollowup"), QStringLiteral("Suivre l'adoption d'un produit"), QStringLiteral("Après la vente : qui a démarré, qui n'a pas encore ouvert la boîte. Peut appeler, noter la réponse et compléter une fiche."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("canDigestNumbers"), QStringLiteral("Gérer les numéros du résumé du soir"), QStringLiteral("Ajouter, pour un client, les autres téléphones qui recevront le même résumé. Dix au maximum par client."), GroupeDroit::terrain, Defaut::off, Defaut::off},
        {QStringLiteral("notifyOperations"), QStringLiteral("Alerté à chaque encaissement"), QStringLiteral("Reçoit une notification dès qu'un technicien encaisse, avec le détail de la transaction."), GroupeDroit::terrain, Defaut::off, Defaut::onForTenantAdmin},
        {QStringLiteral("canEditContact"), QStringLiteral("Modifier les fiches contact"), QStringLiteral("Ouvrir et corriger la fiche d'un client"), GroupeDroit::autorisations, Defaut::contactRule, Defaut::contactRule},
        {QStringLiteral("canCreateContact"), QStringLiteral("Créer des contacts"), QStringLiteral("Enregistrer de nouveaux contacts (manuel ou import)"), GroupeDroit::autorisations, Defaut::contactRule, Defaut::contactRule},
        {QStringLiteral("canSetStage"), QStringLiteral("Changer l'étape de vente"), QStringLiteral("Classer les contacts dans le pipeline"), GroupeDroit::autorisations, Defaut::contactRule, Defaut::contactRule},
        {QStringLiteral("canSubscription"), QStringLiteral("Activer / prolonger un abonnement"), QStringLiteral("Enregistrer un réabonnement Dosra depuis une fiche"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("canFidelisation"), QStringLiteral("Fidélisation des abonnés"), QStringLiteral("Voir la section et lancer les relances d'abonnement"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("canRecovery"), QStringLiteral("Demandes de récupération"), QStringLiteral("Traiter les demandes de mot de passe perdu déposées sur le site"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("canProforma"), QStringLiteral("Factures proforma"), QStringLiteral("Générer une proforma depuis une conversation, l'envoyer et consulter l'historique"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("canPurchaseOrders"), QStringLiteral("Fournisseurs & bons de commande"), QStringLiteral("Tenir les fournisseurs, créer et envoyer les bons de commande"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("canProductCampaign"), QStringLiteral("Campagnes par produit acheté"), QStringLiteral("Cibler les clients qui ont acheté un produit il y a N jours (e-mail ou WhatsApp)"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("canContracts"), QStringLiteral("Contrats"), QStringLiteral("Générer un contrat depuis une conversation et envoyer le lien de signature — le technicien en livraison, typiquement"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("canAssign"), QStringLiteral("Assigner les discussions"), QStringLiteral("Attribuer une conversation à un agent de l'équipe"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("canChangeStatus"), QStringLiteral("Changer le statut d'une discussion"), QStringLiteral("Ouvrir, mettre en attente ou clore une conversation"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("canReminders"), QStringLiteral("Rappels et séquences de relance"), QStringLiteral("Programmer des rappels et lancer des relances automatiques"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("canEmailClient"), QStringLiteral("Écrire un e-mail au client"), QStringLiteral("Envoyer un e-mail depuis la conversation"), GroupeDroit::autorisations, Defaut::off, Defaut::off},
        {QStringLiteral("billing"), QStringLiteral("Facturation Zerya"), QStringLiteral(""), GroupeDroit::autorisations, Defaut::off, Defaut::off},
    };
    return list;
}

// The pointer leads into the static list, which never changes, so it stays valid and must not be
// deleted. Null for an unknown key.
const DroitCompte* droitParCle(const QString& cle)
{
    for (const DroitCompte& d : droitsCompte())
        if (d.cle == cle)
            return &d;
    return nullptr;
}

// The table is built once, on the first call, from droitsCompte; the number returned is a slot of
// Droits, or -1 for an unknown key.
int indexDroit(const QString& cle)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < droitsCompte().size(); ++i)
            h.insert(droitsCompte().at(i).cle, i);
        return h;
    }();
    return index.value(cle, -1);
}

// An unknown key is dropped without a word, so a misspelt one changes nothing.
void Droits::insert(const QString& cle, bool on)
{
    if (const int i = indexDroit(cle); i >= 0)
        m_on[size_t(i)] = on;
}

// An unknown key gets a spare slot, set back to false at each such access: a write through it is
// lost and the next read is false again. Nothing is added, unlike a QMap's operator.
bool& Droits::operator[](const QString& cle)
{
    const int i = indexDroit(cle);
    if (i < 0) {
        m_ignored = false;
        return m_ignored;
    }
    return m_on[size_t(i)];
}

QMap<QString, bool> Droits::toMap() const
{
    QMap<QString, bool> map;
    for (int i = 0; i < kNombreDroits; ++i)
        map.insert(droitsCompte().at(i).cle, m_on[size_t(i)]);
    return map;
}

QStringList clesDroits()
{
    QStringList keys;
    for (const DroitCompte& d : droitsCompte())
        keys << d.cle;
    return keys;
}

// Visibility only; the value held is left alone. Two rights need the operator's workspace, billing
// needs that and an edit form, and the rest merely need to exist in the list.
bool droitVisible(const QString& cle, bool espaceOperateur, bool edition)
{
    if (cle == u"canParcUsage" || cle == u"canDigestNumbers")
        return espaceOperateur;
    if (cle == kDcBilling)
        return espaceOperateur && edition;
    return droitParCle(cle) != nullptr;
}

// A cashier must be able to register sales, so isCashier is locked while canRegisterSale is off.
bool droitModifiable(const Droits& droits, const QString& cle)
{
    return cle != kDcCashier || droits.value(kDcRegisterSale, false);
}

// Keeps the rule that isCashier goes with canRegisterSale, provided changes pass through here.
// With both on, switching canRegisterSale off clears both; switching isCashier on afterwards is
// ignored until canRegisterSale is back.
void poserDroit(Droits& droits, const QString& cle, bool valeur)
{
    if (!droitModifiable(droits, cle))
        return;
    droits[cle] = valeur;
    if (cle == kDcRegisterSale && !valeur)
        droits[kDcCashier] = false;
}

// Tolerates missing or wrongly typed fields by giving each a default. The role must be read before
// the rights, since two of the defaults below depend on it.
UserRow UserRow::fromDoc(const QString& uid, const QVariantMap& data)
{
    UserRow row;
    row.uid = uid;
    row.displayName = dcTexte(data, QStringLiteral("displayName"), QStringLiteral("—"));
    row.email = dcTexte(data, QStringLiteral("email"));
    row.role = dcTexte(data, QStringLiteral("role"), QStringLiteral("agent"));
    row.civility = dcTexte(data, QStringLiteral("civility"));
    row.mineFirst = dcEstVrai(data.value(QStringLiteral("inboxMineFirst")));
    row.idSuc = dcTexte(data, QStringLiteral("idSuc"));
    row.cityId = dcTexte(data, QStringLiteral("cityId"));
    const QVariant tabs = data.value(QStringLiteral("tabs"));
    // Any other type leaves the tabs empty, which resumeOnglets words as the role's default.
    // Entries that are not text or are blank are skipped; order and duplicates are kept.
    if (tabs.typeId() == QMetaType::QVariantList || tabs.typeId() == QMetaType::QStringList) {
        for (const QVariant& t : tabs.toList()) {
            if (t.typeId() != QMetaType::QString)
                continue;
            const QString key = t.toString().trimmed();
            if (!key.isEmpty())
                row.tabs << key;
        }
    }
    // Each flag from its stored value; the contact rule reads the role as
    // stored, absent included.
    const QList<DroitCompte>& all = droitsCompte();
    for (int i = 0; i < kNombreDroits; ++i) {
        const DroitCompte& d = all.at(i);
        const auto found = data.constFind(d.cle);
        const QVariant v = found == data.cend() ? QVariant() : found.value();
        bool on = false;
        switch (d.absent) {
        // Only a stored boolean false switches it off; missing, null or another type leaves it on.
        case Defaut::onUnlessFalse:
            on = !(v.typeId() == QMetaType::Bool && !v.toBool());
            break;
        // A stored boolean wins, even false for an admin; anything else falls back on the role.
        case Defaut::onForTenantAdmin:
            on = v.typeId() == QMetaType::Bool ? v.toBool() : row.role == roles::tenantAdmin;
            break;
        // The key's presence decides here, not its type: a stored null or text gives false, and
        // only an absent key asks the role's rule.
        case Defaut::contactRule:
            on = found != data.cend() ? dcEstVrai(v) : AppUser::contactRight({}, d.cle, row.role);
            break;
        default:
            on = dcEstVrai(v);
        }
        row.droits.set(i, on);
    }
    return row;
}

// For an account with no document to read: cash totals and the three contact rights are on, the
// others off, whatever the role.
UserRow UserRow::sansDocument(const QString& uid, const QString& displayName, const QString& email,
                              const QString& role)
{
    UserRow row;
    row.uid = uid;
    row.displayName = displayName;
    row.email = email;
    row.role = role;
    for (const DroitCompte& d : droitsCompte())
        row.droits.insert(d.cle, d.cle == u"canSeeCashTotals" || dcContact(d.cle));
    return row;
}

// The default reserved for technicians counts as off here; choisirRoleCreation switches
// canRegisterSale on once that role is picked.
EtatCompte EtatCompte::nouveau()
{
    EtatCompte e;
    for (const DroitCompte& d : droitsCompte())
        e.droits.insert(d.cle, d.nouveau == Defaut::on || d.nouveau == Defaut::contactRule);
    return e;
}

// The password marker is not taken from the row, which has none, and the e-mail is not carried
// over.
EtatCompte EtatCompte::depuis(const UserRow& row)
{
    EtatCompte e;
    e.displayName = row.displayName;
    e.civility = row.civility;
    e.mineFirst = row.mineFirst;
    e.idSuc = row.idSuc;
    e.cityId = row.cityId;
    e.role = row.role;
    e.tabs = row.tabs;
    e.droits = row.droits;
    return e;
}

// An empty role becomes "agent". Choosing the technician switches canRegisterSale on, and another
// role chosen later does not switch it off. The contact rights are recomputed at each choice, so
// ticks made on them before are lost.
void choisirRoleCreation(EtatCompte& etat, const QString& role)
{
    etat.role = role.isEmpty() ? QStringLiteral("agent") : role;
    if (etat.role == roles::technicien)
        etat.droits[kDcRegisterSale] = true;
    for (const DroitCompte& d : droitsCompte())
        if (dcContact(d.cle))
            etat.droits[d.cle] = AppUser::contactRight({}, d.cle, etat.role);
}

// Builds an account that exists only to work out which tabs the form's state would give. The
// contact rights are fixed on, and the alert and the inbox preference fixed off, so those boxes
// have no effect on the result.
AppUser comptePourOnglets(const EtatCompte& etat, bool edition)
{
    const auto on = [&etat](const char* key) { return etat.droits.value(QString::fromLatin1(key), false); };
    AppUser u;
    u.role = etat.role;
    u.canRegisterSale = on("canRegisterSale");
    u.canViewOperations = on("canViewOperations");
    u.canManageDebts = on("canManageDebts");
    u.notifyOperations = false;
    u.canEditContact = true;
    u.canCreateContact = true;
    u.canSetStage = true;
    u.canSubscription = on("canSubscription");
    u.canFidelisation = on("canFidelisation");
    u.canRecovery = on("canRecovery");
    // Billing counts only when editing, the same condition droitVisible sets for showing it.
    u.billing = edition && on("billing");
    u.canManageStock = on("canManageStock");
    u.canManageStockAll = on("canManageStockAll");
    u.canSeeCashTotals = on("canSeeCashTotals");
    u.canProforma = on("canProforma");
    u.canPurchaseOrders = on("canPurchaseOrders");
    u.canProductCampaign = on("canProductCampaign");
    u.canContracts = on("canContracts");
    u.canAssign = on("canAssign");
    u.canChangeStatus = on("canChangeStatus");
    u.canReminders = on("canReminders");
    u.canEmailClient = on("canEmailClient");
    u.canHandoffs = on("canHandoffs");
    u.canHr = on("canHr");
    u.canComments = on("canComments");
    u.canCommercialPay = on("canCommercialPay");
    u.canAiStudio = on("canAiStudio");
    u.canSalesTrend = on("canSalesTrend");
    u.canAiSilence = on("canAiSilence");
    u.canDigestNumbers = on("canDigestNumbers");
    u.canParcUsage = on("canParcUsage");
    u.canProductFollowup = on("canProductFollowup");
    // AppUser holds the cashier's role as a list of cities, so the flag becomes the single entry
    // "*".
    if (on("isCashier"))
        u.cashCities = QStringList{QStringLiteral("*")};
    u.inboxMineFirst = false;
    return u;
}

// A key that matches no known tab is shown raw instead of being dropped, so the summary has as
// many parts as the list.
QString resumeOnglets(const QStringList& tabs)
{
    if (tabs.isEmpty())
        return QStringLiteral("Par défaut selon son rôle");
    QStringList labels;
    for (const QString& key : tabs) {
        const state::OngletApp* tab = state::ongletParCle(key);
        labels << (tab ? tab->libelleDeChoix() : key);
    }
    return labels.join(QStringLiteral(" · "));
}

namespace {

// Both callers go through here, so the two maps have the same keys and can be compared directly.
// The point of sale is trimmed on both sides, so outer spaces there make no difference. Tabs are
// joined in order, so a reordering does.
QVariantMap dcCarte(const QString& name, bool motDePasse, const QString& civility, bool mineFirst,
                    const QString& idSuc, const QString& cityId, const QString& role, const QStringList& tabs,
                    const Droits& droits)
{
    QVariantMap m{
        {QStringLiteral("displayName"), name},
        {QStringLiteral("motDePasse"), motDePasse},
        {QStringLiteral("civility"), civility},
        {QStringLiteral("inboxMineFirst"), mineFirst},
        {QStringLiteral("idSuc"), idSuc.trimmed()},
        {QStringLiteral("cityId"), cityId},
        {QStringLiteral("role"), role},
        {QStringLiteral("tabs"), tabs.join(u'|')},
    };
    for (const DroitCompte& d : droitsCompte())
        m.insert(d.cle, droits.value(d.cle, false));
    return m;
}

} // namespace

QVariantMap carteEtat(const EtatCompte& e)
{
    return dcCarte(e.displayName.trimmed(), e.motDePasse, e.civility, e.mineFirst, e.idSuc, e.cityId, e.role,
                   e.tabs, e.droits);
}

// The password marker is false, so setting one in the form is enough to make the two maps differ.
// The name is kept as stored, while carteEtat trims it.
QVariantMap carteEtatInitial(const UserRow& r)
{
    return dcCarte(r.displayName, false, r.civility, r.mineFirst, r.idSuc, r.cityId, r.role, r.tabs, r.droits);
}

// Counts real differences only, whereas changementsDepuis sends the contact rights even when
// unchanged.
int nbDroitsChanges(const EtatCompte& etat, const UserRow& row)
{
    int n = 0;
    for (const DroitCompte& d : droitsCompte())
        if (etat.droits.value(d.cle, false) != row.droit(d.cle))
            ++n;
    return n;
}

// Two rights and the role changed give "2 autorisation(s) · rôle" after the tick. A change of
// name, civility, city or point of sale is not listed; alone, it gives the plain message.
QString resumeMiseAJour(const EtatCompte& etat, const UserRow& row)
{
    QStringList parts;
    if (etat.tabs.join(u'|') != row.tabs.join(u'|'))
        parts << QStringLiteral("écrans du bas");
    if (const int n = nbDroitsChanges(etat, row); n > 0)
        parts << QString::number(n) + QStringLiteral(" autorisation(s)");
    if (etat.role != row.role)
        parts << QStringLiteral("rôle");
    if (etat.motDePasse)
        parts << QStringLiteral("mot de passe");
    if (parts.isEmpty())
        return QStringLiteral("Compte mis à jour ✅");
    return QStringLiteral("Mis à jour ✅  ") + parts.join(QStringLiteral(" · "));
}

} // namespace zerya::models
