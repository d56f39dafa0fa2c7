/*
 * Builds the form that edits one workspace's CRM link and sends it to the server. The constructor
 * creates the widgets once from its own copy of the tenant, and refresh() then derives what shows
 * and what can be edited from the switch, m_saving, m_error and editable(). save() locks the form,
 * awaits the repository call, then either closes the sheet or unlocks the form with an error.
 * ouvrirCrmSheet() hosts the form in a sheet and turns its closing value into a bool.
 */
#include "operator/ui/crm_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLineEdit* crmSheetField(const QString& name, const QString& text, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    return field;
}

} // namespace

// Follows the switch's position, not the stored link: refresh() calls it again at each toggle,
// before anything is saved.
QString crmFeedText(bool on)
{
    return on ? QStringLiteral("Chaque nouveau contact et chaque passage en « Client » est recopié dans le CRM "
                               "ci-dessous.")
              : QStringLiteral("Aucune donnée ne sort de Zerya pour cette entreprise.");
}

QString crmTokenLabel(bool hasToken)
{
    return hasToken ? QStringLiteral("Nouveau jeton (laisser vide pour conserver)")
                    : QStringLiteral("Jeton d'authentification du CRM");
}

// Past the initializer list, only m_tenant may be read: the tenant parameter has been moved from.
CrmSheet::CrmSheet(std::shared_ptr<data::SuperAdminRepository> repository, models::TenantSummary tenant,
                   QString defaultEndpoint, QWidget* parent)
    : QWidget(parent), m_repository(std::move(repository)), m_tenant(std::move(tenant))
{
    setObjectName(QStringLiteral("crmSheet"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, theme::space::l);
    v->setSpacing(theme::space::s);
    v->addWidget(new SheetHeader(m_tenant.name, QStringLiteral("Connexion CRM · ") + m_tenant.id, {},
                                 SheetHeader::standardInsets(), this));

    auto* body = new QWidget(this);
    auto* b = new QVBoxLayout(body);
    b->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    b->setSpacing(theme::space::s);
    v->addWidget(body);
    v->addStretch(1);

    auto* feedRow = new QHBoxLayout;
    auto* feedTexts = new QVBoxLayout;
    feedTexts->setSpacing(0);
    feedTexts->addWidget(plainText(QStringLiteral("Alimenter un CRM"), body, QStringLiteral("crmFeedTitle")));
    m_feedText = plainText(QString(), body, QStringLiteral("crmFeedText"));
    theme::ZeryaTheme::setTextRole(m_feedText, theme::TextRole::hint);
    feedTexts->addWidget(m_feedText);
    feedRow->addLayout(feedTexts, 1);
    m_feed = new ToggleSwitch(body);
    m_feed->setObjectName(QStringLiteral("crmFeed"));
    // Set before the connection below, so this first change cannot reach refresh() while m_fields,
    // m_errorBox and the inputs are still null.
    m_feed->setChecked(m_tenant.crm.connected());
    connect(m_feed, &ToggleSwitch::toggled, this, [this] { refresh(); });
    feedRow->addWidget(m_feed, 0, Qt::AlignVCenter);
    b->addLayout(feedRow);

    m_fields = new QWidget(body);
    m_fields->setObjectName(QStringLiteral("crmFields"));
    auto* f = new QVBoxLayout(m_fields);
    f->setContentsMargins(0, theme::space::s, 0, 0);
    f->setSpacing(theme::space::xs);
    f->addWidget(sheetCaption(QStringLiteral("URL du CRM de l'entreprise"), m_fields));
    m_endpoint = crmSheetField(QStringLiteral("crmEndpoint"), m_tenant.crm.endpoint, m_fields);
    // The default address is only a placeholder: a field left empty sends an empty endpoint, not
    // this text.
    m_endpoint->setPlaceholderText(defaultEndpoint);
    m_endpoint->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    f->addWidget(m_endpoint);
    f->addWidget(sheetHint(QStringLiteral("Vide = notre CRM Brevlo. https:// exigé."), m_fields));
    f->addSpacing(theme::space::s);
    auto* tokenCaption = sheetCaption(crmTokenLabel(m_tenant.crm.hasToken), m_fields);
    tokenCaption->setObjectName(QStringLiteral("crmTokenLabel"));
    f->addWidget(tokenCaption);
    // Starts empty even when a token is stored; the tenant's hasToken flag only changes the
    // caption above.
    m_token = crmSheetField(QStringLiteral("crmToken"), QString(), m_fields);
    m_token->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    addPasswordToggle(m_token, theme::ZeryaTheme::current().hint);
    f->addWidget(m_token);
    f->addWidget(sheetHint(QStringLiteral("Rangé dans Secret Manager : il ne sera plus jamais affiché, ici ni ailleurs."),
                           m_fields));
    f->addSpacing(theme::space::s);
    f->addWidget(sheetCaption(QStringLiteral("Nom du CRM (facultatif)"), m_fields));
    m_label = crmSheetField(QStringLiteral("crmLabel"), m_tenant.crm.label, m_fields);
    m_label->setPlaceholderText(QStringLiteral("Pour vous y retrouver dans la liste"));
    f->addWidget(m_label);
    b->addWidget(m_fields);

    if (m_tenant.crm.updatedByEmail) {
        QLabel* by = plainText(QStringLiteral("Dernière modification par ") + *m_tenant.crm.updatedByEmail, body,
                               QStringLiteral("crmUpdatedBy"));
        theme::ZeryaTheme::setTextRole(by, theme::TextRole::hint);
        b->addWidget(by);
    }

    m_errorBox = plainText(QString(), body, QStringLiteral("crmError"));
    // The two-string arg() fills %1 and %2 in one pass; each later arg() takes the lowest number
    // left, so the radius goes to %3 and the padding to %4.
    m_errorBox->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:%3px;padding:%4px;")
                                  .arg(theme::css(theme::errorBackground()), theme::css(theme::brandRed()))
                                  .arg(theme::radius::m)
                                  .arg(theme::space::s));
    b->addWidget(m_errorBox);

    // A read-only viewer gets neither button nor ring, so both pointers stay null. They are
    // created together, which lets refresh() test m_save alone before using m_ring.
    if (editable()) {
        auto* saveRow = new QHBoxLayout;
        saveRow->setSpacing(theme::space::s);
        m_save = new QPushButton(body);
        m_save->setObjectName(QStringLiteral("crmSave"));
        theme::ZeryaTheme::makeRaised(m_save);
        m_save->setCursor(Qt::PointingHandCursor);
        connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
        saveRow->addWidget(m_save, 1);
        // A child of the button but in no layout, so refresh() has to place it by hand.
        m_ring = new ProgressRing(16, 2, m_save);
        m_ring->setColor(theme::onBrandRed());
        m_ring->hide();
        b->addSpacing(theme::space::s);
        b->addLayout(saveRow);
    }
    // The button, the subtitle and the error box were created without text; this first pass fills
    // or hides them.
    refresh();
}

// A null repository makes the form read-only. The right is asked for at each refresh and each
// save, not remembered from the opening.
bool CrmSheet::editable() const
{
    return m_repository && m_repository->isSuperAdmin();
}

// Single place where state becomes display; call it after changing m_saving or m_error, which do
// not redraw by themselves.
void CrmSheet::refresh()
{
    const bool on = m_feed->isChecked();
    const bool free = editable() && !m_saving;
    m_feedText->setText(crmFeedText(on));
    // Hiding the fields does not clear them: save() still sends their text when the switch is off.
    m_fields->setVisible(on);
    m_feed->setEnabled(free);
    for (QLineEdit* field : {m_endpoint, m_token, m_label})
        field->setReadOnly(!free);
    m_token->setEnabled(free); // nothing to read in it but what is typed now
    m_errorBox->setText(m_error);
    m_errorBox->setVisible(!m_error.isEmpty());
    if (m_save) {
        m_save->setEnabled(!m_saving);
        m_save->setText(m_saving ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer"));
        m_save->setIcon(m_saving ? QIcon() : icons::icon(u"check", theme::onBrandRed(), 18));
        m_ring->setVisible(m_saving);
        // Centred on the button's current height: a 40 px button and a 16 px ring give y = 12.
        m_ring->move(theme::space::m, (m_save->height() - m_ring->height()) / 2);
    }
}

// A second call during a save, or one from a read-only form, returns without sending. m_saving is
// set before the first suspension, so two quick clicks cannot both get through.
QCoro::Task<void> CrmSheet::save()
{
    if (m_saving || !editable())
        co_return;
    m_saving = true;
    m_error.clear();
    refresh();
    // The copy held by the coroutine keeps the repository alive across the await, even if the
    // sheet and its m_repository go first.
    const std::shared_ptr<data::SuperAdminRepository> repository = m_repository;
    // The inputs are read here, before the wait. Trimming turns a token made only of spaces into
    // an empty one, which keeps the stored token.
    QCoro::Task<models::TenantCrmConfig> call =
        repository->setTenantCrm(m_tenant.id, m_feed->isChecked(), m_endpoint->text().trimmed(),
                                 m_token->text().trimmed(), m_label->text().trimmed());
    const Attempt<models::TenantCrmConfig> done = co_await attempt(this, std::move(call));
    // On success m_saving stays true, so the form remains locked while the sheet closes and no
    // second save can start.
    if (done) {
        emit saved();
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop(true);
        co_return;
    }
    // Failure leaves the typed values in place, token included, so the user can try again at once.
    m_saving = false;
    m_error = failureText(done.error());
    refresh();
}

QCoro::Task<bool> ouvrirCrmSheet(QWidget* from, std::shared_ptr<data::SuperAdminRepository> repository,
                                 models::TenantSummary tenant, QString defaultEndpoint)
{
    // Captures copies, so the builder does not depend on this function's parameters when the sheet
    // runs it.
    SheetBuilder builder = [repository, tenant, defaultEndpoint](ZeryaSheet& sheet) -> QWidget* {
        return new CrmSheet(repository, tenant, defaultEndpoint, &sheet);
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    const QVariant closed = co_await showZeryaSheet(from, std::move(builder), options);
    // An invalid QVariant converts to false, so a sheet closed without a value counts as not
    // saved; save() closes it with true.
    co_return closed.toBool();
}

} // namespace zerya::ui
