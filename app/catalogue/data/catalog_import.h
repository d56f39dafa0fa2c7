#pragma once

// Bringing a catalogue kept in a spreadsheet into the workspace: the file is
// read into lines (columns recognised by their titles, not their places),
// the lines are matched against the existing catalogue into a plan, and
// CatalogRepository::appliquerImport writes the plan. Reading and planning
// are pure: no cloud access, safe off the UI thread.

#include "common/models/catalog_item.h"
#include "common/models/montant_saisi.h"
#include "common/models/product_category.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zerya::data {

// One data row understood.
struct LigneCatalogue {
    // The row's place in the rows read, from 1: for a workbook with one
    // product sheet, the row number the spreadsheet program shows.
    qsizetype numero = 0;
    models::CatalogItem item;
    QString nomCategorie;  // the category cell, unless it is a 12-digit identifier
    QString codeCategorie; // the category cell when it is a 12-digit identifier
};

struct AnalyseCatalogue {
    QSet<QString> colonnes; // the role keys the header holds ("name", "pv", …)
    QList<LigneCatalogue> lignes;
    QStringList erreurs; // one per row left out, in row order

    bool colonneTypeAbsente() const { return !colonnes.contains(QStringLiteral("nature")); }
};

struct PlanImport {
    QList<models::CatalogItem> creations;  // without id
    QList<models::CatalogItem> misesAJour; // each with the id it updates
    QList<models::ProductCategory> nouvellesCategories;
    QStringList erreurs;
    bool colonneTypeAbsente = false;
    // Products whose line gives a quantity: it is kept on the article as an
    // indication and books nothing into the stock of any branch.
    int quantitesHorsStock = 0;

    bool vide() const { return creations.isEmpty() && misesAJour.isEmpty(); }
};

// Rows looked at for the header.
inline constexpr int kCatalogueHeaderSearchRows = 20;

// An .xlsx workbook, or a CSV text, to lines. Sheets named like the
// template's instructions ("Mode d'emploi") are skipped. Throws
// services::SpreadsheetError when the bytes cannot be read or are over
// services::kSpreadsheetMaxFileBytes; every other
// problem of the file is in `erreurs`.
AnalyseCatalogue analyserCatalogue(const QByteArray& bytes);

// The lines against the workspace's categories (every one, in their sort
// order) and items (in name order). Matching goes by barcode, then
// reference, then type and name. `nouveauCode` draws new codes; none:
// CatalogItem::newCode.
PlanImport planifierImport(const AnalyseCatalogue& analyse, const QList<models::ProductCategory>& categories,
                           const QList<models::CatalogItem>& existants,
                           const std::function<QString()>& nouveauCode = {});

// An amount of a sheet's cell, read as every typed amount is
// (common/models/montant_saisi.h) once a unit beside it is set aside
// ("1 500 FC", "12,5 %", "$ 3"). A row holding one that is refused is left
// out with the reason.
models::MontantSaisi lireMontantCatalogue(const QString& text, const models::ReglesMontant& regles = {});
// Its value; none when empty or refused.
std::optional<double> lireMontant(const QString& text);

// The template to fill in: the product sheet with its header and four
// examples, then the instructions sheet. Encoded .xlsx bytes.
QByteArray construireModeleCatalogue();

} // namespace zerya::data
