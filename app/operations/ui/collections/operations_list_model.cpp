#include "operations/ui/collections/operations_list_model.h"

#include "base/clock.h"
#include "operations/ui/collections_actions/operation_texts.h"
#include "common/theme/zerya_theme.h"

#include <algorithm>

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
    recompute();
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
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    if (role == Qt::DisplayRole)
        return tuileAt(index.row()).title;
    if (role == OperationIndexRole)
        return m_shown.at(index.row());
    return {};
}

void OperationsListModel::recompute()
{
    const QDateTime now = m_now.isValid() ? m_now : zerya::now();
    beginResetModel();
    m_shown.clear();
    m_tuiles.clear();
    m_comptes = {};
    QList<models::FieldOperation> shownOps;
    for (int i = 0; i < m_all.size(); ++i) {
        const models::FieldOperation& op = m_all.at(i);
        if (!dansLaBase(op, m_filtres))
            continue;
        compter(m_comptes, op, m_filtres, now);
        if (garde(op, m_filtres, now)) {
            m_shown << i;
            shownOps << op;
        }
    }
    m_retenues = operations::fileRetenue(m_queued, m_from, m_to, m_filtres, shownOps, m_uid, m_userName, now);
    m_totaux = operations::totaux(shownOps, m_filtres, m_retenues);
    endResetModel();
    emit recomputed();
}

} // namespace zerya::operations
