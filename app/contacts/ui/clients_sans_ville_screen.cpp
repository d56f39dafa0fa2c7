#include "contacts/ui/clients_sans_ville_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "common/models/record_reading.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kSansVilleNearEndPx = 400;
constexpr int kSansVilleRowHeight = 48;

QString withoutExceptionPrefix(QString text)
{
    const int at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

QString failureOf(const std::exception_ptr& error)
{
    return withoutExceptionPrefix(errorText(error));
}

// A reply's fields; a field of another type fails the reply.
struct PageSansVille {
    QList<FicheSansVille> fiches;
    qint64 vues = 0;
    QString suite; // empty: the scan is over
};

QString cursorOf(const QVariantMap& reply)
{
    return models::reading::text(reply, QStringLiteral("suite")).value_or(QString());
}

PageSansVille pageOf(const QVariantMap& reply)
{
    PageSansVille page;
    const QVariant fiches = reply.value(QStringLiteral("fiches"));
    if (!models::reading::isNull(fiches)) {
        if (fiches.typeId() != QMetaType::QVariantList)
            throw models::FormatError(QStringLiteral("fiches"), QStringLiteral("list"));
        for (const QVariant& item : fiches.toList())
            if (models::reading::isMap(item))
                page.fiches << FicheSansVille::fromMap(item.toMap());
    }
    page.vues = models::reading::truncatedNumber(reply, QStringLiteral("vues")).value_or(0);
    page.suite = cursorOf(reply);
    return page;
}

// A call whose reply is read as it comes: a reply of the wrong shape fails like the call.
template<class Read>
auto callReading(data::CallableClient client, QString name, QVariantMap args, Read read)
    -> QCoro::Task<std::invoke_result_t<Read, const QVariantMap&>>
{
    const QVariantMap reply = co_await client.call(std::move(name), std::move(args));
    co_return read(reply);
}

} // namespace

FicheSansVille FicheSansVille::fromMap(const QVariantMap& map)
{
    const auto text = [&map](const char* key) {
        const QVariant v = map.value(QLatin1String(key));
        return models::reading::isNull(v) ? QString() : values::asText(v);
    };
    return {text("id"), text("nom"), text("entreprise"), text("numero")};
}

QString FicheSansVille::titre() const
{
    if (!nom.trimmed().isEmpty())
        return nom;
    if (!entreprise.trimmed().isEmpty())
        return entreprise;
    return numero;
}

// The loaded records; the screen holds the ticks.
class FichesSansVilleModel : public QAbstractListModel {
public:
    FichesSansVilleModel(const QSet<QString>* ticked, QObject* parent)
        : QAbstractListModel(parent), m_ticked(ticked)
    {
    }

    static constexpr int kSubtitleRole = Qt::UserRole + 1;
    static constexpr int kIdRole = Qt::UserRole + 2;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const FicheSansVille& f = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return f.titre();
        case kSubtitleRole: {
            QStringList parts;
            if (!f.entreprise.trimmed().isEmpty())
                parts << f.entreprise;
            parts << f.numero;
            return parts.join(QStringLiteral(" · "));
        }
        case kIdRole:
            return f.id;
        case Qt::CheckStateRole:
            return m_ticked->contains(f.id) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | (m_enabled ? Qt::ItemIsSelectable : Qt::NoItemFlags);
    }

    const QList<FicheSansVille>& rows() const { return m_rows; }

    void append(const QList<FicheSansVille>& more)
    {
        if (more.isEmpty())
            return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size() - 1));
        m_rows << more;
        endInsertRows();
    }
    void removeIds(const QSet<QString>& ids)
    {
        beginResetModel();
        m_rows.removeIf([&ids](const FicheSansVille& f) { return ids.contains(f.id); });
        endResetModel();
    }
    void clear()
    {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    void ticksChanged()
    {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {Qt::CheckStateRole});
    }
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    QList<FicheSansVille> m_rows;
    const QSet<QString>* m_ticked;
    bool m_enabled = true;
};

namespace {

// A dense row: the tick box, the title in semi-bold, the company and the
// number on one grey line.
class FicheSansVilleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kSansVilleRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QWidget* view = option.widget;
        QStyleOptionButton box;
        box.state = (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        if (index.flags() & Qt::ItemIsSelectable)
            box.state |= QStyle::State_Enabled;
        const int boxSize = 18;
        box.rect = QRect(option.rect.left() + 16, option.rect.center().y() - boxSize / 2, boxSize, boxSize);
        QStyle* style = view ? view->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, view);
        const int left = box.rect.right() + 16;
        const QRect text(left, option.rect.top() + 6, option.rect.right() - left - 12, option.rect.height() - 12);
        QFont title = option.font;
        title.setWeight(QFont::DemiBold);
        painter->setFont(title);
        painter->setPen(option.palette.color(QPalette::Text));
        const QFontMetrics tm(title);
        painter->drawText(QRect(text.left(), text.top(), text.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          tm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
        QFont sub = theme::ZeryaTheme::scaled(option.font, 0.85);
        painter->setFont(sub);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        const QFontMetrics sm(sub);
        painter->drawText(QRect(text.left(), text.top() + tm.height(), text.width(), sm.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          sm.elidedText(index.data(FichesSansVilleModel::kSubtitleRole).toString(), Qt::ElideRight,
                                        text.width()));
        painter->restore();
    }
};

} // namespace

ClientsSansVilleScreen::ClientsSansVilleScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("clientsSansVilleScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_toggle = new QPushButton(QStringLiteral("Tout"), this);
    m_toggle->setObjectName(QStringLiteral("sansVilleToggle"));
    theme::ZeryaTheme::makeTextButton(m_toggle);
    connect(m_toggle, &QPushButton::clicked, this, &ClientsSansVilleScreen::toggleAll);
    auto* bar = new ZeryaAppBar(QStringLiteral("Clients sans succursale"), {m_toggle}, nullptr, true, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    auto* head = new QVBoxLayout;
    head->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::s);
    head->setSpacing(theme::space::s);
    auto* label = new QLabel(QStringLiteral("Rattacher à la succursale"), this);
    label->setFont(theme::ZeryaTheme::scaled(label->font(), 0.85));
    m_branchBox = new QComboBox(this);
    m_branchBox->setObjectName(QStringLiteral("sansVilleBranch"));
    m_branchBox->setPlaceholderText(QStringLiteral("Rattacher à la succursale"));
    m_branchBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(m_branchBox);
    connect(m_branchBox, &QComboBox::activated, this, [this](int index) {
        chooseBranch(m_branchBox->itemData(index).toString());
    });
    head->addWidget(label);
    head->addWidget(m_branchBox);

    auto* summaryRow = new QHBoxLayout;
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("sansVilleSummary"));
    theme::ZeryaTheme::setTextRole(m_summary, theme::TextRole::hint);
    m_summaryRing = new ProgressRing(14, 2, this);
    summaryRow->addWidget(m_summary, 1);
    summaryRow->addWidget(m_summaryRing);
    head->addLayout(summaryRow);

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("sansVilleMessage"));
    m_messageLabel->setWordWrap(true);
    QPalette red = m_messageLabel->palette();
    red.setColor(QPalette::WindowText, theme::brandRed());
    m_messageLabel->setPalette(red);
    head->addWidget(m_messageLabel);
    lay->addLayout(head);
    lay->addWidget(theme::ZeryaTheme::divider(this));

    m_model = new FichesSansVilleModel(&m_ticked, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("sansVilleList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setItemDelegate(new FicheSansVilleDelegate(m_list));
    m_list->setModel(m_model);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const QString id = index.data(FichesSansVilleModel::kIdRole).toString();
        setTicked(id, !m_ticked.contains(id));
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { loadMoreIfNearEnd(); });
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { loadMoreIfNearEnd(); });
    lay->addWidget(m_list, 1);

    // The row that stands for the pages still to come.
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("sansVilleMore"));
    {
        auto* h = new QHBoxLayout(m_footer);
        h->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
        m_footerRing = new ProgressRing(20, 2, m_footer);
        m_retryButton = new QPushButton(QStringLiteral("Réessayer"), m_footer);
        m_retryButton->setObjectName(QStringLiteral("sansVilleRetry"));
        theme::ZeryaTheme::makeTextButton(m_retryButton);
        connect(m_retryButton, &QPushButton::clicked, this, &ClientsSansVilleScreen::retryNow);
        h->addStretch(1);
        h->addWidget(m_footerRing);
        h->addWidget(m_retryButton);
        h->addStretch(1);
    }
    lay->addWidget(m_footer);

    m_empty = new QLabel(QStringLiteral("Toutes les fiches portent une succursale."), this);
    m_empty->setObjectName(QStringLiteral("sansVilleEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(m_empty, theme::TextRole::muted);
    lay->addWidget(m_empty, 1);

    // The buttons keep a readable measure on a wide window.
    auto* panelBox = new QWidget(this);
    auto* panel = new QVBoxLayout(panelBox);
    panel->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::m);
    panel->setSpacing(theme::space::s);
    m_progress = new QWidget(this);
    {
        auto* v = new QVBoxLayout(m_progress);
        v->setContentsMargins(0, 0, 0, 0);
        auto* line = new QProgressBar(m_progress);
        line->setRange(0, 0);
        line->setTextVisible(false);
        line->setFixedHeight(3);
        m_progressText = new QLabel(m_progress);
        m_progressText->setObjectName(QStringLiteral("sansVilleProgress"));
        v->addWidget(line);
        v->addWidget(m_progressText);
    }
    panel->addWidget(m_progress);
    m_assignTicked = new QPushButton(this);
    m_assignTicked->setObjectName(QStringLiteral("sansVilleAssignTicked"));
    theme::ZeryaTheme::follow(m_assignTicked, [button = m_assignTicked] {
        button->setIcon(icons::icon(u"check", theme::ZeryaTheme::current().onPrimary, 18));
    });
    theme::ZeryaTheme::makeFilled(m_assignTicked);
    connect(m_assignTicked, &QPushButton::clicked, this, [this] { QCoro::connect(affecterCoches(), this, [] {}); });
    m_assignAll = new QPushButton(QStringLiteral("Affecter TOUTES les fiches sans ville"), this);
    m_assignAll->setObjectName(QStringLiteral("sansVilleAssignAll"));
    theme::ZeryaTheme::follow(m_assignAll, [button = m_assignAll] {
        button->setIcon(icons::icon(u"done_all", theme::ZeryaTheme::current().primary, 18));
    });
    theme::ZeryaTheme::makeOutlined(m_assignAll);
    connect(m_assignAll, &QPushButton::clicked, this, [this] { QCoro::connect(affecterTout(), this, [] {}); });
    panel->addWidget(m_assignTicked);
    panel->addWidget(m_assignAll);
    lay->addWidget(readableColumn(panelBox, this));

    refresh();
    QCoro::connect(demarrer(), this, [] {});
}

ClientsSansVilleScreen::~ClientsSansVilleScreen() = default;

qint64 ClientsSansVilleScreen::retryDelayMs(int failures)
{
    const int steps = std::clamp(failures, 1, 6) - 1;
    return std::min<qint64>(qint64(2000) << steps, 60000);
}

const QList<FicheSansVille>& ClientsSansVilleScreen::fiches() const
{
    return m_model->rows();
}

QCoro::Task<void> ClientsSansVilleScreen::demarrer()
{
    if (m_deps.tenantId.isEmpty())
        co_return;
    const data::CityRepository repository(m_deps.tenantId, m_deps.documents);
    auto reading = repository.fetch();
    Attempt<QList<models::City>> cities = co_await attempt(this, std::move(reading));
    // Without branches both buttons stay disabled.
    if (cities) {
        m_branches = std::move(*cities);
        for (const models::City& city : m_branches)
            m_branchBox->addItem(city.name, city.id);
        if (m_branches.size() == 1)
            chooseBranch(m_branches.first().id);
        else
            m_branchBox->setCurrentIndex(-1);
    }
    refresh();
    m_pagingOpen = true;
    auto loading = chargerPage();
    co_await guarded(this, std::move(loading));
    m_started = true;
    emit changed();
}

void ClientsSansVilleScreen::pageSuivante()
{
    if (m_loading || m_finished || m_retry.isActive())
        return;
    QCoro::connect(chargerPage(), this, [] {});
}

void ClientsSansVilleScreen::retryNow()
{
    m_retry.cancel();
    pageSuivante();
}

QCoro::Task<void> ClientsSansVilleScreen::chargerPage()
{
    if (m_loading || m_finished)
        co_return;
    QPointer<ClientsSansVilleScreen> self(this);
    m_loading = true;
    m_message.clear();
    refresh();
    QVariantMap args;
    if (!m_cursor.isEmpty())
        args.insert(QStringLiteral("apres"), m_cursor);
    const data::CallableClient client = m_deps.client;
    auto calling = callReading(client, QStringLiteral("clientsSansVille"), std::move(args), pageOf);
    const Attempt<PageSansVille> read = co_await attempt(this, std::move(calling));
    if (!read) {
        // The next request waits, longer after each failure in a row.
        m_loading = false;
        m_message = failureOf(read.error());
        ++m_failures;
        m_retry = Clock::current().singleShot(retryDelayMs(m_failures), [self] {
            if (!self)
                return;
            self->m_retry.cancel();
            self->pageSuivante();
        });
        refresh();
        emit changed();
        co_return;
    }
    const PageSansVille& page = *read;
    m_failures = 0;
    m_model->append(page.fiches);
    m_vues += page.vues;
    m_cursor = page.suite;
    m_finished = m_cursor.isEmpty();
    m_loading = false;
    refresh();
    emit changed();
    endIfGone(self); // a receiver of changed() may have closed the screen
    // A page may examine a whole batch without finding any record.
    if (!m_finished && page.fiches.isEmpty())
        co_await chargerPage();
    else
        loadMoreIfNearEnd();
}

void ClientsSansVilleScreen::loadMoreIfNearEnd()
{
    if (!m_pagingOpen || m_loading || m_finished || m_retry.isActive())
        return;
    // From the row count rather than the scroll bar, whose range follows the
    // view's delayed layout.
    const int contentBottom = m_model->rowCount() * kSansVilleRowHeight;
    const int seen = m_list->verticalScrollBar()->value() + m_list->viewport()->height();
    if (contentBottom - seen <= kSansVilleNearEndPx)
        pageSuivante();
}

void ClientsSansVilleScreen::setTicked(const QString& id, bool ticked)
{
    if (m_assigning)
        return;
    if (ticked)
        m_ticked.insert(id);
    else
        m_ticked.remove(id);
    m_model->ticksChanged();
    refresh();
}

void ClientsSansVilleScreen::toggleAll()
{
    if (m_assigning)
        return;
    const QList<FicheSansVille>& rows = fiches();
    const bool all = !rows.isEmpty()
        && std::all_of(rows.begin(), rows.end(), [this](const FicheSansVille& f) { return m_ticked.contains(f.id); });
    m_ticked.clear();
    if (!all)
        for (const FicheSansVille& f : rows)
            m_ticked.insert(f.id);
    m_model->ticksChanged();
    refresh();
}

void ClientsSansVilleScreen::chooseBranch(const QString& cityId)
{
    if (m_assigning)
        return;
    m_chosen = cityId;
    m_branchBox->setCurrentIndex(m_branchBox->findData(cityId));
    refresh();
}

QString ClientsSansVilleScreen::nomDe(const QString& cityId) const
{
    for (const models::City& city : m_branches)
        if (city.id == cityId)
            return city.name;
    return cityId;
}

void ClientsSansVilleScreen::dire(const QString& text)
{
    SnackBar::showMessage(this, text);
}

QCoro::Task<bool> ClientsSansVilleScreen::startAssigning(QString title, QString text)
{
    ConfirmSheet question;
    question.objectName = QStringLiteral("sansVilleConfirm");
    question.title = std::move(title);
    question.text = std::move(text);
    question.cancelLabel = QStringLiteral("Annuler");
    question.confirmLabel = QStringLiteral("Affecter");
    auto asking = confirmInSheet(this, question);
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes || m_assigning)
        co_return false;
    m_assigning = true;
    m_attached = 0;
    m_message.clear();
    refresh();
    co_return true;
}

QCoro::Task<void> ClientsSansVilleScreen::affecterCoches()
{
    if (m_chosen.isEmpty() || m_ticked.isEmpty() || m_assigning)
        co_return;
    const QString city = m_chosen;
    const QString branch = nomDe(city);
    const QSet<QString> ids = m_ticked;
    auto asking = startAssigning(
        QStringLiteral("Affecter %1 fiche(s) à « %2 » ?").arg(ids.size()).arg(branch),
        QStringLiteral("Elles cesseront d'être visibles de tout le monde et rejoindront cette succursale."));
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes)
        co_return;
    QVariantList list;
    for (const FicheSansVille& f : fiches())
        if (ids.contains(f.id))
            list << f.id;
    QVariantMap args{{QStringLiteral("city"), city}, {QStringLiteral("ids"), list}};
    const data::CallableClient client = m_deps.client;
    const auto doneOf = [](const QVariantMap& reply) {
        return models::reading::truncatedNumber(reply, QStringLiteral("faits")).value_or(0);
    };
    auto calling = callReading(client, QStringLiteral("affecterVilleEnMasse"), std::move(args), doneOf);
    const Attempt<qint64> done = co_await attempt(this, std::move(calling));
    if (!done) {
        m_assigning = false;
        m_message = failureOf(done.error());
        refresh();
        emit changed();
        co_return;
    }
    const qint64 faits = *done;
    m_model->removeIds(ids);
    m_ticked.clear();
    m_assigning = false;
    refresh();
    emit changed();
    dire(QStringLiteral("%1 fiche(s) rattachée(s) à « %2 ».").arg(faits).arg(branch));
}

QCoro::Task<void> ClientsSansVilleScreen::affecterTout()
{
    if (m_chosen.isEmpty() || m_assigning)
        co_return;
    const QString city = m_chosen;
    const QString branch = nomDe(city);
    auto asking = startAssigning(
        QStringLiteral("Affecter TOUTES les fiches sans succursale à « %1 » ?").arg(branch),
        QStringLiteral("Cela concerne aussi celles que cet écran n'a pas encore affichées. L'opération avance par "
                       "pages et peut prendre un moment ; elle se relance sans danger si elle est interrompue."));
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes)
        co_return;
    const data::CallableClient client = m_deps.client;
    const auto stepOf = [](const QVariantMap& reply) {
        const qint64 faits = models::reading::truncatedNumber(reply, QStringLiteral("faits")).value_or(0);
        return std::pair<qint64, QString>(faits, cursorOf(reply));
    };
    QString after;
    for (;;) {
        QVariantMap args{{QStringLiteral("city"), city}, {QStringLiteral("tous"), true}};
        if (!after.isEmpty())
            args.insert(QStringLiteral("apres"), after);
        auto calling = callReading(client, QStringLiteral("affecterVilleEnMasse"), std::move(args), stepOf);
        const Attempt<std::pair<qint64, QString>> step = co_await attempt(this, std::move(calling));
        if (!step) {
            m_assigning = false;
            m_message = QStringLiteral("Interrompu après %1 fiche(s) : %2")
                            .arg(m_attached)
                            .arg(failureOf(step.error()));
            refresh();
            emit changed();
            co_return;
        }
        after = step->second;
        m_attached += step->first;
        refresh();
        emit changed();
        if (after.isEmpty())
            break;
    }
    m_retry.cancel();
    m_model->clear();
    m_ticked.clear();
    m_cursor.clear();
    m_finished = true;
    m_vues = 0;
    m_assigning = false;
    refresh();
    emit changed();
    dire(QStringLiteral("%1 fiche(s) rattachée(s) à « %2 ».").arg(m_attached).arg(branch));
}

void ClientsSansVilleScreen::refresh()
{
    const QList<FicheSansVille>& rows = fiches();
    const bool listing = !rows.isEmpty() || !m_finished;
    const int k = int(m_ticked.size());

    const bool allTicked = !rows.isEmpty()
        && std::all_of(rows.begin(), rows.end(), [this](const FicheSansVille& f) { return m_ticked.contains(f.id); });
    m_toggle->setVisible(!rows.isEmpty());
    m_toggle->setText(allTicked ? QStringLiteral("Rien") : QStringLiteral("Tout"));
    m_toggle->setEnabled(!m_assigning);
    m_branchBox->setEnabled(!m_assigning);
    m_model->setEnabled(!m_assigning);
    m_list->setEnabled(!m_assigning);

    if (listing) {
        QString text = QStringLiteral("%1 fiche(s) sans succursale").arg(rows.size());
        if (!m_finished)
            text += QStringLiteral(" — %1 fiche(s) parcourue(s)").arg(m_vues);
        if (k > 0)
            text += QStringLiteral(" · %1 cochée(s)").arg(k);
        m_summary->setText(text);
    } else {
        m_summary->setText(QStringLiteral("Aucune fiche sans succursale."));
    }
    m_summaryRing->setVisible(m_loading);
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());

    m_list->setVisible(listing);
    m_empty->setVisible(!listing);
    m_footer->setVisible(listing && !m_finished);
    m_footerRing->setVisible(!m_retry.isActive());
    m_retryButton->setVisible(m_retry.isActive());

    m_progress->setVisible(m_assigning);
    m_progressText->setText(m_attached == 0 ? QStringLiteral("Affectation en cours…")
                                            : QStringLiteral("%1 fiche(s) rattachée(s)…").arg(m_attached));
    m_assignTicked->setText(k == 0 ? QStringLiteral("Affecter les cochées")
                                   : QStringLiteral("Affecter les %1 cochées").arg(k));
    m_assignTicked->setEnabled(!m_chosen.isEmpty() && k > 0 && !m_assigning);
    m_assignAll->setEnabled(!m_chosen.isEmpty() && !m_assigning);
}

} // namespace zerya::ui
