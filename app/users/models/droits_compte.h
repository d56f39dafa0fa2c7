#pragma once

// What the account forms let an administrator set: the roles, the civility,
// the 33 flags with their texts and defaults, and the rules that tie the
// switches together. Also the account as the users list reads it, the
// preview account the tab sheet is given, and the edit form's diff.

#include "common/models/app_user.h"

#include <QList>
#include <QMap>

#include <array>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zerya::models {

struct RoleCompte {
    QString valeur;
    QString libelle;   // in the role list
    QString puce;      // the role chip
    bool enCreation = false;
    bool enEdition = false;
};

// The roles the forms offer, in list order ("super_admin" is none of them).
const QList<RoleCompte>& rolesCompte();
QStringList rolesDuFormulaire(bool edition);
// The list's label; the value itself when no form offers it.
QString libelleRole(const QString& role);
// The chip's short label; "Agent" for an unknown role.
QString puceRole(const QString& role);
// The create form's hint under the role list; empty for most roles.
QString indiceRole(const QString& role);

struct Civilite {
    QString valeur;
    QString libelle;
};
const QList<Civilite>& civilites();
// "M. ", "Mme " or nothing.
QString prefixeCivilite(const QString& civility);
// The preview line of both forms.
QString apercuMessagesAuto(const QString& civility, const QString& name);

enum class GroupeDroit { terrain, autorisations };

struct DroitCompte {
    enum class Defaut { off, on, onForTechnicien, onUnlessFalse, onForTenantAdmin, contactRule };

    QString cle;
    QString titre;
    QString description; // may be empty
    GroupeDroit groupe;
    Defaut nouveau;
    Defaut absent;
};

inline constexpr int kNombreDroits = 33;

// The 33 flags: the field panel's then the permissions panel's, in their order.
const QList<DroitCompte>& droitsCompte();
const DroitCompte* droitParCle(const QString& cle);
// The flag's place in droitsCompte(); -1 for none.
int indexDroit(const QString& cle);
QStringList clesDroits();

// The 33 flags of one account by key (a list reads hundreds at a time).
class Droits {
public:
    bool value(const QString& cle, bool fallback = false) const
    {
        const int i = indexDroit(cle);
        return i < 0 ? fallback : m_on[size_t(i)];
    }
    bool at(int index) const { return m_on[size_t(index)]; }
    void set(int index, bool on) { m_on[size_t(index)] = on; }
    // Unknown keys are ignored.
    void insert(const QString& cle, bool on);
    bool& operator[](const QString& cle);
    qsizetype size() const { return kNombreDroits; }
    QMap<QString, bool> toMap() const;
    bool operator==(const Droits&) const = default;

private:
    std::array<bool, kNombreDroits> m_on{};
    bool m_ignored = false;
};

// Where a switch shows. canParcUsage and canDigestNumbers only in the
// operator's workspace; billing only in the edit form there.
bool droitVisible(const QString& cle, bool espaceOperateur, bool edition);
// isCashier needs canRegisterSale.
bool droitModifiable(const Droits& droits, const QString& cle);
// Sets one switch, with the ties: canRegisterSale off takes isCashier off.
void poserDroit(Droits& droits, const QString& cle, bool valeur);

// One account as the list reads it and the edit form starts from it.
struct UserRow {
    QString uid;
    QString displayName;
    QString email;
    QString role = QStringLiteral("agent");
    QString civility;
    bool mineFirst = false;
    QString idSuc;
    QString cityId;
    QStringList tabs;
    Droits droits;

    bool droit(const QString& cle) const { return droits.value(cle, false); }

    static UserRow fromDoc(const QString& uid, const QVariantMap& data);
    // The signed-in user's row when the list lacks it.
    static UserRow sansDocument(const QString& uid, const QString& displayName, const QString& email,
                                const QString& role);
};

// What a form holds.
struct EtatCompte {
    QString displayName;
    QString civility;
    bool mineFirst = false;
    QString idSuc;
    QString cityId;
    QString role = QStringLiteral("agent");
    QStringList tabs;
    Droits droits;
    bool motDePasse = false; // a password was typed

    // A new account: the flags at their new-account values (billing off).
    static EtatCompte nouveau();
    static EtatCompte depuis(const UserRow& row);
};

// The create form's role change: technicien turns canRegisterSale on; the
// three contact rights follow the new role.
void choisirRoleCreation(EtatCompte& etat, const QString& role);

// The account handed to the tab sheet so it offers what this one may see.
AppUser comptePourOnglets(const EtatCompte& etat, bool edition);

// "Par défaut selon son rôle" or the tabs' labels joined by " · ".
QString resumeOnglets(const QStringList& tabs);

// The edit form's comparison maps (_etat against _etatInitial).
QVariantMap carteEtat(const EtatCompte& etat);
QVariantMap carteEtatInitial(const UserRow& row);
int nbDroitsChanges(const EtatCompte& etat, const UserRow& row);
// The green snack bar after an update.
QString resumeMiseAJour(const EtatCompte& etat, const UserRow& row);

inline const QString kAucuneModification = QStringLiteral("Aucune modification à enregistrer.");

} // namespace zerya::models
