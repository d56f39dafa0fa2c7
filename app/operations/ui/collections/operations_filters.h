#pragma once

// The rules of the collections list, kept apart from its widgets so that
// the list model, the exports and the tests share them: which operations a
// user sees, how the filters narrow them, what the chips count, the totals
// per currency (with this device's queued sales and payments) and the
// texts that go with them.

#include "common/models/ad_product.h"
#include "common/models/argent_en_file.h"
#include "common/models/field_operation.h"
#include "contacts/city_scope.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zerya::operations {

// A product filtered on: its id, else its name.
struct ProduitFiltre {
    QString id;
    QString name;
    bool operator==(const ProduitFiltre&) const = default;
};

struct OperationsFiltres {
    // "tout", "demo", "sale", "promo", "produit", "impaye", "expire" or "crm".
    QString kind = QStringLiteral("tout");
    std::optional<ProduitFiltre> produit;
    models::AdProduct campagne;
    QString recherche;
    data::CityScope scope;
    QString succursale; // chosen branch; empty: none
    bool seesAll = false;
    // The branches offered as chips (villesProposees).
    QStringList proposees;
};

// Sorted ascending, trimmed, without empty names or doubles.
QStringList nomsSuccursales(const QStringList& names);
// All branches for an administrator or an unwalled user; else the scope's
// own branches, by the names the workspace gives them.
QStringList villesProposees(const QStringList& allNames, const data::CityScope& scope, bool seesAll);

bool ligneEst(const models::OperationLine& line, const QString& id, const QString& name);
bool estProduitChoisi(const models::FieldOperation& op, const OperationsFiltres& f);
bool estPromo(const models::FieldOperation& op, const OperationsFiltres& f);
// Still to be sent to the accounting product.
bool aValider(const models::FieldOperation& op);
std::optional<ProduitFiltre> produitVise(const OperationsFiltres& f);

// Scope and chosen branch, without the search.
bool dansLePerimetre(const models::FieldOperation& op, const OperationsFiltres& f);
// The texts the search looks into, each normalised, one a line: the search
// matches when a query without a line break is found in it.
QString texteRecherche(const models::FieldOperation& op);
// Scope, chosen branch and search: the base list the chips count.
bool dansLaBase(const models::FieldOperation& op, const OperationsFiltres& f);
// The kind filter on an operation of the base list.
bool garde(const models::FieldOperation& op, const OperationsFiltres& f, const QDateTime& now);

struct ComptesFiltres {
    int base = 0;
    int promo = 0;
    int produit = 0;
    int impaye = 0;
    int expire = 0;
    int crm = 0;
};
void compter(ComptesFiltres& comptes, const models::FieldOperation& op, const OperationsFiltres& f,
             const QDateTime& now);

// A walled user who does not see all.
bool borne(const OperationsFiltres& f);
QString libellePerimetre(const OperationsFiltres& f);
QString libelleFiltre(const OperationsFiltres& f);
bool filtresActifs(const OperationsFiltres& f);
// Trimmed; beyond 22 characters, the first 21 and "…".
QString court(const QString& name);

// The queued rows that belong in the totals: not stock moves, not refused,
// above 0, recorded in [from, to]; a payment when its invoice is in the
// shown list, a sale when it passes the filters as if it were listed
// (recorded by `user` on this device; its branch is not known yet, so it
// only counts while no branch is chosen).
QList<models::ArgentEnFile> fileRetenue(const QList<models::ArgentEnFile>& queued, const QDateTime& from,
                                        const QDateTime& to, const OperationsFiltres& f,
                                        const QList<models::FieldOperation>& shown, const QString& userUid,
                                        const QString& userName, const QDateTime& now);
// The same, the shown list asked by identifier.
QList<models::ArgentEnFile> fileRetenue(const QList<models::ArgentEnFile>& queued, const QDateTime& from,
                                        const QDateTime& to, const OperationsFiltres& f,
                                        const std::function<bool(const QString& id)>& estAffichee,
                                        const QString& userUid, const QString& userName, const QDateTime& now);

struct TotauxOperations {
    models::MontantsParDevise ventes;
    models::MontantsParDevise encaisse;
    models::MontantsParDevise reste;
    std::optional<qint64> unitesVendues; // when a product is aimed at
    int operations = 0;

    bool vide() const { return ventes.isEmpty() && encaisse.isEmpty() && reste.isEmpty(); }
    // "3 vendu(s) · 2 opération(s)" or "2 opération(s)".
    QString compte() const;
};
TotauxOperations totaux(const QList<models::FieldOperation>& shown, const OperationsFiltres& f,
                        const QList<models::ArgentEnFile>& retenues);

// 05/03/2026, 09h05, 20260305.
QString jourTexte(const QDateTime& at);
QString heureTexte(const QDateTime& at);
QString jourFichier(const QDate& day);

// The period of a chosen range: its first day from 00:00:00 to its last
// day at 23:59:59, local time.
QDateTime debutPeriode(const QDateTime& start);
QDateTime finPeriode(const QDateTime& end);

} // namespace zerya::operations
