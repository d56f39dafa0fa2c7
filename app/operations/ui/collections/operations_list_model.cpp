/*
 * Keeps a snapshot of operations beside parallel arrays of facts drawn from them, and filters,
 * counts and sums from those arrays rather than from the operations. A new snapshot carries over
 * the facts of unchanged operations, draws a first share of the others at once and leaves the rest
 * to the thread pool, whose result is merged when it arrives. The setters for list, filters, queue
 * and period all end in one recompute, which rebuilds the base list, the shown rows, the chip
 * counts, the retained queue and the totals inside a single model reset. The setters for user and
 * time only store their values, so they must come before one that recomputes. Rows are then handed
 * to the view page by page, and their tiles are drawn on demand.
 */
#include "operations/ui/collections/operations_list_model.h"

#include "base/background.h"
#include "base/completion.h"
#include "base/guarded_await.h"
#include "base/clock.h"
#include "common/models/montant_texte.h"
#include "operations/ui/collections_actions/operation_texts.h"
#include "common/theme/zerya_theme.h"
#include "operations/models/tva_report.h"
#include "widgets/basics/paged_rows.h"
#include "widgets/controls/zerya_search_field.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QStringMatcher>

#include <algorithm>
#include <limits>

namespace zerya::operations {

namespace {

// A quantity of 1 or less gives the bare name; 3 of "Thé" gives "3 × Thé".
QString opsModelLigne(const models::OperationLine& line)
{
    const QString name = line.name.trimmed();
    return line.qte > 1 ? QString::number(line.qte) + QStringLiteral(" × ") + name : name;
}

} // namespace

// Lines with a blank name are neither shown nor counted among the others. Three named lines, the
// first with quantity 2 of "Thé", give "2 × Thé + 2 autres"; two named lines end in "+ 1 autre",
// and no named line gives an empty text.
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

// Builds the texts of one row. `now` only decides the late mark, so a tile kept by the model is as
// old as the time it was drawn with.
TuileOperation tuile(const models::FieldOperation& op, const QDateTime& now)
{
    TuileOperation t;
    t.icon = ui::encaissements::iconeGenre(op.kind);
    t.colour = ui::encaissements::couleurGenre(op);
    // The first non-empty of company, contact and phone becomes the title; it stays empty when all
    // three are.
    t.title = !op.client.entreprise.isEmpty() ? op.client.entreprise
              : !op.contactName.isEmpty()     ? op.contactName
                                              : op.phone;
    t.summary = ui::encaissements::libelleGenre(op.kind) + QStringLiteral(" · ") +
                models::montantsTexte(op.paidByCurrency());
    // Drawn once because both the summary and the separate amount use it; an empty map leaves out
    // "reste" in both places.
    const models::MontantsParDevise left = op.remainingByCurrency();
    if (!left.isEmpty())
        t.summary += QStringLiteral(" · reste ") + models::montantsTexte(left);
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
    t.total = models::montantsTexte(op.totalsByCurrency());
    t.paid = models::montantsTexte(op.paidByCurrency());
    if (!left.isEmpty())
        t.left = QStringLiteral("reste ") + models::montantsTexte(left);
    // Whether it is late is left to expiredAt; the kind only picks the wording, and anything that
    // is not an invoice gets the text about the advance.
    if (op.expiredAt(now))
        t.late = op.kind == models::OperationKind::invoice
                     ? QStringLiteral("⏰ Paiement en retard")
                     : QStringLiteral("⏰ Avance expirée — le client n'a pas commandé");
    if (op.crmError)
        t.dosra = QStringLiteral("Dosra : ") + *op.crmError;
    return t;
}

// Places the parts from both edges inwards: menu and quick action from the right, disc from the
// left, and the text in what remains. Painting and hit testing agree only if they take their
// rectangles from the same row rectangle.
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
    // In a narrow row the whole text area goes to `text`, and date, total, paid and state keep
    // their default rectangles, so `columns` must be read before using them.
    if (!out.columns) {
        out.text = text;
        return out;
    }
    // The fixed columns take 130 + 2 × 130 + 170 = 560 plus four gaps. A text area of 900
    // therefore leaves the client 340 less the gaps, and a very wide one stops at 420.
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
    // QRect::right() is the last pixel inside, hence the + 1. The state gets exactly its 170 while
    // the client is below its maximum, and the surplus beyond that.
    out.state = QRect(x, text.top(), text.right() + 1 - x, text.height());
    return out;
}

// Gives each currency code a small number so that amounts can be summed in plain arrays. Codes are
// only ever appended, so a number stays valid across snapshots; the mutex is needed because the
// model and the pool task share one instance.
class OperationsListModel::Devises {
public:
    // The search and the append happen under one lock, otherwise two threads meeting a new code
    // together could give it two numbers.
    int index(const QString& code)
    {
        const QMutexLocker lock(&m_mutex);
        qsizetype at = m_codes.indexOf(code);
        if (at < 0) {
            at = m_codes.size();
            m_codes << code;
        }
        return static_cast<int>(at);
    }
    // Returns a copy, so a code added by a running task afterwards does not disturb the caller.
    // Amounts already placed in the model have numbers below the size of this copy.
    QStringList codes() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_codes;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_codes;
};

namespace {

// A list longer than this is freed on the thread pool.
constexpr int kOpsModelLongue = 1000;
// How far an unchanged operation is looked for around its last place before asking by id.
constexpr int kOpsModelFenetre = 8;


} // namespace

OperationsListModel::OperationsListModel(QObject* parent)
    : QAbstractListModel(parent), m_devises(std::make_shared<Devises>()),
      m_lotGuet(new QFutureWatcher<LotFaits>(this))
{
    // A finish only counts while a lot is still awaited and the current future has really ended;
    // setOperations may have taken the result or dropped the lot in the meantime.
    connect(m_lotGuet, &QFutureWatcher<LotFaits>::finished, this, [this] {
        if (m_lotEnCours && m_lotAVenir.isFinished())
            lotArrive();
    });
}

// Wakes the coroutines suspended in attendreComplet with an exception, since no later lot could
// finish their wait.
OperationsListModel::~OperationsListModel()
{
    if (m_complet)
        m_complet->finish(std::make_exception_ptr(OwnerGone{}));
}

// Draws the facts of one operation from its arguments alone, touching no member, which is what
// lets the pool task run it. Amounts are appended, so the caller notes the size of `montants`
// before and after to know the range; the other outputs are overwritten.
void OperationsListModel::tirerFaits(const models::FieldOperation& op, Devises& devises, quint8& drapeaux,
                                     qint64& echeance, std::vector<MontantFait>& montants, QString& recherche)
{
    const bool facture = op.kind == models::OperationKind::invoice;
    // What is left, drawn once: it tells whether the invoice is settled and what it still owes.
    const models::MontantsParDevise left = facture ? op.remainingByCurrency() : models::MontantsParDevise();
    // An invoice counts as unpaid only without a settlement date and with something left, so a
    // remainder on an invoice marked settled does not count.
    const bool impaye = facture && !op.settledAt && !left.isEmpty();
    quint8 d = kConnu;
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
    // Only demos and unpaid invoices can expire. A sale or a settled invoice may have a due date,
    // but without this flag recompute ignores it.
    if (op.kind == models::OperationKind::demo || impaye)
        d |= kEcheable;
    echeance = 0;
    if (op.dueDate) {
        d |= kEcheance;
        // A date that is present but invalid becomes the smallest number, so it lies before any
        // real time and counts as past.
        echeance = op.dueDate->isValid() ? op.dueDate->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }
    drapeaux = d;
    QString dernierCode;
    int dernier = -1;
    // Remembers the last code so that a run of amounts in one currency takes the lock of `devises`
    // once. The test on `dernier` covers the first call, where an empty code would equal the still
    // empty `dernierCode`.
    auto ajouter = [&](const QString& code, double amount, quint8 sorte) {
        if (dernier < 0 || code != dernierCode) {
            dernierCode = code;
            dernier = devises.index(code);
        }
        montants.push_back(MontantFait{amount, dernier, sorte});
    };
    // One entry per line, zero amounts included, and before the others: totauxAffiches steps
    // through the lines and these entries together. Two lines, one payment currency and one
    // remaining currency give the sorts 0, 0, 1, 2.
    for (const models::OperationLine& line : op.lines)
        ajouter(line.devise, montantHtLigne(op, line), 0);
    const models::MontantsParDevise paid = op.paidByCurrency();
    for (const QString& code : paid.keys())
        ajouter(code, paid.value(code), 1);
    if (facture && !op.settledAt) {
        for (const QString& code : left.keys())
            ajouter(code, left.value(code), 2);
    }
    recherche = operations::texteRecherche(op);
}

// Replaces the list while redrawing as few facts as it can. With `changees`, an operation whose id
// is not in the set is taken as unchanged without comparison, so a changed one left out would keep
// its old facts; without it, the old and new operations are compared whole.
void OperationsListModel::setOperations(QList<models::FieldOperation> operations,
                                        std::optional<QSet<QString>> changees)
{
    // Facts of the last list drawn meanwhile are kept like the others.
    if (m_lotEnCours && m_lotAVenir.isFinished() && m_lotAVenir.resultCount() > 0)
        placerLot(m_lotAVenir.takeResult());
    // A lot that has not finished is abandoned. Its operations never got the kConnu flag, so the
    // matching below treats them as new and they are drawn again.
    m_lotEnCours = false;
    m_lotAVenir = {};
    m_lotGuet->setFuture(QFuture<LotFaits>());

    // The old list must live until the matching is over: m_cles holds the addresses of its id
    // texts, and once freed such an address could belong to another id.
    QList<models::FieldOperation> old = std::move(m_all);
    m_all = std::move(operations);
    // A changed id is looked up only when its length and last letter may match one.
    quint64 empreintes = 0;
    // Picks one of 64 bits from length and last letter: "ab7" gives (3 × 31 + 55) % 64 = 20. Equal
    // ids share a bit, so a clear bit proves an id is not in the set, while a set bit still needs
    // the lookup.
    const auto empreinte = [](const QString& id) {
        return quint64(1) << ((static_cast<quint64>(id.size()) * 31 + (id.isEmpty() ? 0 : id.back().unicode())) % 64);
    };
    if (changees)
        for (const QString& id : std::as_const(*changees))
            empreintes |= empreinte(id);
    const int n = static_cast<int>(m_all.size());
    const int oldN = static_cast<int>(old.size());
    // The arrays of the last snapshot but one are written over: a long list's
    // arrays freshly allocated at each snapshot cost their pages again.
    Tampons& tp = m_tampons;
    std::vector<quint8>& drapeaux = tp.drapeaux;
    std::vector<qint64>& echeance = tp.echeance;
    std::vector<int>& debut = tp.debut;
    std::vector<int>& fin = tp.fin;
    std::vector<int>& texteDe = tp.texteDe;
    std::vector<int>& texteFin = tp.texteFin;
    std::vector<int>& depuis = tp.depuis; // where its kept facts were
    std::vector<int>& vers = tp.vers;
    // The starting values describe an unknown operation: no flags, an empty amount range and -1
    // for no text. They stay so for the rows left to the pool until placerLot fills them.
    drapeaux.assign(static_cast<size_t>(n), 0);
    echeance.assign(static_cast<size_t>(n), 0);
    debut.assign(static_cast<size_t>(n), 0);
    fin.assign(static_cast<size_t>(n), 0);
    texteDe.assign(static_cast<size_t>(n), -1);
    texteFin.assign(static_cast<size_t>(n), -1);
    depuis.assign(static_cast<size_t>(n), -1);
    vers.assign(static_cast<size_t>(oldN), -1);
    QHash<QString, int> ancienParId;
    bool ancienIndexe = false;
    // The index over the old list is built at the first call only, so a snapshot in unchanged
    // order never pays for it. If an id occurs twice, the last position wins.
    auto parId = [&](const QString& id) {
        if (!ancienIndexe) {
            ancienIndexe = true;
            ancienParId.reserve(oldN);
            for (int i = 0; i < oldN; ++i)
                ancienParId.insert(old.at(i).id, i);
        }
        return ancienParId.value(id, -1);
    };
    // Snapshots come in the same order: each operation is first looked for
    // just after the last one found, a few rows on either side, then by id.
    // An id shared by both lists is told by its text's address, without
    // reading the last list's operations.
    std::vector<CleId>& cles = tp.cles;
    cles.resize(static_cast<size_t>(n));
    // The addresses are used only when there is one for each old row; otherwise ids are compared
    // by their text.
    const CleId* anciennes = m_cles.size() == static_cast<size_t>(oldN) ? m_cles.data() : nullptr;
    const auto memeId = [&](int o, const QString& id, const CleId& cle) {
        return (anciennes && anciennes[o] == cle) || old.at(o).id == id;
    };
    // Old position just after the last match, where the next operation is expected.
    int suite = 0;
    for (int j = 0; j < n; ++j) {
        const models::FieldOperation& op = m_all.at(j);
        const CleId cle{op.id.constData(), op.id.size()};
        cles[static_cast<size_t>(j)] = cle;
        int o = -1;
        if (suite < oldN) {
            for (int k = 0; k <= kOpsModelFenetre && suite + k < oldN; ++k)
                if (memeId(suite + k, op.id, cle)) {
                    o = suite + k;
                    break;
                }
            if (o < 0) {
                // Tells an insertion from a move. With old rows A B C and new rows A X B, X is not
                // found near B, but B follows it, so X is taken as new without building the index.
                // A moved operation mistaken for a new one only has its facts drawn again.
                bool nouvelle = false;
                for (int k = 1; k <= kOpsModelFenetre && j + k < n && !nouvelle; ++k)
                    nouvelle = m_all.at(j + k).id == old.at(suite).id;
                if (!nouvelle)
                    o = parId(op.id);
            }
        } else if (ancienIndexe) {
            // Past the end of the old list, the index is asked only if it already exists; it is
            // not built just for operations appended at the end.
            o = parId(op.id);
        }
        // An old row hands its facts to one new row only; a second operation with the same id is
        // drawn as new.
        if (o < 0 || vers[static_cast<size_t>(o)] >= 0)
            continue;
        // Moves on even when the operation turns out to have changed, so that the following ones
        // are still looked for in the right place.
        suite = o + 1;
        // m_drapeaux still belongs to the old list here. An old row whose facts were never drawn
        // has nothing to pass on.
        if (!(m_drapeaux[static_cast<size_t>(o)] & kConnu))
            continue;
        if (changees ? (empreintes & empreinte(op.id)) && changees->contains(op.id) : !(old.at(o) == op))
            continue;
        // Both directions are recorded: `vers` from old to new for the queue index, `depuis` from
        // new to old for the masks and the base. The copied ranges stay good because m_montants
        // and m_corpus are only appended to until tasserMontants.
        vers[static_cast<size_t>(o)] = j;
        depuis[static_cast<size_t>(j)] = o;
        drapeaux[static_cast<size_t>(j)] = m_drapeaux[static_cast<size_t>(o)];
        echeance[static_cast<size_t>(j)] = m_echeance[static_cast<size_t>(o)];
        debut[static_cast<size_t>(j)] = m_debut[static_cast<size_t>(o)];
        fin[static_cast<size_t>(j)] = m_fin[static_cast<size_t>(o)];
        texteDe[static_cast<size_t>(j)] = m_texteDe[static_cast<size_t>(o)];
        texteFin[static_cast<size_t>(j)] = m_texteFin[static_cast<size_t>(o)];
    }

    // The base and the product masks follow the kept operations; new ones are judged now.
    const QString q = m_baseRecherche;
    const bool perimetreOuvert = !m_filtres.scope.isWalled() && m_filtres.succursale.isEmpty();
    const bool parLigne = q.contains(QLatin1Char('\n'));
    std::vector<char>& dansAncienneBase = tp.dansBase;
    // When the base is the whole list there is no list of positions to carry over. Membership is
    // noted by old position now, before m_base is replaced.
    const bool baseSuivie = m_baseValide && !m_baseTout;
    if (baseSuivie) {
        dansAncienneBase.assign(static_cast<size_t>(oldN), 0);
        for (const int i : m_base)
            dansAncienneBase[static_cast<size_t>(i)] = 1;
    }
    // Carries a product mask to the new order. The key is split back into id and name to judge
    // operations without kept facts; a mask of the wrong length is dropped, and masque() builds it
    // again when asked.
    auto suivreMasque = [&](const QString& cle, QList<bool>& masque) {
        if (cle.isEmpty() || masque.size() != oldN) {
            masque.clear();
            return;
        }
        const qsizetype sep = cle.indexOf(QChar(0));
        const QString id = cle.left(sep);
        const QString name = cle.mid(sep + 1);
        QList<bool> suivi(n);
        for (int j = 0; j < n; ++j) {
            const int o = depuis[static_cast<size_t>(j)];
            const models::FieldOperation& op = m_all.at(j);
            suivi[j] = o >= 0 ? masque.at(o)
                              : std::any_of(op.lines.begin(), op.lines.end(), [&](const models::OperationLine& line) {
                                    return ligneEst(line, id, name);
                                });
        }
        masque = std::move(suivi);
    };
    suivreMasque(m_produitCle, m_produitMasque);
    suivreMasque(m_promoCle, m_promoMasque);
    // Kept operations move to their new positions here; new and changed ones are added in the
    // drawing loop below, and those that left the list drop out.
    QHash<QString, int> indexEnFile;
    for (auto it = m_indexEnFile.cbegin(); it != m_indexEnFile.cend(); ++it)
        if (const int j = vers[static_cast<size_t>(*it)]; j >= 0)
            indexEnFile.insert(it.key(), j);

    // From here the local names refer to the previous arrays, kept in m_tampons for reuse, so the
    // code below must write through the members. `depuis` and `vers` are not swapped and remain
    // valid.
    m_drapeaux.swap(drapeaux);
    m_echeance.swap(echeance);
    m_debut.swap(debut);
    m_fin.swap(fin);
    m_texteDe.swap(texteDe);
    m_texteFin.swap(texteFin);
    m_cles.swap(cles);
    // Marks lots started from now on, so that positions meant for an earlier list cannot be
    // applied to this one.
    ++m_generation;

    // New and changed operations: the first ones drawn now, the rest on the thread pool.
    LotFaits lot;
    lot.generation = m_generation;
    int surPlace = 0;
    for (int j = 0; j < n; ++j) {
        if (depuis[static_cast<size_t>(j)] >= 0)
            continue;
        const QString& id = m_all.at(j).id;
        if (m_paiementsEnFile.contains(id))
            indexEnFile.insert(id, j);
        // The limit bounds the work done on the calling thread. Rows put in the lot stay without
        // kConnu, which keeps them out of list, counts and totals until they arrive.
        if (surPlace >= m_surPlace) {
            lot.indices.push_back(j);
            continue;
        }
        ++surPlace;
        const size_t at = static_cast<size_t>(j);
        m_debut[at] = static_cast<int>(m_montants.size());
        QString texte;
        tirerFaits(m_all.at(j), *m_devises, m_drapeaux[at], m_echeance[at], m_montants, texte);
        m_fin[at] = static_cast<int>(m_montants.size());
        m_texteDe[at] = static_cast<int>(m_corpus.size());
        m_corpus += texte;
        m_texteFin[at] = static_cast<int>(m_corpus.size());
    }
    m_indexEnFile = std::move(indexEnFile);
    // Amounts and texts of removed or changed operations are still in the shared buffers; this is
    // where they are dropped. A lot's ranges refer to its own buffers, so compacting cannot upset
    // them.
    tasserMontants();
    // Kept rows keep their old answer and freshly drawn ones are tested. Rows in the lot are left
    // out; placerLot marks the base invalid when they arrive. Going through j in order keeps the
    // base in list order.
    if (baseSuivie) {
        std::vector<int> base;
        base.reserve(m_base.size() + 16);
        for (int j = 0; j < n; ++j) {
            const int o = depuis[static_cast<size_t>(j)];
            if (o >= 0 ? dansAncienneBase[static_cast<size_t>(o)] != 0
                       : (m_drapeaux[static_cast<size_t>(j)] & kConnu) && dansBase(j, q, perimetreOuvert, parLigne))
                base.push_back(j);
        }
        m_base = std::move(base);
    }
    if (!lot.indices.empty()) {
        m_lotEnCours = true;
        // The task holds its own copy of the list and a share of the currency table, and does not
        // capture the model, which may be given another list or be destroyed while it runs.
        m_lotAVenir = startInBackground([lot = std::move(lot), all = m_all, devises = m_devises]() mutable {
            const size_t count = lot.indices.size();
            lot.drapeaux.resize(count);
            lot.echeance.resize(count);
            // One bound more than operations: entry k starts at debut[k] and ends at debut[k + 1].
            // Three operations with 2, 3 and 1 amounts give 0, 2, 5, 6. texteDebut works the same
            // way.
            lot.debut.resize(count + 1);
            lot.montants.reserve(count * 5);
            lot.texteDebut.resize(count + 1);
            QString texte;
            for (size_t k = 0; k < count; ++k) {
                lot.debut[k] = static_cast<int>(lot.montants.size());
                tirerFaits(all.at(lot.indices[k]), *devises, lot.drapeaux[k], lot.echeance[k], lot.montants,
                           texte);
                lot.texteDebut[k] = static_cast<int>(lot.corpus.size());
                lot.corpus += texte;
            }
            lot.debut[count] = static_cast<int>(lot.montants.size());
            lot.texteDebut[count] = static_cast<int>(lot.corpus.size());
            return std::move(lot);
        });
        // Set after m_lotEnCours, which the finish handler tests.
        m_lotGuet->setFuture(m_lotAVenir);
    }
    // The last snapshot is let go on the thread pool: freeing a long list costs as much as reading it.
    if (old.size() > kOpsModelLongue)
        releaseInBackground(std::move(old));
    // Runs even with a lot pending, so the rows already known are shown at once; waiting
    // coroutines are woken only if no lot is pending.
    recompute();
    signalerComplet();
}

// Rewrites the amount and text buffers without their dead stretches, each only when it has grown
// well past what is in use, so the copying stays rare compared with the appending. With 1000 live
// amounts, nothing moves until the buffer holds more than 6096.
void OperationsListModel::tasserMontants()
{
    size_t vivants = 0;
    for (size_t i = 0; i < m_debut.size(); ++i)
        vivants += static_cast<size_t>(m_fin[i] - m_debut[i]);
    qsizetype lus = 0;
    for (size_t i = 0; i < m_texteDe.size(); ++i)
        if (m_texteDe[i] >= 0)
            lus += m_texteFin[i] - m_texteDe[i];
    if (m_corpus.size() > 2 * lus + 65536) {
        QString corpus;
        corpus.reserve(lus + lus / 4);
        for (size_t i = 0; i < m_texteDe.size(); ++i)
            if (m_texteDe[i] >= 0) {
                const int debut = static_cast<int>(corpus.size());
                // The old range is read before the next lines overwrite it with the new one. Rows
                // without a text keep -1.
                corpus += QStringView(m_corpus).sliced(m_texteDe[i], m_texteFin[i] - m_texteDe[i]);
                m_texteDe[i] = debut;
                m_texteFin[i] = static_cast<int>(corpus.size());
            }
        m_corpus = std::move(corpus);
    }
    if (m_montants.size() <= 2 * vivants + 4096)
        return;
    std::vector<MontantFait> tasses;
    tasses.reserve(vivants + vivants / 4);
    // Rows not yet drawn have an empty range and get an empty range at the current end, which adds
    // nothing.
    for (size_t i = 0; i < m_debut.size(); ++i) {
        const int debut = static_cast<int>(tasses.size());
        tasses.insert(tasses.end(), m_montants.begin() + m_debut[i], m_montants.begin() + m_fin[i]);
        m_debut[i] = debut;
        m_fin[i] = static_cast<int>(tasses.size());
    }
    m_montants = std::move(tasses);
}

// Merges drawn facts into the arrays. The positions are only good for the list they were made
// from, hence the generation test; setOperations calls this before it raises the generation, so a
// lot finished just in time is still accepted.
void OperationsListModel::placerLot(LotFaits lot)
{
    if (lot.generation != m_generation)
        return;
    // The lot is usually the longer part: its buffers are taken as they are
    // and the amounts and texts drawn here go after them.
    int decalage = static_cast<int>(m_montants.size());
    // The shorter side is copied. With 10 amounts here and 50 in the lot, the lot's come first and
    // the ranges already here move by 50; the other way round, the lot's ranges are offset by the
    // amounts already here.
    if (lot.montants.size() > m_montants.size()) {
        decalage = 0;
        const int apres = static_cast<int>(lot.montants.size());
        lot.montants.insert(lot.montants.end(), m_montants.begin(), m_montants.end());
        m_montants.swap(lot.montants);
        for (size_t i = 0; i < m_debut.size(); ++i) {
            m_debut[i] += apres;
            m_fin[i] += apres;
        }
    } else {
        m_montants.insert(m_montants.end(), lot.montants.begin(), lot.montants.end());
    }
    int texteDecalage = static_cast<int>(m_corpus.size());
    // Decided separately from the amounts, as one buffer may be longer and the other not. The -1
    // of rows without a text must not be shifted.
    if (lot.corpus.size() > m_corpus.size()) {
        texteDecalage = 0;
        const int apres = static_cast<int>(lot.corpus.size());
        lot.corpus += m_corpus;
        m_corpus.swap(lot.corpus);
        for (size_t i = 0; i < m_texteDe.size(); ++i)
            if (m_texteDe[i] >= 0) {
                m_texteDe[i] += apres;
                m_texteFin[i] += apres;
            }
    } else {
        m_corpus += lot.corpus;
    }
    // Must follow the shifts above: these ranges are already final and would otherwise be moved a
    // second time.
    for (size_t k = 0; k < lot.indices.size(); ++k) {
        const size_t at = static_cast<size_t>(lot.indices[k]);
        m_drapeaux[at] = lot.drapeaux[k];
        m_echeance[at] = lot.echeance[k];
        m_debut[at] = decalage + lot.debut[k];
        m_fin[at] = decalage + lot.debut[k + 1];
        m_texteDe[at] = texteDecalage + lot.texteDebut[k];
        m_texteFin[at] = texteDecalage + lot.texteDebut[k + 1];
    }
    // The base is drawn again with them.
    m_baseValide = false;
}

// The flag is cleared first so that signalerComplet sees no lot pending, and the waiters are woken
// after the recompute so that they find complete totals.
void OperationsListModel::lotArrive()
{
    if (!m_lotEnCours)
        return;
    m_lotEnCours = false;
    if (m_lotAVenir.resultCount() > 0)
        placerLot(m_lotAVenir.takeResult());
    m_lotAVenir = {};
    recompute();
    signalerComplet();
}

// Returns without suspending when no lot is pending. Several callers share one completion, and
// each tests again after waking because a new list may have started another lot.
QCoro::Task<void> OperationsListModel::attendreComplet()
{
    const QPointer<OperationsListModel> self(this);
    // Resumed from the event loop: a newer list may be drawing its facts by
    // then, or the model may have gone after the facts arrived.
    while (m_lotEnCours) {
        if (!m_complet)
            m_complet = std::make_shared<Completion>();
        // A copy of its own keeps the completion alive, since signalerComplet empties the member
        // before finishing it.
        const std::shared_ptr<Completion> complet = m_complet;
        co_await Completion::wait(complet);
        // Has to come before the loop condition is read again, because that reads a member of a
        // model that may be gone.
        endIfGone(self);
    }
}

void OperationsListModel::signalerComplet()
{
    if (m_lotEnCours || !m_complet)
        return;
    // The member is emptied first, so a wait begun while the others are being woken gets a new
    // completion instead of the finished one.
    std::exchange(m_complet, nullptr)->finish();
}

// Finds the positions of the operations with a queued payment by reading the whole list. It is
// only needed when the set of ids changes; setOperations keeps the index in step itself.
void OperationsListModel::marquerFile()
{
    m_indexEnFile.clear();
    if (m_paiementsEnFile.isEmpty())
        return;
    for (int i = 0; i < m_all.size(); ++i)
        if (m_paiementsEnFile.contains(m_all.at(i).id))
            m_indexEnFile.insert(m_all.at(i).id, i);
}

// Tests one freshly drawn row with the same rule as `garde` in calculerBase; the two must agree,
// or a row's place in the base would depend on how it came in. The row's text must already be
// drawn, which the caller checks by kConnu.
bool OperationsListModel::dansBase(int i, const QString& q, bool perimetreOuvert, bool parLigne) const
{
    const models::FieldOperation& op = m_all.at(i);
    if (!perimetreOuvert && !dansLePerimetre(op, m_filtres))
        return false;
    if (q.isEmpty())
        return true;
    const int debut = m_texteDe[static_cast<size_t>(i)];
    return parLigne ? dansLaBase(op, m_filtres)
                    : QStringView(m_corpus).sliced(debut, m_texteFin[static_cast<size_t>(i)] - debut).contains(q);
}

void OperationsListModel::setFiltres(OperationsFiltres filtres)
{
    m_filtres = std::move(filtres);
    recompute();
}

void OperationsListModel::setFile(QList<models::ArgentEnFile> queued)
{
    m_queued = std::move(queued);
    QSet<QString> paiements;
    for (const models::ArgentEnFile& row : std::as_const(m_queued))
        if (row.kind == QLatin1String("register_payment"))
            paiements.insert(row.payload.value(QStringLiteral("operationId")).toString());
    // The positions are looked up again only if the set of paid operations differs, but the
    // recompute below is always needed because amounts may have changed under the same ids.
    if (paiements != m_paiementsEnFile) {
        m_paiementsEnFile = std::move(paiements);
        marquerFile();
    }
    recompute();
}

// The period only selects queued rows; the operations are not filtered by it here, so the caller
// must give a list that already fits the period.
void OperationsListModel::setPeriode(const QDateTime& from, const QDateTime& to)
{
    m_from = from;
    m_to = to;
    recompute();
}

// Used to judge queued sales. Nothing is recomputed, so the change shows at the next recompute.
void OperationsListModel::setUser(const QString& uid, const QString& name)
{
    m_uid = uid;
    m_userName = name;
}

// Fixes the time used for expiry; with an invalid one, recompute reads the clock instead. Nothing
// is recomputed here.
void OperationsListModel::setNow(const QDateTime& now)
{
    m_now = now;
}

// Gives all the filtered operations in order, including those the view has not fetched yet.
QList<models::FieldOperation> OperationsListModel::shown() const
{
    QList<models::FieldOperation> out;
    out.reserve(m_shown.size());
    for (int i : m_shown)
        out << m_all.at(i);
    return out;
}

// Draws a tile at its first request and keeps it by row. The reference must not be held across a
// recompute, which empties the cache.
const TuileOperation& OperationsListModel::tuileAt(int row) const
{
    auto it = m_tuiles.find(row);
    if (it == m_tuiles.end())
        it = m_tuiles.insert(row, tuile(shownAt(row), m_now));
    return *it;
}

int OperationsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::min(static_cast<int>(m_shown.size()), m_rangees);
}

bool OperationsListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_rangees < static_cast<int>(m_shown.size());
}

// If a page held 50 rows, 120 shown operations would be revealed as 50, 100, then 120.
// beginInsertRows takes the last row inclusively, hence the - 1; the test above ensures there is
// at least one row to add.
void OperationsListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int avant = m_rangees;
    const int apres = std::min(static_cast<int>(m_shown.size()), avant + ui::kRowsPerPage);
    beginInsertRows({}, avant, apres - 1);
    m_rangees = apres;
    endInsertRows();
}

QVariant OperationsListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_shown.size()))
        return {};
    if (role == Qt::DisplayRole)
        return tuileAt(index.row()).title;
    // Gives the position in the full list, not the row in the filtered one.
    if (role == OperationIndexRole)
        return m_shown.at(index.row());
    return {};
}

// Tells for each operation whether one of its lines is the product, and reuses the last answer
// while key and list length match. The result lives in the cache passed in; promotion and product
// have one each, so recompute can hold both at once.
const QList<bool>& OperationsListModel::masque(const QString& id, const QString& name, QString& cle,
                                               QList<bool>& masque) const
{
    // The separator keeps the pairs apart: without it, id "a" with name "bc" would equal id "ab"
    // with name "c".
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

// Rebuilds the list of positions that pass scope, branch and search, unless it was already built
// for the same values. setOperations and placerLot are responsible for keeping it right, or
// marking it invalid, when the operations change.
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
    const quint8* drapeaux = m_drapeaux.data();
    const QStringView corpus(m_corpus);
    const int* texteDe = m_texteDe.data();
    const int* texteFin = m_texteFin.data();
    // Rows of the base being narrowed have passed the scope already, so it is not tested again.
    const bool ouvert = perimetreOuvert || affine;
    // One matcher for the whole pass: contains() would set its tables up again for each text.
    const QStringMatcher cherche(q);
    auto garde = [&](int i) {
        // Operations whose facts are still being drawn join when they arrive.
        if (!(drapeaux[i] & kConnu))
            return false;
        if (!ouvert && !dansLePerimetre(m_all.at(i), m_filtres))
            return false;
        if (q.isEmpty())
            return true;
        return parLigne ? dansLaBase(m_all.at(i), m_filtres)
                        : cherche.indexIn(corpus.sliced(texteDe[i], texteFin[i] - texteDe[i])) >= 0;
    };
    m_baseScope = m_filtres.scope;
    m_baseSuccursale = m_filtres.succursale;
    m_baseSeesAll = m_filtres.seesAll;
    m_baseRecherche = q;
    m_baseValide = true;
    // With no scope, branch or search to apply, no list is stored and recompute walks all the
    // operations itself. That is why it tests kConnu again.
    m_baseTout = perimetreOuvert && q.isEmpty();
    if (m_baseTout) {
        m_base.clear();
        return;
    }
    // Filled apart because the narrowing pass reads m_base at the same time.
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

// Order matters inside: the base before the loop, the shown marks before the queued payments that
// ask for them, and the retained queue before the totals that add it. Views are told of one reset
// and never see a half-built state.
void OperationsListModel::recompute()
{
    // Read once, so that all rows and queued sales are judged at the same instant.
    const QDateTime now = m_now.isValid() ? m_now : zerya::now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    beginResetModel();
    // The view is given a page; it asks for the next as the reader scrolls.
    m_rangees = ui::kRowsPerPage;
    calculerBase();
    m_shown.clear();
    // Tiles are kept by row number, and the rows are about to mean other operations.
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
    // An unknown kind stays `tout` and keeps everything. "promo" without a campaign or "produit"
    // without a product keeps nothing, because the corresponding mask is then absent.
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
    int connues = 0;
    for (int b = 0; b < count; ++b) {
        const int i = m_baseTout ? b : base[b];
        const quint8 d = drapeaux[i];
        if (!(d & kConnu))
            continue;
        ++connues;
        const bool estPromo = promoAt && promoAt[i];
        const bool estProduit = produitAt && produitAt[i];
        // Worked out at each pass rather than stored as a flag, since it changes with time alone.
        // The exact due moment is not yet expired.
        const bool expire = (d & kEcheable) && (d & kEcheance) && nowMs > echeance[i];
        // Counted before the kind is applied, so choosing a chip does not change the figures on
        // the others.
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
    c.base = connues;
    m_comptes = c;
    // A queued payment finds its operation through m_indexEnFile, then the mark set in the loop
    // above; an operation missing from the list counts as not shown.
    const auto estAffichee = [this](const QString& id) {
        const auto it = m_indexEnFile.constFind(id);
        return it != m_indexEnFile.constEnd() && m_estAffiche[static_cast<size_t>(*it)];
    };
    m_retenues = operations::fileRetenue(m_queued, m_from, m_to, m_filtres, estAffichee, m_uid, m_userName, now);
    m_totaux = totauxAffiches();
    endResetModel();
    // Sent after the reset has ended, so listeners can read rows, counts and totals that belong
    // together.
    emit recomputed();
}

// Sums the shown rows from the stored amounts. Shown rows all have their facts drawn, which the
// stepping below depends on: an undrawn one would have lines but no amounts.
TotauxOperations OperationsListModel::totauxAffiches() const
{
    // Sums per currency, the currencies in the order they were first added,
    // as operations::totaux over the shown list adds them.
    const QStringList codes = m_devises->codes();
    const size_t devises = static_cast<size_t>(codes.size());
    std::vector<double> sommes(3 * devises, 0.0);
    std::vector<char> vus(3 * devises, 0);
    std::vector<int> ordre[3];
    double* somme = sommes.data();
    char* vu = vus.data();
    // The sums lie in three blocks, one per sort. With 2 currencies, sort 2 of currency 1 is at 2
    // × 2 + 1 = 5. `vus` rather than a zero sum tells whether a currency was met, as amounts may
    // be zero or cancel out.
    auto ajouter = [&](const MontantFait& m) {
        const size_t at = static_cast<size_t>(m.sorte) * devises + static_cast<size_t>(m.devise);
        if (!vu[at]) {
            vu[at] = 1;
            ordre[m.sorte].push_back(m.devise);
        }
        somme[at] += m.amount;
    };
    TotauxOperations t;
    const std::optional<ProduitFiltre> vise = produitVise(m_filtres);
    if (vise)
        t.unitesVendues = 0;
    t.operations = static_cast<int>(m_shown.size());
    for (const int i : m_shown) {
        const MontantFait* e = m_montants.data() + m_debut[static_cast<size_t>(i)];
        const MontantFait* fin = m_montants.data() + m_fin[static_cast<size_t>(i)];
        // With a product aimed at, only its lines enter the sales, while payments and remainders
        // still count for the whole operation. Lines of 10 and 5 with 8 paid, aimed at the first,
        // give 10 sold and 8 collected. `e` advances on skipped lines too, so it ends on the first
        // payment.
        if (vise) {
            const models::FieldOperation& op = m_all.at(i);
            for (const models::OperationLine& line : op.lines) {
                if (ligneEst(line, vise->id, vise->name)) {
                    ajouter(*e);
                    *t.unitesVendues += line.qte;
                }
                ++e;
            }
        }
        for (; e < fin; ++e)
            ajouter(*e);
    }
    models::MontantsParDevise* cartes[3] = {&t.ventes, &t.encaisse, &t.reste};
    for (int s = 0; s < 3; ++s)
        for (const int d : ordre[s])
            cartes[s]->insert(codes.at(d), sommes[static_cast<size_t>(s) * devises + static_cast<size_t>(d)]);
    // Queued sales and payments only raise the collected amounts; sales, remainders and the number
    // of operations stay those of the shown list.
    for (const models::ArgentEnFile& row : m_retenues)
        t.encaisse[row.devise] += row.amount;
    return t;
}

} // namespace zerya::operations
