#include "operations/ui/collections/operations_list_model.h"

#include "base/background.h"
#include "base/clock.h"
#include "operations/ui/collections_actions/operation_texts.h"
#include "common/theme/zerya_theme.h"
#include "operations/models/tva_report.h"
#include "widgets/controls/zerya_search_field.h"

#include <algorithm>
#include <limits>

namespace zerya::operations {

namespace {

QString opsModelLigne(const models::OperationLine& line)
{
    const QString name = line.name.trimmed();
    return line.qte > 1 ? QString::number(line.qte) + QStringLiteral(" × ") + name : name;
}

} // namespace

QString produitsTexte(const models::FieldOperation& op)
{
    QStringList texts;
    for (const models::OperationLine& line : op.lines)
        if (!line.name.trimmed().isEmpty())
            texts << opsModelLigne(line);
    if (texts.isEmpty())
        return {};
    if (texts.size() == 1)
        return texts.first();
    const qsizetype others = texts.size() - 1;
    return texts.first() + QStringLiteral(" + ") + QString::number(others) + QStringLiteral(" autre") +
           (others >= 2 ? QStringLiteral("s") : QString());
}

TuileOperation tuile(const models::FieldOperation& op, const QDateTime& now)
{
    TuileOperation t;
    t.icon = ui::encaissements::iconeGenre(op.kind);
    t.colour = ui::encaissements::couleurGenre(op);
    t.title = !op.client.entreprise.isEmpty() ? op.client.entreprise
              : !op.contactName.isEmpty()     ? op.contactName
                                              : op.phone;
    t.summary = ui::encaissements::libelleGenre(op.kind) + QStringLiteral(" · ") +
                ui::encaissements::montantsJoints(op.paidByCurrency());
    const models::MontantsParDevise left = op.remainingByCurrency();
    if (!left.isEmpty())
        t.summary += QStringLiteral(" · reste ") + ui::encaissements::montantsJoints(left);
    t.products = produitsTexte(op);
    t.date = jourTexte(op.createdAt) + QLatin1Char(' ') + heureTexte(op.createdAt);
    t.details = op.userName;
    if (!op.paymentModeLabel.isEmpty())
        t.details += QStringLiteral(" · ") + op.paymentModeLabel;
    if (!op.idSuc.isEmpty())
        t.details += QStringLiteral(" · PDV ") + op.idSuc;
    if (!op.city.isEmpty())
        t.details += QStringLiteral(" · 🏢 ") + op.city;
    t.meta = t.date + QStringLiteral(" · ") + t.details;
    t.kind = ui::encaissements::libelleGenre(op.kind);
    t.total = ui::encaissements::montantsJoints(op.totalsByCurrency());
    t.paid = ui::encaissements::montantsJoints(op.paidByCurrency());
    if (!left.isEmpty())
        t.left = QStringLiteral("reste ") + ui::encaissements::montantsJoints(left);
    if (op.expiredAt(now))
        t.late = op.kind == models::OperationKind::invoice
                     ? QStringLiteral("⏰ Paiement en retard")
                     : QStringLiteral("⏰ Avance expirée — le client n'a pas commandé");
    if (op.crmError)
        t.dosra = QStringLiteral("Dosra : ") + *op.crmError;
    return t;
}

OperationRowLayout operationRowLayout(const QRect& row)
{
    constexpr int kQuickWidth = 150;
    constexpr int kMenuWidth = 36;
    constexpr int kDateWidth = 130;
    constexpr int kAmountWidth = 130;
    constexpr int kStateWidth = 170;
    constexpr int kClientWidthMax = 420;
    using namespace theme;
    OperationRowLayout out;
    const QRect r = row.adjusted(space::m, space::s - 2, -space::m, -(space::s - 2));
    out.menu = QRect(row.right() - space::m - kMenuWidth, row.top() + space::s, kMenuWidth, row.height() - 2 * space::s);
    out.quick = QRect(out.menu.left() - kQuickWidth, out.menu.top(), kQuickWidth, out.menu.height());
    out.disc = QRect(r.left(), r.top() + space::xs, 40, 40);
    const int textLeft = out.disc.right() + space::m;
    const QRect text(textLeft, r.top(), out.quick.left() - textLeft, r.height());
    out.columns = text.width() >= theme::kColumnsFromWidth;
    if (!out.columns) {
        out.text = text;
        return out;
    }
    const int gap = space::m;
    int x = text.left();
    out.date = QRect(x, text.top(), kDateWidth, text.height());
    x += kDateWidth + gap;
    // The client takes what is left up to a readable measure; the state the rest.
    const int clientWidth =
        std::min(kClientWidthMax, text.width() - kDateWidth - 2 * kAmountWidth - kStateWidth - 4 * gap);
    out.text = QRect(x, text.top(), clientWidth, text.height());
    x += clientWidth + gap;
    out.total = QRect(x, text.top(), kAmountWidth, text.height());
    x += kAmountWidth + gap;
    out.paid = QRect(x, text.top(), kAmountWidth, text.height());
    x += kAmountWidth + gap;
    out.state = QRect(x, text.top(), text.right() + 1 - x, text.height());
    return out;
}

void OperationsListModel::setOperations(QList<models::FieldOperation> operations)
{
    m_all = std::move(operations);
    m_drapeaux.clear();
    m_echeance.clear();
    m_debut.clear();
    m_devise.clear();
    m_montant.clear();
    m_sorte.clear();
    const size_t n = static_cast<size_t>(m_all.size());
    m_drapeaux.reserve(n);
    m_echeance.reserve(n);
    m_debut.reserve(n + 1);
    m_devise.reserve(n * 4);
    m_montant.reserve(n * 4);
    m_sorte.reserve(n * 4);
    for (const models::FieldOperation& op : std::as_const(m_all))
        ajouterFaits(op);
    m_debut.push_back(static_cast<int>(m_montant.size()));
    m_recherche.clear();
    // The search texts are drawn on the thread pool while the list is shown.
    m_rechercheAVenir = startInBackground([all = m_all] {
        QList<QString> out;
        out.reserve(all.size());
        for (const models::FieldOperation& op : all)
            out << operations::texteRecherche(op);
        return out;
    });
    m_parId.clear();
    m_parIdPret = false;
    m_produitCle.clear();
    m_promoCle.clear();
    m_baseValide = false;
    recompute();
}

void OperationsListModel::ajouterFaits(const models::FieldOperation& op)
{
    auto ajouter = [this](const QString& code, double amount, quint8 sorte) {
        qsizetype at = m_devises.indexOf(code);
        if (at < 0) {
            at = m_devises.size();
            m_devises << code;
        }
        m_devise.push_back(static_cast<int>(at));
        m_montant.push_back(amount);
        m_sorte.push_back(sorte);
    };
    const bool facture = op.kind == models::OperationKind::invoice;
    // What is left, drawn once: it tells whether the invoice is settled and what it still owes.
    const models::MontantsParDevise left = facture ? op.remainingByCurrency() : models::MontantsParDevise();
    const bool impaye = facture && !op.settledAt && !left.isEmpty();
    quint8 d = 0;
    if (op.kind == models::OperationKind::demo)
        d |= kDemo;
    if (op.kind == models::OperationKind::sale)
        d |= kVente;
    if (facture)
        d |= kFacture;
    if (impaye)
        d |= kImpaye;
    // aValider, with the settlement already known.
    if (!op.cashEnteredAt && !op.crmSynced && (!facture || !impaye || op.paid > 0))
        d |= kAValider;
    if (op.kind == models::OperationKind::demo || impaye)
        d |= kEcheable;
    qint64 echeance = 0;
    if (op.dueDate) {
        d |= kEcheance;
        echeance = op.dueDate->isValid() ? op.dueDate->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }
    m_drapeaux.push_back(d);
    m_echeance.push_back(echeance);
    m_debut.push_back(static_cast<int>(m_montant.size()));
    for (const models::OperationLine& line : op.lines)
        ajouter(line.devise, montantHtLigne(op, line), 0);
    const models::MontantsParDevise paid = op.paidByCurrency();
    for (const QString& code : paid.keys())
        ajouter(code, paid.value(code), 1);
    if (facture && !op.settledAt) {
        for (const QString& code : left.keys())
            ajouter(code, left.value(code), 2);
    }
}

void OperationsListModel::setFiltres(OperationsFiltres filtres)
{
    m_filtres = std::move(filtres);
    recompute();
}

void OperationsListModel::setFile(QList<models::ArgentEnFile> queued)
{
    m_queued = std::move(queued);
    recompute();
}

void OperationsListModel::setPeriode(const QDateTime& from, const QDateTime& to)
{
    m_from = from;
    m_to = to;
    recompute();
}

void OperationsListModel::setUser(const QString& uid, const QString& name)
{
    m_uid = uid;
    m_userName = name;
}

void OperationsListModel::setNow(const QDateTime& now)
{
    m_now = now;
}

QList<models::FieldOperation> OperationsListModel::shown() const
{
    QList<models::FieldOperation> out;
    out.reserve(m_shown.size());
    for (int i : m_shown)
        out << m_all.at(i);
    return out;
}

const TuileOperation& OperationsListModel::tuileAt(int row) const
{
    auto it = m_tuiles.find(row);
    if (it == m_tuiles.end())
        it = m_tuiles.insert(row, tuile(shownAt(row), m_now));
    return *it;
}

int OperationsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant OperationsListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_shown.size()))
        return {};
    if (role == Qt::DisplayRole)
        return tuileAt(index.row()).title;
    if (role == OperationIndexRole)
        return m_shown.at(index.row());
    return {};
}

const QString& OperationsListModel::texteRecherche(int i) const
{
    if (m_recherche.size() != m_all.size() && m_rechercheAVenir.isValid()) {
        m_rechercheAVenir.waitForFinished();
        if (m_rechercheAVenir.resultCount() > 0)
            m_recherche = m_rechercheAVenir.result();
        m_rechercheAVenir = {};
    }
    if (m_recherche.size() != m_all.size()) {
        m_recherche.clear();
        m_recherche.reserve(m_all.size());
        for (const models::FieldOperation& op : m_all)
            m_recherche << operations::texteRecherche(op);
    }
    return m_recherche.at(i);
}

const QList<bool>& OperationsListModel::masque(const QString& id, const QString& name, QString& cle,
                                               QList<bool>& masque) const
{
    const QString wanted = id + QChar(0) + name;
    if (cle == wanted && masque.size() == m_all.size())
        return masque;
    cle = wanted;
    masque.clear();
    masque.reserve(m_all.size());
    for (const models::FieldOperation& op : m_all)
        masque << std::any_of(op.lines.begin(), op.lines.end(),
                              [&](const models::OperationLine& line) { return ligneEst(line, id, name); });
    return masque;
}

void OperationsListModel::calculerBase()
{
    const QString query = m_filtres.recherche.trimmed();
    const QString q = query.isEmpty() ? QString() : ui::ZeryaSearchField::normalise(query);
    const bool memePerimetre = m_baseValide && m_baseScope == m_filtres.scope &&
                               m_baseSuccursale == m_filtres.succursale && m_baseSeesAll == m_filtres.seesAll;
    if (memePerimetre && q == m_baseRecherche)
        return;
    // A longer query only narrows what the shorter one matched.
    const bool affine = memePerimetre && !m_baseTout && !m_baseRecherche.isEmpty() && q.contains(m_baseRecherche);
    const bool perimetreOuvert = !m_filtres.scope.isWalled() && m_filtres.succursale.isEmpty();
    // A line break would match across two texts: that query takes the texts one by one.
    const bool parLigne = q.contains(QLatin1Char('\n'));
    const QString* textes = q.isEmpty() || parLigne || m_all.isEmpty() ? nullptr : &texteRecherche(0);
    auto garde = [&](int i) {
        if (!perimetreOuvert && !affine && !dansLePerimetre(m_all.at(i), m_filtres))
            return false;
        if (q.isEmpty())
            return true;
        return textes ? textes[i].contains(q) : dansLaBase(m_all.at(i), m_filtres);
    };
    m_baseScope = m_filtres.scope;
    m_baseSuccursale = m_filtres.succursale;
    m_baseSeesAll = m_filtres.seesAll;
    m_baseRecherche = q;
    m_baseValide = true;
    m_baseTout = perimetreOuvert && q.isEmpty();
    if (m_baseTout) {
        m_base.clear();
        return;
    }
    std::vector<int> base;
    if (affine) {
        for (int i : m_base)
            if (garde(i))
                base.push_back(i);
    } else {
        base.reserve(static_cast<size_t>(m_all.size()));
        for (int i = 0; i < m_all.size(); ++i)
            if (garde(i))
                base.push_back(i);
    }
    m_base = std::move(base);
}

void OperationsListModel::recompute()
{
    const QDateTime now = m_now.isValid() ? m_now : zerya::now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    beginResetModel();
    calculerBase();
    m_shown.clear();
    m_tuiles.clear();
    m_comptes = {};
    m_estAffiche.assign(static_cast<size_t>(m_all.size()), 0);
    const QString& k = m_filtres.kind;
    const QList<bool>* promo = m_filtres.campagne.isSet()
                                   ? &masque(m_filtres.campagne.productId, m_filtres.campagne.productName, m_promoCle,
                                             m_promoMasque)
                                   : nullptr;
    const QList<bool>* produit =
        m_filtres.produit ? &masque(m_filtres.produit->id, m_filtres.produit->name, m_produitCle, m_produitMasque)
                          : nullptr;
    const bool* promoAt = promo ? promo->constData() : nullptr;
    const bool* produitAt = produit ? produit->constData() : nullptr;
    // The kind as flags: an operation is kept when it has any of `veut`.
    enum class Genre { tout, drapeau, promo, produit, expire };
    Genre genre = Genre::tout;
    quint8 veut = 0;
    if (k == QLatin1String("demo"))
        genre = Genre::drapeau, veut = kDemo;
    else if (k == QLatin1String("sale"))
        genre = Genre::drapeau, veut = kVente;
    else if (k == QLatin1String("promo"))
        genre = Genre::promo;
    else if (k == QLatin1String("produit"))
        genre = Genre::produit;
    else if (k == QLatin1String("impaye"))
        genre = Genre::drapeau, veut = kImpaye;
    else if (k == QLatin1String("expire"))
        genre = Genre::expire;
    else if (k == QLatin1String("crm"))
        genre = Genre::drapeau, veut = kAValider;
    const quint8* drapeaux = m_drapeaux.data();
    const qint64* echeance = m_echeance.data();
    char* affiche = m_estAffiche.data();
    const int n = static_cast<int>(m_all.size());
    const int* base = m_base.data();
    const int count = m_baseTout ? n : static_cast<int>(m_base.size());
    m_shown.reserve(static_cast<size_t>(count));
    ComptesFiltres c;
    for (int b = 0; b < count; ++b) {
        const int i = m_baseTout ? b : base[b];
        const quint8 d = drapeaux[i];
        const bool estPromo = promoAt && promoAt[i];
        const bool estProduit = produitAt && produitAt[i];
        const bool expire = (d & kEcheable) && (d & kEcheance) && nowMs > echeance[i];
        c.promo += estPromo;
        c.produit += estProduit;
        c.impaye += (d & kImpaye) != 0;
        c.expire += expire;
        c.crm += (d & kAValider) != 0;
        bool garde = true;
        switch (genre) {
        case Genre::tout:
            break;
        case Genre::drapeau:
            garde = (d & veut) != 0;
            break;
        case Genre::promo:
            garde = estPromo;
            break;
        case Genre::produit:
            garde = estProduit;
            break;
        case Genre::expire:
            garde = expire;
            break;
        }
        if (garde) {
            m_shown.push_back(i);
            affiche[i] = 1;
        }
    }
    c.base = count;
    m_comptes = c;
    const auto estAffichee = [this](const QString& id) {
        if (!m_parIdPret) {
            m_parIdPret = true;
            m_parId.clear();
            m_parId.reserve(m_all.size());
            for (int i = 0; i < m_all.size(); ++i)
                m_parId.insert(m_all.at(i).id, i);
        }
        const auto it = m_parId.constFind(id);
        return it != m_parId.constEnd() && m_estAffiche[static_cast<size_t>(*it)];
    };
    m_retenues = operations::fileRetenue(m_queued, m_from, m_to, m_filtres, estAffichee, m_uid, m_userName, now);
    m_totaux = totauxAffiches();
    endResetModel();
    emit recomputed();
}

TotauxOperations OperationsListModel::totauxAffiches() const
{
    // Sums per currency, the currencies in the order they were first added,
    // as operations::totaux over the shown list adds them.
    const size_t devises = static_cast<size_t>(m_devises.size());
    std::vector<double> sommes(3 * devises, 0.0);
    std::vector<char> vus(3 * devises, 0);
    std::vector<int> ordre[3];
    double* somme = sommes.data();
    char* vu = vus.data();
    auto ajouter = [&](int sorte, int devise, double amount) {
        const size_t at = static_cast<size_t>(sorte) * devises + static_cast<size_t>(devise);
        if (!vu[at]) {
            vu[at] = 1;
            ordre[sorte].push_back(devise);
        }
        somme[at] += amount;
    };
    TotauxOperations t;
    const std::optional<ProduitFiltre> vise = produitVise(m_filtres);
    if (vise)
        t.unitesVendues = 0;
    t.operations = static_cast<int>(m_shown.size());
    const int* debut = m_debut.data();
    const int* devise = m_devise.data();
    const double* montant = m_montant.data();
    const quint8* sorte = m_sorte.data();
    for (const int i : m_shown) {
        int e = debut[i];
        const int fin = debut[i + 1];
        if (vise) {
            const models::FieldOperation& op = m_all.at(i);
            for (const models::OperationLine& line : op.lines) {
                if (ligneEst(line, vise->id, vise->name)) {
                    ajouter(0, devise[e], montant[e]);
                    *t.unitesVendues += line.qte;
                }
                ++e;
            }
        }
        for (; e < fin; ++e)
            ajouter(sorte[e], devise[e], montant[e]);
    }
    models::MontantsParDevise* cartes[3] = {&t.ventes, &t.encaisse, &t.reste};
    for (int s = 0; s < 3; ++s)
        for (const int d : ordre[s])
            cartes[s]->insert(m_devises.at(d), sommes[static_cast<size_t>(s) * devises + static_cast<size_t>(d)]);
    for (const models::ArgentEnFile& row : m_retenues)
        t.encaisse[row.devise] += row.amount;
    return t;
}

} // namespace zerya::operations
