/*
 * Turns a spreadsheet of products and services into catalogue writes in three stages, and builds
 * the template users fill in. analyserCatalogue finds the header row and gives typed lines plus an
 * error text for each rejected one. planifierImport compares the lines with existing items and
 * categories and sorts them into creations and updates, writing nothing, and appliquerImport
 * commits that plan in batches. Rejected lines do not stop the others. Headers, names and keywords
 * are compared after foldText, so the word lists here must be in folded form.
 */
#include "catalogue/data/catalog_import.h"

#include "catalogue/data/catalog_repository.h"
#include "catalogue/data/catalogue_paths.h"
#include "catalogue/data/category_repository.h"
#include "common/models/search_folding.h"
#include "common/documents/spreadsheet_reader.h"
#include "common/documents/spreadsheet_writer.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace zerya::data {

namespace {

// key is the internal column name used by every later lookup. A synonym matches when it occurs
// anywhere in the folded title, so a short one such as "pa" or "ref" catches many titles and
// belongs late in its list of roles.
struct CiRole {
    QString key;
    QStringList synonyms; // folded
};

// Tried in this order: "prix d achat" must be a cost before "prix" makes it
// a sale price, "code barre" a barcode before "code" makes it a reference.
const QList<CiRole>& ciRoles()
{
    // The order also settles titles that fit several roles: "code article" contains "article", but
    // idProduit is tried before name and takes it as a reference.
    static const QList<CiRole> roles = {
        {QStringLiteral("nature"), {QStringLiteral("type"), QStringLiteral("nature"), QStringLiteral("produit ou service")}},
        {QStringLiteral("categorie"),
         {QStringLiteral("categorie"), QStringLiteral("famille"), QStringLiteral("rayon"), QStringLiteral("groupe"),
          QStringLiteral("category")}},
        {QStringLiteral("barcode"),
         {QStringLiteral("code barre"), QStringLiteral("codebarre"), QStringLiteral("barcode"), QStringLiteral("ean")}},
        {QStringLiteral("idProduit"),
         {QStringLiteral("reference"), QStringLiteral("code produit"), QStringLiteral("code article"),
          QStringLiteral("sku"), QStringLiteral("ref"), QStringLiteral("code")}},
        {QStringLiteral("name"),
         {QStringLiteral("nom"), QStringLiteral("libelle"), QStringLiteral("designation"), QStringLiteral("article"),
          QStringLiteral("intitule"), QStringLiteral("name"), QStringLiteral("description")}},
        {QStringLiteral("pa"),
         {QStringLiteral("prix achat"), QStringLiteral("prix d achat"), QStringLiteral("cout"), QStringLiteral("revient"),
          QStringLiteral("achat"), QStringLiteral("pa")}},
        {QStringLiteral("pv"),
         {QStringLiteral("prix vente"), QStringLiteral("prix de vente"), QStringLiteral("prix"), QStringLiteral("tarif"),
          QStringLiteral("montant"), QStringLiteral("pv")}},
        {QStringLiteral("devise"), {QStringLiteral("devise"), QStringLiteral("monnaie"), QStringLiteral("currency")}},
        {QStringLiteral("tva"), {QStringLiteral("tva"), QStringLiteral("taxe"), QStringLiteral("vat")}},
        {QStringLiteral("qte"),
         {QStringLiteral("stock"), QStringLiteral("quantite"), QStringLiteral("qte"), QStringLiteral("qty")}},
        {QStringLiteral("active"),
         {QStringLiteral("actif"), QStringLiteral("active"), QStringLiteral("statut"), QStringLiteral("disponible")}},
    };
    return roles;
}

using CiHeader = QMap<QString, int>; // role key → column (0 is A)

// numero is the 1-based row number shown in messages, counted through all the product sheets and
// not within one sheet.
struct CiRow {
    qsizetype numero = 0;
    services::SpreadsheetRow cells;
};

// Every row of the product sheets as one sequence. Only rows holding a cell
// are kept; the others count in the numbering all the same.
QList<CiRow> ciReadRows(const QByteArray& bytes)
{
    QList<CiRow> rows;
    qsizetype before = 0;
    for (services::SpreadsheetSheetRows& sheet : services::readSpreadsheetFile(bytes)) {
        // The instructions sheet of the template is recognised by its name. It is skipped before
        // the count is advanced, so its rows do not shift the numbers of later sheets.
        if (foldText(sheet.name).contains(QStringLiteral("mode d emploi")))
            continue;
        for (services::SpreadsheetRow& row : sheet.rows) {
            // position is 0-based. After a first sheet of 10 rows, the first row of the second
            // sheet gets 10 + 0 + 1 = 11.
            const qsizetype numero = before + row.position + 1;
            rows.append({numero, std::move(row)});
        }
        // Adds the sheet's full row count, not the number of rows kept, so that empty rows still
        // count.
        before += sheet.rowCount;
    }
    return rows;
}

// Reads a row as column titles and gives the role-to-column map, or nothing if the row does not
// look like a header. Each cell serves one role at most, and each role keeps the first column that
// claims it.
std::optional<CiHeader> ciEnTete(const services::SpreadsheetRow& row)
{
    CiHeader header;
    for (const services::SpreadsheetCell& cell : row.cells) {
        const QString folded = foldText(cell.text);
        if (folded.isEmpty())
            continue;
        for (const CiRole& role : ciRoles()) {
            // A role already filled is passed over, so of two "Prix" columns the left one is used
            // and the second finds no role.
            if (header.contains(role.key))
                continue;
            const bool matches = std::any_of(role.synonyms.begin(), role.synonyms.end(),
                                             [&folded](const QString& s) { return folded.contains(s); });
            if (matches) {
                header.insert(role.key, cell.column);
                break;
            }
        }
    }
    // A name column is required, with either a sale price or at least three roles in all. "Nom,
    // Prix" passes and so does "Nom, Stock, Devise", while "Nom, Stock" is refused. This keeps a
    // title line above the table from being taken for the header.
    if (header.contains(QStringLiteral("name")) && (header.contains(QStringLiteral("pv")) || header.size() >= 3))
        return header;
    return std::nullopt;
}

// Matches whole words: "bien" accepts "bien" and "bien neuf" but not "bientot".
bool ciStartsWithWord(const QString& text, const QString& word)
{
    return text == word || text.startsWith(word + u' ');
}

// Gives "produit" or "service" for a type cell, or nothing when no word is known. Blank means
// product. The start of the text is tried before its inside, because the first word usually
// decides: "article de service" begins with a product word and is a product, although it contains
// "service".
std::optional<QString> ciNatureDe(const QString& cell)
{
    static const QStringList serviceWords = {QStringLiteral("service"),      QStringLiteral("prestation"),
                                         QStringLiteral("main d oeuvre"), QStringLiteral("travaux"),
                                         QStringLiteral("intervention"), QStringLiteral("abonnement"),
                                         QStringLiteral("uvre")};
    static const QStringList productWords = {QStringLiteral("produit"),     QStringLiteral("product"),
                                         QStringLiteral("bien"),        QStringLiteral("marchandise"),
                                         QStringLiteral("materiel"),    QStringLiteral("article")};
    const QString produit = QStringLiteral("produit");
    const QString service = QStringLiteral("service");
    const QString t = foldText(cell);
    if (t.isEmpty() || t == u"p")
        return produit;
    if (t == u"s")
        return service;
    const auto any = [&t](const QStringList& words, auto test) {
        return std::any_of(words.begin(), words.end(), [&](const QString& w) { return test(t, w); });
    };
    const auto begins = [](const QString& text, const QString& w) { return ciStartsWithWord(text, w); };
    const auto holds = [](const QString& text, const QString& w) { return text.contains(w); };
    if (any(serviceWords, begins))
        return service;
    if (any(productWords, begins))
        return produit;
    // Services come first here too, so a text holding words of both kinds without starting with
    // either is a service.
    if (any(serviceWords, holds))
        return service;
    if (any(productWords, holds))
        return produit;
    return std::nullopt;
}

// A blank cell means USD, which is also what a file without a currency column gets. Other unknown
// texts, such as "EUR", give nothing, and the caller rejects the line rather than assume a
// currency.
std::optional<QString> ciDeviseDe(const QString& cell)
{
    const QString t = foldText(cell);
    if (t.isEmpty() || t.contains(QStringLiteral("usd")) || t.contains(QStringLiteral("dollar")) || t == u"us")
        return QStringLiteral("USD");
    if (t.contains(QStringLiteral("cdf")) || t.contains(QStringLiteral("franc")) || t == u"fc" || t == u"cd")
        return QStringLiteral("CDF");
    return std::nullopt;
}

// Looks for a refusal and takes everything else as active, blank included. The words are prefixes,
// so "no" covers "non" and "non disponible". Zero is compared whole.
bool ciActifDe(const QString& cell)
{
    const QString t = foldText(cell);
    if (t.isEmpty())
        return true;
    for (const char* no : {"no", "inactif", "desactive", "false"})
        if (t.startsWith(QLatin1String(no)))
            return false;
    return t != u"0";
}

// Compares with '0' to '9' because QChar::isDigit also accepts the digits of other scripts.
bool ciIsTwelveDigits(const QString& text)
{
    return text.size() == 12
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Halves away from zero; kept within what a stored integer holds.
qint64 ciRoundQuantity(double value)
{
    // Just below 2^53, about 9.007e15, up to which a double holds every integer exactly; the cast
    // to qint64 therefore stays in range.
    constexpr double kLimit = 9.0e15;
    return static_cast<qint64>(std::round(std::clamp(value, -kLimit, kLimit)));
}

const QString kCiNoHeader = QStringLiteral("Aucune ligne d'en-tête reconnue. La première ligne doit nommer les colonnes — "
                                           "téléchargez le modèle pour voir la forme attendue.");

// Finds the header, then turns each row below it into a line or an error text. A line is kept only
// if its name, type, currency and four amounts are all acceptable; otherwise the whole row is
// dropped, so no item is made with a value missing because it was unreadable.
AnalyseCatalogue ciComprendre(const QList<CiRow>& rows)
{
    AnalyseCatalogue analyse;
    std::optional<CiHeader> header;
    qsizetype headerIndex = -1;
    // The limit applies to numero, not to i: empty rows are absent from the list but still count,
    // so the search depth is the one seen in the sheet.
    for (qsizetype i = 0; i < rows.size() && rows.at(i).numero <= kCatalogueHeaderSearchRows; ++i) {
        header = ciEnTete(rows.at(i).cells);
        if (header) {
            headerIndex = i;
            break;
        }
    }
    if (!header) {
        analyse.erreurs.append(kCiNoHeader);
        return analyse;
    }
    // Gives an empty string both for a blank cell and for a column the file does not have. Where
    // the difference matters, the header or analyse.colonnes must be asked.
    const auto cellOf = [&header](const services::SpreadsheetRow& row, const QString& key) {
        const auto it = header->constFind(key);
        return it == header->constEnd() ? QString() : row.at(*it).trimmed();
    };
    for (qsizetype i = headerIndex + 1; i < rows.size(); ++i) {
        const CiRow& row = rows.at(i);
        // Catches rows whose cells hold nothing but spaces; without it each would be reported as
        // having no name.
        const bool blank = std::all_of(row.cells.cells.begin(), row.cells.cells.end(),
                                       [](const services::SpreadsheetCell& c) { return c.text.trimmed().isEmpty(); });
        if (blank)
            continue;
        const QString numero = QString::number(row.numero);
        const QString name = cellOf(row.cells, QStringLiteral("name"));
        if (name.isEmpty()) {
            analyse.erreurs.append(QStringLiteral("Ligne %1 : pas de nom, ligne ignorée.").arg(numero));
            continue;
        }
        // The value used when the file has no type column. With the column present, ciNatureDe
        // decides and an unknown word rejects the line.
        std::optional<QString> nature = QStringLiteral("produit");
        if (header->contains(QStringLiteral("nature"))) {
            const QString cell = cellOf(row.cells, QStringLiteral("nature"));
            nature = ciNatureDe(cell);
            if (!nature) {
                analyse.erreurs.append(
                    QStringLiteral("Ligne %1 (%2) : type « %3 » inconnu. Écrivez « Produit » ou « Service ».")
                        .arg(numero, name, cell));
                continue;
            }
        }
        const QString deviseCell = cellOf(row.cells, QStringLiteral("devise"));
        const std::optional<QString> devise = ciDeviseDe(deviseCell);
        if (!devise) {
            analyse.erreurs.append(QStringLiteral("Ligne %1 (%2) : devise « %3 » inconnue. Écrivez USD ou CDF.")
                                       .arg(numero, name, deviseCell));
            continue;
        }
        const QString categorie = cellOf(row.cells, QStringLiteral("categorie"));
        // Twelve digits in the category column are taken as a category id, not a name:
        // "123456789012" goes to codeCategorie and leaves the name empty until ciNommer fills it
        // from the id.
        const bool code = ciIsTwelveDigits(categorie);
        LigneCatalogue ligne;
        ligne.numero = row.numero;
        models::CatalogItem& item = ligne.item;
        item.nature = *nature;
        item.name = name;
        item.categoryName = code ? QString() : categorie;
        item.idProduit = cellOf(row.cells, QStringLiteral("idProduit"));
        item.barcode = cellOf(row.cells, QStringLiteral("barcode"));
        item.devise = *devise;
        models::ReglesMontant taux;
        taux.maximum = 100;
        models::ReglesMontant quantite;
        quantite.decimales = 3;
        quantite.negatif = true; // stock already owed
        // Pairs each amount column with the label used in its error and with its own limits: VAT
        // up to 100, quantities with three decimals and possibly negative.
        const struct {
            const char* key;
            const char* label;
            models::ReglesMontant regles;
        } montants[] = {{"pa", "prix d'achat", models::reglesPrixUnitaire()},
                        {"pv", "prix de vente", models::reglesPrixUnitaire()},
                        {"tva", "TVA", taux},
                        {"qte", "quantité", quantite}};
        QMap<QString, models::MontantSaisi> lus;
        QString refus;
        for (const auto& m : montants) {
            const QString cell = cellOf(row.cells, QString::fromLatin1(m.key));
            const models::MontantSaisi lu = lireMontantCatalogue(cell, m.regles);
            // All four amounts are read, but the first unreadable one gives the message, so a line
            // has one error at most.
            if (!lu.ok() && refus.isEmpty())
                refus = QStringLiteral("Ligne %1 (%2) : %3 « %4 » illisible. %5")
                            .arg(numero, name, QString::fromUtf8(m.label), cell, lu.erreur);
            lus.insert(QString::fromLatin1(m.key), lu);
        }
        if (!refus.isEmpty()) {
            analyse.erreurs.append(refus);
            continue;
        }
        item.pa = lus.value(QStringLiteral("pa")).valeur;
        item.pv = lus.value(QStringLiteral("pv")).valeur;
        // A blank VAT cell leaves the rate unset, while a written 0 is stored as zero.
        // planifierImport and appliquerImport keep the two apart.
        if (!lus.value(QStringLiteral("tva")).vide)
            item.tvaPercent = lus.value(QStringLiteral("tva")).valeur;
        item.active = ciActifDe(cellOf(row.cells, QStringLiteral("active")));
        // Up to three decimals are accepted when reading, then rounded to a whole number: 2.5
        // becomes 3 and -2.5 becomes -3. A service gets 0 whatever its cell says.
        item.qte = item.isProduct() ? ciRoundQuantity(lus.value(QStringLiteral("qte")).valeur) : 0;
        ligne.nomCategorie = item.categoryName;
        ligne.codeCategorie = code ? categorie : QString();
        analyse.lignes.append(std::move(ligne));
    }
    // Added only when no error explains the empty result.
    if (analyse.lignes.isEmpty() && analyse.erreurs.isEmpty())
        analyse.erreurs.append(QStringLiteral("Le fichier ne contient aucune ligne sous l'en-tête."));
    // Records which columns were present, so planifierImport can tell a blank cell from a missing
    // column.
    for (auto it = header->constBegin(); it != header->constEnd(); ++it)
        analyse.colonnes.insert(it.key());
    return analyse;
}

// The nature is part of the key, so a product and a service with the same name remain two items.
QString ciNatureNameKey(const models::CatalogItem& item)
{
    return item.nature + u'|' + foldText(item.name);
}

// The categories the plan uses: the workspace's and the ones it creates.
class CiCategories {
public:
    // Indexes the existing categories by id and by folded name. When two share a folded name, the
    // first in the list gets the lines that use it.
    CiCategories(const QList<models::ProductCategory>& categories, std::function<QString()> nouveauCode)
        : m_nouveauCode(std::move(nouveauCode))
    {
        for (const models::ProductCategory& c : categories) {
            m_known.insert(c.id);
            const QString folded = foldText(c.name);
            if (!folded.isEmpty() && !m_byName.contains(folded))
                m_byName.insert(folded, c.id);
            m_highestOrder = std::max(m_highestOrder, c.order);
        }
    }

    // Gives the category id for a line, creating the category if needed. A code wins over a name,
    // and with neither the result is empty. Each call may add to nouvelles(), so it should run
    // only for lines that will be used.
    QString codePour(const LigneCatalogue& ligne)
    {
        if (!ligne.codeCategorie.isEmpty()) {
            // The file gives no name with a code, so the new category is named after it. Marking
            // the code as known makes later lines with the same code reuse it.
            if (!m_known.contains(ligne.codeCategorie)) {
                m_known.insert(ligne.codeCategorie);
                add(ligne.codeCategorie, QStringLiteral("Catégorie ") + ligne.codeCategorie);
            }
            return ligne.codeCategorie;
        }
        const QString name = ligne.nomCategorie.trimmed();
        if (name.isEmpty())
            return QString();
        const QString folded = foldText(name);
        if (const auto it = m_byName.constFind(folded); it != m_byName.constEnd())
            return *it;
        QString id;
        // Draws again while the code is taken, whether by an existing category or by one created
        // in this plan. The generator must therefore vary: one that kept returning a taken code
        // would loop forever.
        do
            id = m_nouveauCode();
        while (m_known.contains(id));
        m_known.insert(id);
        // A name that folds to nothing ("???") gets its category each time.
        if (!folded.isEmpty())
            m_byName.insert(folded, id);
        add(id, name);
        return id;
    }

    const QList<models::ProductCategory>& nouvelles() const { return m_new; }

private:
    void add(const QString& id, const QString& name)
    {
        models::ProductCategory category;
        category.id = id;
        category.name = name;
        category.active = true;
        // New categories go after the existing ones: if the highest order is 4, they get 5, 6 and
        // so on. Without any category the first gets 1.
        category.order = ++m_highestOrder;
        m_new.append(category);
    }

    std::function<QString()> m_nouveauCode;
    QSet<QString> m_known;
    QHash<QString, QString> m_byName;
    qint64 m_highestOrder = 0;
    QList<models::ProductCategory> m_new;
};

// Replaces the name typed in the file with the category's own, so "terminaux" in a cell becomes
// "Terminaux" if that is how the category is stored. An id missing from the map leaves the name
// alone.
void ciNommer(QList<models::CatalogItem>& items, const QHash<QString, QString>& names)
{
    for (models::CatalogItem& item : items) {
        if (item.idCategorie.isEmpty())
            continue;
        if (const auto it = names.constFind(item.idCategorie); it != names.constEnd())
            item.categoryName = *it;
    }
}

// The sample rows of the template.
QList<QVariantList> ciTemplateRows()
{
    // Cells are UTF-8 literals turned into text, numbers included. The titles in the first row
    // must stay recognisable to ciEnTete, since a filled-in template comes back through it.
    const auto row = [](std::initializer_list<const char*> cells) {
        QVariantList out;
        for (const char* cell : cells)
            out.append(QString::fromUtf8(cell));
        return out;
    };
    return {
        row({"Type", "Nom", "Catégorie", "Prix de vente", "Prix d'achat", "Devise", "TVA %", "Stock", "Code-barres",
             "Référence", "Actif"}),
        row({"Produit", "Terminal de paiement TPE-100", "Terminaux", "349.90", "260", "USD", "", "12", "", "TPE-100",
             "Oui"}),
        row({"Produit", "Rouleau papier thermique 57mm", "Consommables", "1500", "900", "CDF", "16", "340", "", "",
             "Oui"}),
        row({"Service", "Installation et paramétrage", "Prestations", "50", "0", "USD", "", "", "", "", "Oui"}),
        row({"Service", "Formation utilisateur (2 h)", "", "35", "", "USD", "0", "", "", "", "Oui"}),
    };
}

QList<QVariantList> ciInstructionRows()
{
    // Each row follows the four columns Colonne, Obligatoire, explanation and example. What they
    // say about blank cells and matching describes the code here and must change with it.
    const auto row = [](std::initializer_list<const char*> cells) {
        QVariantList out;
        for (const char* cell : cells)
            out.append(QString::fromUtf8(cell));
        return out;
    };
    QList<QVariantList> rows = {
        row({"Colonne", "Obligatoire", "Ce qu'il faut y écrire", "Exemple"}),
        row({"Type", "Oui",
             "Produit ou Service. Un PRODUIT a un stock qui se décrémente à la vente ; un SERVICE n'en a pas. Vide = "
             "Produit.",
             "Produit"}),
        row({"Nom", "Oui",
             "Le libellé que verront vos agents et vos clients, sur les devis comme sur les factures.",
             "Terminal de paiement TPE-100"}),
        row({"Catégorie", "Non",
             "Le nom de la famille. Si elle n'existe pas encore chez vous, elle SERA CRÉÉE automatiquement. Écrivez "
             "toujours le même nom pour la même famille.",
             "Terminaux"}),
        row({"Prix de vente", "Non", "Ce que paie le client. Sans séparateur de milliers : écrivez 1500, pas 1.500.",
             "349.90"}),
        row({"Prix d'achat", "Non",
             "Votre coût de revient. Il ne figure sur AUCUN document remis au client — il ne sert qu'à calculer votre "
             "marge.",
             "260"}),
        row({"Devise", "Non", "USD ou CDF. Vide = USD.", "USD"}),
        row({"TVA %", "Non",
             "LAISSEZ VIDE pour appliquer le taux de votre entreprise. Écrivez 0 seulement si l'article est EXONÉRÉ : "
             "vide et zéro ne veulent pas dire la même chose.",
             ""}),
        row({"Stock", "Non",
             "Quantité en main, pour les produits uniquement. Indicatif : le stock qui fait foi se tient dans l'écran "
             "Stock.",
             "12"}),
        row({"Code-barres", "Non",
             "Si vous en avez un, mettez-le : c'est lui qui évite les doublons quand vous réimporterez le même "
             "fichier. Sinon Zerya en génère un.",
             ""}),
        row({"Référence", "Non", "Votre code article interne, s'il existe. Sinon Zerya en génère un.", "TPE-100"}),
        row({"Actif", "Non",
             "Oui ou Non. Vide = Oui. Un article inactif reste dans l'historique mais ne se propose plus à la vente.",
             "Oui"}),
        QVariantList{},
    };
    // The notes are one-cell rows placed after an empty row, which separates them from the column
    // list.
    for (const char* note :
         {"Ne supprimez pas la première ligne : c'est elle qui nomme les colonnes.",
          "Vous pouvez déplacer les colonnes ou en retirer : Zerya les reconnaît par leur nom, pas par leur position.",
          "Réimporter le même fichier ne crée pas de doublon — les articles déjà connus sont mis à jour (rapprochement "
          "par code-barres, puis référence, puis nom).",
          "La photo d'un article ne s'importe pas depuis un tableur : elle s'ajoute depuis la fiche, dans Zerya. Un "
          "import ne l'efface jamais.",
          "Les catégories nommées ici et inconnues de votre catalogue seront créées automatiquement."})
        rows.append(QVariantList{QString::fromUtf8(note)});
    return rows;
}

} // namespace

AnalyseCatalogue analyserCatalogue(const QByteArray& bytes)
{
    // Comes before any parsing, so an oversized file is refused without being unpacked.
    services::refuseOversizedFile(bytes);
    return ciComprendre(ciReadRows(bytes));
}

// Decides for each line whether it creates an item or updates one, without touching the store. The
// order inside the loop matters: repeats within the file are dropped first, then the line is
// matched, and only then is its category resolved.
PlanImport planifierImport(const AnalyseCatalogue& analyse, const QList<models::ProductCategory>& categories,
                           const QList<models::CatalogItem>& existants, const std::function<QString()>& nouveauCode)
{
    // An empty function falls back to the standard generator; passing one makes the codes
    // predictable.
    const std::function<QString()> code = nouveauCode ? nouveauCode : std::function<QString()>(&models::CatalogItem::newCode);
    PlanImport plan;
    plan.erreurs = analyse.erreurs;
    plan.colonneTypeAbsente = analyse.colonneTypeAbsente();

    CiCategories known(categories, code);
    // The maps hold pointers into existants, which stays unchanged for the whole call. For each
    // key the first item found is kept.
    QHash<QString, const models::CatalogItem*> byBarcode, byReference, byNatureName;
    for (const models::CatalogItem& item : existants) {
        const QString barcode = item.barcode.trimmed();
        const QString reference = item.idProduit.trimmed();
        if (!barcode.isEmpty() && !byBarcode.contains(barcode))
            byBarcode.insert(barcode, &item);
        if (!reference.isEmpty() && !byReference.contains(reference))
            byReference.insert(reference, &item);
        const QString key = ciNatureNameKey(item);
        if (!byNatureName.contains(key))
            byNatureName.insert(key, &item);
    }

    const bool hasDevise = analyse.colonnes.contains(QStringLiteral("devise"));
    const bool hasActive = analyse.colonnes.contains(QStringLiteral("active"));
    const bool hasTva = analyse.colonnes.contains(QStringLiteral("tva"));
    QHash<QString, qsizetype> seen; // key within the file → first line's numero
    for (const LigneCatalogue& ligne : analyse.lignes) {
        models::CatalogItem item = ligne.item;
        item.barcode = item.barcode.trimmed();
        item.idProduit = item.idProduit.trimmed();
        const QString natureName = ciNatureNameKey(item);
        // The strongest identifier present becomes the key, and the prefix keeps the kinds apart:
        // barcode "100" and reference "100" give "b:100" and "r:100" and do not clash.
        const QString key = !item.barcode.isEmpty()     ? QStringLiteral("b:") + item.barcode
                            : !item.idProduit.isEmpty() ? QStringLiteral("r:") + item.idProduit
                                                        : QStringLiteral("n:") + natureName;
        // The first line with a key wins. Later ones are reported with the number of that first
        // line and take no part in the plan.
        if (const auto it = seen.constFind(key); it != seen.constEnd()) {
            plan.erreurs.append(QStringLiteral("Ligne %1 (%2) : déjà présente ligne %3 du fichier, ignorée.")
                                    .arg(QString::number(ligne.numero), item.name, QString::number(*it)));
            continue;
        }
        seen.insert(key, ligne.numero);

        // Tries barcode, then reference, then nature and name, going on whenever one finds
        // nothing. A line with a new barcode can thus still match an old item by name and give it
        // that barcode. value() returns a null pointer for an absent key.
        const models::CatalogItem* existing = nullptr;
        if (!item.barcode.isEmpty())
            existing = byBarcode.value(item.barcode);
        if (!existing && !item.idProduit.isEmpty())
            existing = byReference.value(item.idProduit);
        if (!existing)
            existing = byNatureName.value(natureName);

        // Resolved after the duplicate test, so an ignored line does not create a category.
        const QString categorie = known.codePour(ligne);
        // Counts product lines that bring a non-zero quantity, in creations and updates alike.
        if (item.isProduct() && item.qte != 0)
            ++plan.quantitesHorsStock;
        if (!existing) {
            item.id.clear();
            item.idCategorie = categorie;
            // Generated codes fill the blanks of new items only; an update keeps the codes already
            // stored.
            if (item.barcode.isEmpty())
                item.barcode = code();
            if (item.idProduit.isEmpty())
                item.idProduit = code();
            plan.creations.append(item);
            continue;
        }
        const models::CatalogItem& e = *existing;
        // Starts from an empty item, so every field to be preserved has to be copied explicitly; a
        // new field in CatalogItem needs a line here or updates will reset it.
        models::CatalogItem update;
        update.id = e.id;
        update.nature = item.nature;
        update.name = item.name;
        update.idCategorie = categorie.isEmpty() ? e.idCategorie : categorie;
        update.categoryName = categorie.isEmpty() ? e.categoryName : item.categoryName;
        update.barcode = item.barcode.isEmpty() ? e.barcode : item.barcode;
        update.idProduit = item.idProduit.isEmpty() ? e.idProduit : item.idProduit;
        // Zero and blank both read as 0 and keep the stored price: with 50 stored, a cell of 60
        // gives 60, while 0 or nothing leaves 50. The quantity follows the same rule.
        update.pa = item.pa != 0 ? item.pa : e.pa;
        update.pv = item.pv != 0 ? item.pv : e.pv;
        update.qte = item.isProduct() && item.qte != 0 ? item.qte : e.qte;
        // These three fields depend on the column, not the cell. With a currency column a blank
        // cell means USD and replaces the stored currency; without the column the stored one
        // stays.
        update.devise = hasDevise ? item.devise : e.devise;
        update.active = hasActive ? item.active : e.active;
        // With a VAT column, a blank cell clears the item's own rate, which appliquerImport turns
        // into a field deletion.
        update.tvaPercent = hasTva ? item.tvaPercent : e.tvaPercent;
        // The file has no column for these, so they are carried over from the stored item.
        update.crmId = e.crmId;
        update.inCrm = e.inCrm;
        update.photoUrl = e.photoUrl;
        plan.misesAJour.append(update);
    }

    plan.nouvellesCategories = known.nouvelles();
    // Names come from existing and new categories together, as an item may point to either. This
    // has to wait until the loop has created them all.
    QHash<QString, QString> names;
    for (const models::ProductCategory& c : categories)
        names.insert(c.id, c.name);
    for (const models::ProductCategory& c : plan.nouvellesCategories)
        names.insert(c.id, c.name);
    ciNommer(plan.creations, names);
    ciNommer(plan.misesAJour, names);
    return plan;
}

// Removes a currency or percent sign at either end, then lets lireMontantSaisi judge the rest:
// "$349.90" leaves "349.90" and "16 %" leaves "16 ". Both ends are handled in one call, so "$50
// USD" leaves "50 ". Other text stays in place for the reader to refuse.
models::MontantSaisi lireMontantCatalogue(const QString& text, const models::ReglesMontant& regles)
{
    // A unit written beside the number in the sheet, not part of it.
    static const QRegularExpression unit(QStringLiteral("^\\s*[$€]|(%|\\$|€|\\b(?:FC|CDF|USD))\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return models::lireMontantSaisi(QString(text).remove(unit), regles);
}

std::optional<double> lireMontant(const QString& text)
{
    // The short form for callers that need no error text: blank and unreadable both give nothing,
    // while a written 0 gives 0.
    const models::MontantSaisi lu = lireMontantCatalogue(text);
    if (lu.vide || !lu.ok())
        return std::nullopt;
    return lu.valeur;
}

QByteArray construireModeleCatalogue()
{
    const services::SpreadsheetHeaderStyle header{QStringLiteral("FFFFFFFF"), QStringLiteral("FFE4322B")};
    services::SpreadsheetSheet produits;
    produits.name = QStringLiteral("Produits & services");
    produits.rows = ciTemplateRows();
    // One width per column, eleven here and four for the instructions, in the order of the row
    // builders.
    produits.columnWidths = {16, 32, 16, 16, 16, 16, 16, 16, 16, 16, 16};
    produits.header = header;
    services::SpreadsheetSheet modeDEmploi;
    // ciReadRows skips a sheet by this name; under another one the instructions would be read as
    // products.
    modeDEmploi.name = QStringLiteral("Mode d'emploi");
    modeDEmploi.rows = ciInstructionRows();
    modeDEmploi.columnWidths = {18, 12, 90, 28};
    modeDEmploi.header = header;
    return services::writeXlsx({produits, modeDEmploi});
}

// Writes the plan in order: categories, creations, updates. The plan is taken by value because the
// coroutine uses it across several waits. Batches are committed one after another, so if one fails
// those before it remain written; matching then finds their items when the file is planned again.
QCoro::Task<ImportCounts> CatalogRepository::appliquerImport(PlanImport plan) const
{
    // Categories go first, so no item is written with an id whose category has yet to be stored.
    if (!plan.nouvellesCategories.isEmpty()) {
        const CategoryRepository categories(m_tenantId, m_documents);
        co_await categories.saveMany(plan.nouvellesCategories);
    }
    const cloud::CollectionReference catalog = m_documents->collection(cloudpath::catalog(m_tenantId));
    ImportCounts counts;
    for (qsizetype start = 0; start < plan.creations.size(); start += kImportBatchSize) {
        cloud::WriteBatch batch = m_documents->batch();
        // The last batch may be shorter: with 1000 items and a batch size of 400, the ranges are 0
        // to 400, 400 to 800 and 800 to 1000.
        const qsizetype end = std::min<qsizetype>(start + kImportBatchSize, plan.creations.size());
        for (qsizetype i = start; i < end; ++i) {
            QVariantMap data = plan.creations.at(i).toMap();
            // Set on creations only, with the server's time instead of this machine's clock.
            data.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
            batch.set(catalog.newDoc(), data);
        }
        co_await batch.commit();
        // Added after the commit, so the count covers batches that went through.
        counts.crees += static_cast<int>(end - start);
    }
    for (qsizetype start = 0; start < plan.misesAJour.size(); start += kImportBatchSize) {
        cloud::WriteBatch batch = m_documents->batch();
        const qsizetype end = std::min<qsizetype>(start + kImportBatchSize, plan.misesAJour.size());
        for (qsizetype i = start; i < end; ++i) {
            const models::CatalogItem& item = plan.misesAJour.at(i);
            QVariantMap data = item.toMap();
            // No rate of its own: back to the workspace's, whatever was stored.
            if (!item.tvaPercent)
                data.insert(QStringLiteral("tvaPercent"), cloud::FieldValue::deleteField());
            batch.set(catalog.doc(item.id), data, true);
        }
        co_await batch.commit();
        counts.majs += static_cast<int>(end - start);
    }
    co_return counts;
}

} // namespace zerya::data
