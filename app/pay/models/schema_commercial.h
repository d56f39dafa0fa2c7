#pragma once

// The pay scheme of the workspace's sales agents: a fixed monthly salary
// under a condition, a transport allowance per working day under a condition
// on one daily count, a commission per unit of chosen products, long-period
// sales targets and the agents' working days. Stored as the house scheme in
// `automations/commercial` and as an agent's derogation in the field
// "commercial" of his user document. The cloud computes pay from it; the
// device never does.

#include "base/ordered_map.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

namespace zerya::models {

// A written map with its keys in the order they are written.
using ChampsEcrits = OrderedMap<QString, QVariant>;

// The daily count the transport condition looks at, in this order.
enum class IndicateurCommercial { visites, demos, ventes };

namespace indicateur_commercial {

inline constexpr std::array<IndicateurCommercial, 3> kTous{IndicateurCommercial::visites, IndicateurCommercial::demos,
                                                           IndicateurCommercial::ventes};

// The stored code: "visites", "demos", "ventes".
QString code(IndicateurCommercial indicateur);
// "Visites", "Démonstrations", "Ventes".
QString libelle(IndicateurCommercial indicateur);
// The value of a stored code; visites for none or any other text.
IndicateurCommercial depuis(const std::optional<QString>& code);

} // namespace indicateur_commercial

// The condition under which an amount is paid, in this order.
enum class ConditionVersement { aucune, moitie, integrale, prorata };

namespace condition_versement {

inline constexpr std::array<ConditionVersement, 4> kTous{ConditionVersement::aucune, ConditionVersement::moitie,
                                                         ConditionVersement::integrale, ConditionVersement::prorata};

// The stored code: "aucune", "moitie", "integrale", "prorata".
QString code(ConditionVersement condition);
// The label of its choice chip: "Sans condition", "La moitié suffit"…
QString libelle(ConditionVersement condition);
// The help text shown under the chips while it is selected.
QString aide(ConditionVersement condition);
// The value of a stored code; aucune for none or any other text (the
// statements' "total" included).
ConditionVersement depuis(const std::optional<QString>& code);

} // namespace condition_versement

// A condition code in plain French, for statements and their documents.
// Both codes of the all-or-nothing condition are worded alike: the scheme
// stores "integrale", the statements may report "total". `nom` is the
// plural noun of the counted indicator ("visites", "ventes").
QString conditionEnClair(const QString& code, const QString& nom, bool deborde = false);

// The scheme's own targets; 0 means no target.
struct ObjectifsCommercial {
    int visitesJour = 0;
    int demosJour = 0;
    int ventesJour = 0;
    int demosSemaine = 0;
    int ventesMois = 0;
    int ventesTrimestre = 0;
    int ventesSemestre = 0;
    int ventesAnnee = 0;

    // Each target 0 when missing or null, a real truncated towards zero; a
    // value that is not a number throws FormatError.
    static ObjectifsCommercial fromMap(const QVariantMap& data);
    // The eight keys, integers, in the order of the fields.
    ChampsEcrits champs() const;
    QVariantMap toMap() const;
    ObjectifsCommercial copyWith(std::optional<int> ventesTrimestre = std::nullopt,
                                 std::optional<int> ventesSemestre = std::nullopt,
                                 std::optional<int> ventesAnnee = std::nullopt) const;

    bool operator==(const ObjectifsCommercial&) const = default;
};

// One commissioned product. A line with a name and no `productId` was not
// chosen from the catalogue.
struct ProduitCommissionne {
    QString productId;
    QString nom;
    double commission = 0; // per unit sold, in the scheme's commission currency

    // Throws FormatError on a value of the wrong type.
    static ProduitCommissionne fromMap(const QVariantMap& data);
    // "productId", "nom", "commission", written by the scheme.
    ChampsEcrits champs() const;
    ProduitCommissionne copyWith(std::optional<QString> productId = std::nullopt,
                                 std::optional<QString> nom = std::nullopt,
                                 std::optional<double> commission = std::nullopt) const;

    bool operator==(const ProduitCommissionne&) const = default;
};

struct SchemaCommercial {
    double salaireFixe = 0; // per calendar month; 0: none
    QString salaireDevise = QStringLiteral("USD");
    ConditionVersement fixeCondition = ConditionVersement::aucune;
    double transportJour = 0; // per working day; 0: none
    QString transportDevise = QStringLiteral("CDF");
    IndicateurCommercial transportBase = IndicateurCommercial::visites;
    ConditionVersement transportCondition = ConditionVersement::aucune;
    bool transportDeborde = false; // with the prorata condition, a day above target pays more
    bool fixeDeborde = false;
    bool joursPropres = false; // the agents keep `joursOuvres` instead of the company's schedule
    QList<int> joursOuvres = semaineOuvree(); // 0 Monday … 6 Sunday
    QList<ProduitCommissionne> produits;
    QString commissionDevise = QStringLiteral("USD");
    ObjectifsCommercial objectifs;

    // Missing or null keys take their defaults, unknown codes the first
    // value; a flag holds only for the boolean true. A value of the wrong
    // type anywhere (a text for a number, a number for a text or a code, a
    // list element that is neither a number nor a map as expected,
    // "objectifs" not a map) throws FormatError: no partial scheme.
    static SchemaCommercial fromMap(const QVariantMap& data);
    // Monday to Friday. Built out of line: GCC 12 at -O2 takes an inlined
    // initializer list here for an uninitialised read.
    static QList<int> semaineOuvree();
    // The fourteen keys in the order of the fields, codes for the
    // enumerations; the products and the targets as maps.
    ChampsEcrits champs() const;
    QVariantMap toMap() const;
    // `commissionDevise` always comes from this scheme.
    SchemaCommercial copyWith(std::optional<double> salaireFixe = std::nullopt,
                              std::optional<QString> salaireDevise = std::nullopt,
                              std::optional<ConditionVersement> fixeCondition = std::nullopt,
                              std::optional<double> transportJour = std::nullopt,
                              std::optional<QString> transportDevise = std::nullopt,
                              std::optional<IndicateurCommercial> transportBase = std::nullopt,
                              std::optional<ConditionVersement> transportCondition = std::nullopt,
                              std::optional<bool> transportDeborde = std::nullopt,
                              std::optional<bool> fixeDeborde = std::nullopt,
                              std::optional<bool> joursPropres = std::nullopt,
                              std::optional<QList<int>> joursOuvres = std::nullopt,
                              std::optional<QList<ProduitCommissionne>> produits = std::nullopt,
                              std::optional<ObjectifsCommercial> objectifs = std::nullopt) const;

    bool operator==(const SchemaCommercial&) const = default;
};

} // namespace zerya::models
