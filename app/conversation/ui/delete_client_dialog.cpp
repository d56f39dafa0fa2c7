#include "conversation/ui/delete_client_dialog.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/callable_client.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kTableNameWidth = 240;

QLabel* deleteDialogText(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QLabel* deleteDialogHint(const QString& text, QWidget* parent, const QString& name = {})
{
    QLabel* label = deleteDialogText(text, parent, name);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

} // namespace

DeleteClientDialog::DeleteClientDialog(QString contactName, QString idmClient, QString conversationId,
                                       data::ContactRepository contacts, QWidget* parent)
    : QWidget(parent)
    , m_contactName(std::move(contactName))
    , m_idm(idmClient.trimmed())
    , m_conversationId(std::move(conversationId))
    , m_contacts(std::move(contacts))
    , m_purgeDosra(!m_idm.isEmpty())
{
    setObjectName(QStringLiteral("deleteClientDialog"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    auto* title = new QLabel(QStringLiteral("Supprimer le client"), this);
    title->setObjectName(QStringLiteral("deleteClientTitle"));
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    root->addWidget(title);

    // Asks for its content's whole height, so that the sheet opens showing
    // the confirmation field, and grows once the inventory has come.
    auto* scroll = new FittingScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    layout->setSpacing(theme::space::s);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    layout->addWidget(deleteDialogText(QStringLiteral("Supprimer définitivement ") + m_contactName
                                           + QStringLiteral(" ? La conversation et tous ses messages seront effacés."),
                                       body, QStringLiteral("deleteClientQuestion")));

    m_inventory = new QWidget(body);
    m_inventory->setObjectName(QStringLiteral("deleteClientInventory"));
    m_inventoryLayout = new QVBoxLayout(m_inventory);
    m_inventoryLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_inventory);

    if (!m_idm.isEmpty()) {
        m_purgeBox = new QCheckBox(QStringLiteral("🗑️ Supprimer aussi toutes ses données dans Dosra et le CRM (définitif)"),
                                   body);
        m_purgeBox->setObjectName(QStringLiteral("deleteClientPurge"));
        m_purgeBox->setChecked(m_purgeDosra);
        connect(m_purgeBox, &QCheckBox::toggled, this, [this](bool on) {
            m_purgeDosra = on;
            refresh();
        });
        layout->addWidget(m_purgeBox);
    } else {
        layout->addWidget(deleteDialogHint(QStringLiteral("Aucun compte Dosra rattaché — seule la conversation Zerya "
                                                          "sera supprimée."),
                                           body, QStringLiteral("deleteClientNoDosra")));
    }

    m_notifyBox = new QCheckBox(QStringLiteral("✉️ Prévenir le client (e-mail + WhatsApp)"), body);
    m_notifyBox->setObjectName(QStringLiteral("deleteClientNotify"));
    m_notifyBox->setChecked(m_notify);
    connect(m_notifyBox, &QCheckBox::toggled, this, [this](bool on) { m_notify = on; });
    layout->addWidget(m_notifyBox);

    m_purgeWarning = deleteDialogHint(QStringLiteral("Toutes les tables sont concernées : ventes, abonnements, stock, "
                                                     "factures, utilisateurs. Il n'y a pas de corbeille et aucune "
                                                     "restauration n'est possible."),
                                      body, QStringLiteral("deleteClientWarning"));
    layout->addWidget(m_purgeWarning);

    layout->addWidget(deleteDialogHint(QStringLiteral("Tapez SUPPRIMER pour confirmer."), body));
    m_confirm = new QLineEdit(body);
    m_confirm->setObjectName(QStringLiteral("deleteClientConfirm"));
    m_confirm->setPlaceholderText(QStringLiteral("SUPPRIMER"));
    connect(m_confirm, &QLineEdit::textChanged, this, [this] { refresh(); });
    layout->addWidget(m_confirm);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("deleteClientCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop();
    });
    buttons->addWidget(cancel);
    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("deleteClientConfirmButton"));
    m_delete->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;padding:%4px %5px;border-radius:%6px;}"
                                           "QPushButton:disabled{background:%3;}")
                                .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()),
                                     theme::css(theme::brandRed(0.38)))
                                .arg(theme::space::s)
                                .arg(theme::space::m)
                                .arg(theme::radius::s));
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (!armed())
            return;
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop(QVariantMap{{QStringLiteral("notify"), m_notify}, {QStringLiteral("purgeDosra"), m_purgeDosra}});
    });
    buttons->addWidget(m_delete);
    root->addLayout(buttons);

    fillInventory();
    refresh();
    QCoro::connect(loadCount(), this, [] {});
}

DeleteClientDialog::~DeleteClientDialog() = default;

void DeleteClientDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_focused) {
        m_focused = true;
        m_confirm->setFocus();
    }
}

bool DeleteClientDialog::armed() const
{
    return m_confirm->text().trimmed().toUpper() == QStringLiteral("SUPPRIMER");
}

void DeleteClientDialog::refresh()
{
    m_purgeWarning->setVisible(m_purgeDosra);
    m_delete->setText(m_purgeDosra ? QStringLiteral("Tout supprimer") : QStringLiteral("Supprimer"));
    m_delete->setEnabled(armed());
}

QCoro::Task<void> DeleteClientDialog::loadCount()
{
    const data::ContactRepository contacts = m_contacts;
    QCoro::Task<data::ClientDataCount> counting = contacts.countClientData(m_conversationId);
    auto count = co_await attempt(this, std::move(counting));
    m_loading = false;
    if (count) {
        m_count = std::move(*count);
    } else {
        try {
            std::rethrow_exception(count.error());
        } catch (const data::CallableException& e) {
            m_countError = e.message();
        } catch (...) {
            m_countError = errorText(std::current_exception());
        }
    }
    fillInventory();
}

QString DeleteClientDialog::frDate(const QString& iso)
{
    QDate date = QDate::fromString(iso, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(iso, Qt::ISODate).date();
    return date.isValid() ? models::dateTexte(date) : iso;
}

QList<DeleteClientDialog::Line> DeleteClientDialog::inventoryLines(const data::ClientDataCount& count)
{
    using Style = Line::Style;
    QList<Line> lines{{QStringLiteral("Ce qui sera effacé"), Style::Title},
                      {QStringLiteral("• Zerya : la conversation et %1 message(s)").arg(count.messages)}};
    if (count.idm.isEmpty())
        return lines;
    if (!count.finAbonnement.isEmpty())
        lines.append({QStringLiteral("• Abonnement en cours jusqu'au ") + frDate(count.finAbonnement)});
    if (!count.tindarError.isEmpty())
        lines.append({QStringLiteral("• Base tindar injoignable : ") + count.tindarError, Style::Error});
    else if (count.tindarRows > 0)
        lines.append({QStringLiteral("• tindar.abonnement : %1 ligne(s)").arg(count.tindarRows)});
    const qsizetype tables = count.tables.size();
    if (tables > 0 || count.tindarRows != 0) {
        lines.append({QStringLiteral("%1 enregistrement(s) MySQL, dans %2 table(s) :").arg(count.total).arg(tables)});
        for (qsizetype i = 0; i < tables && i < kTablesShown; ++i)
            lines.append({count.tables[i].table, Style::Table, count.tables[i].rows});
        if (tables > kTablesShown)
            lines.append({QStringLiteral("… et %1 autre(s) table(s).").arg(tables - kTablesShown)});
    } else {
        lines.append({QStringLiteral("Aucune donnée MySQL rattachée à l'idm ") + count.idm + u'.'});
    }
    return lines;
}

void DeleteClientDialog::fillInventory()
{
    while (QLayoutItem* item = m_inventoryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor red = theme::brandRed();
    if (m_loading) {
        auto* row = new QWidget(m_inventory);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new ProgressRing(16, 2, row));
        h->addWidget(deleteDialogHint(QStringLiteral("Inventaire des données…"), row), 1);
        m_inventoryLayout->addWidget(row);
        return;
    }
    if (m_countError) {
        QLabel* label = deleteDialogText(QStringLiteral("Inventaire indisponible : ") + *m_countError, m_inventory);
        label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(red)));
        m_inventoryLayout->addWidget(label);
        return;
    }
    if (!m_count)
        return;
    auto* box = new QFrame(m_inventory);
    box->setObjectName(QStringLiteral("deleteClientInventoryBox"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        return QStringLiteral("#deleteClientInventoryBox{background:%1;border-radius:%2px;}")
            .arg(theme::css(t.inputFill))
            .arg(theme::radius::m);
    });
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    v->setSpacing(theme::space::xs);
    for (const Line& line : inventoryLines(*m_count)) {
        if (line.style == Line::Style::Table) {
            auto* row = new QHBoxLayout;
            auto* name = new QLabel(box);
            name->setText(name->fontMetrics().elidedText(line.text, Qt::ElideRight, kTableNameWidth));
            name->setToolTip(line.text);
            row->addWidget(name, 1);
            auto* rows = new QLabel(QString::number(line.rows), box);
            rows->setStyleSheet(QStringLiteral("font-weight:bold;"));
            row->addWidget(rows);
            v->addLayout(row);
            continue;
        }
        QLabel* label = deleteDialogText(line.text, box);
        if (line.style == Line::Style::Title)
            label->setStyleSheet(QStringLiteral("font-weight:bold;"));
        else if (line.style == Line::Style::Error)
            label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(red)));
        v->addWidget(label);
    }
    m_inventoryLayout->addWidget(box);
}

QCoro::Task<std::optional<DeleteClientChoice>> DeleteClientDialog::ask(QWidget* parent, QString contactName,
                                                                       QString idmClient, QString conversationId,
                                                                       data::ContactRepository contacts)
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    SheetBuilder builder = [contactName, idmClient, conversationId, contacts](ZeryaSheet&) -> QWidget* {
        return new DeleteClientDialog(contactName, idmClient, conversationId, contacts);
    };
    const QVariant result = co_await showZeryaSheet(parent, builder, options);
    if (result.typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    const QVariantMap map = result.toMap();
    co_return DeleteClientChoice{map.value(QStringLiteral("notify")).toBool(),
                                 map.value(QStringLiteral("purgeDosra")).toBool()};
}

} // namespace zerya::ui
