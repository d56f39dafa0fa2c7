#include "operator/ui/broadcast_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "templates/data/template_repository.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/texte_borne.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace zerya::ui {

namespace {

constexpr int kBroadcastTitleMax = 120;
constexpr int kBroadcastWhatsAppMax = 900;
constexpr int kBroadcastMessageMax = 4000;

struct BroadcastChannelChoice {
    const char* key;
    const char* label;
    const char16_t* icon;
};

constexpr BroadcastChannelChoice kBroadcastChannels[] = {
    {"push", "Notif", u"notifications"},
    {"email", "E-mail", u"alternate_email"},
    {"whatsapp", "WhatsApp", u"chat_bubble"},
};

QString broadcastPlural(int n)
{
    return n > 1 ? QStringLiteral("s") : QString();
}

QLabel* broadcastColored(const QString& text, const QString& name, const QColor& colour, int size, QWidget* parent)
{
    QLabel* label = plainText(text, parent, name);
    theme::ZeryaTheme::styleWith(label, [colour, size](const theme::ThemeData&) {
        return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(colour)).arg(size);
    });
    return label;
}

void broadcastSetColor(QLabel* label, const QColor& colour, int size)
{
    theme::ZeryaTheme::styleWith(label, [colour, size](const theme::ThemeData&) {
        return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(colour)).arg(size);
    });
}

QPushButton* broadcastChip(const QString& label, const QString& name, QWidget* parent)
{
    auto* chip = new QPushButton(label, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
    return chip;
}

// The field's text kept to `max` characters, the counter under it following.
void broadcastLimit(QPlainTextEdit* edit, const std::function<int()>& max, QLabel* counter)
{
    const auto apply = [edit, max, counter] {
        const QString text = edit->toPlainText();
        const int limit = max();
        if (text.size() > limit) {
            const QSignalBlocker block(edit);
            edit->setPlainText(text.left(limit));
            edit->moveCursor(QTextCursor::End);
        }
        counter->setText(QStringLiteral("%1/%2").arg(edit->toPlainText().size()).arg(limit));
    };
    QObject::connect(edit, &QPlainTextEdit::textChanged, counter, apply);
    apply();
}

QFrame* broadcastBox(const QString& name, const QColor& fill, int radius, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    theme::ZeryaTheme::styleWith(box, [name, fill, radius](const theme::ThemeData&) {
        return QStringLiteral("QFrame#%1{background:%2;border-radius:%3px;}").arg(name, theme::css(fill)).arg(radius);
    });
    return box;
}

QColor broadcastGrey(qreal opacity)
{
    QColor grey = theme::ZeryaTheme::current().hint;
    grey.setAlphaF(opacity);
    return grey;
}

} // namespace

int broadcastReachable(const QString& channel, const QList<models::TenantSummary>& selection)
{
    if (channel != u"whatsapp")
        return int(selection.size());
    return int(std::count_if(selection.begin(), selection.end(),
                             [](const models::TenantSummary& t) { return !t.contactPhone.isEmpty(); }));
}

BroadcastPayload broadcastPayload(const QString& channel, const QStringList& tenantIds, const QString& title,
                                  const QString& body, const QString& templateName, const QString& templateLang,
                                  const QString& audience)
{
    const QString lang = templateLang.trimmed();
    return BroadcastPayload{channel,
                            tenantIds,
                            title.trimmed(),
                            body.trimmed(),
                            templateName.trimmed(),
                            lang.isEmpty() ? QStringLiteral("fr") : lang,
                            audience};
}

QString broadcastWhatsAppRefusal(const QString& templateName, std::optional<int> selectedVariables,
                                 const QString& message)
{
    if (templateName.trimmed().isEmpty())
        return QStringLiteral("Choisissez le modèle à envoyer.");
    if (selectedVariables && *selectedVariables > 1)
        return QStringLiteral("Ce modèle attend %1 variables : la diffusion n'en remplit qu'une. Choisissez un "
                              "modèle à une variable.")
            .arg(*selectedVariables);
    if (selectedVariables.value_or(1) > 0 && message.trimmed().isEmpty())
        return QStringLiteral("Le message est requis : il remplit la variable {{1}}.");
    return {};
}

QStringList broadcastFailedIds(const models::BroadcastReport& report, const QList<models::TenantSummary>& selection)
{
    QSet<QString> failed;
    QSet<QString> reached;
    for (const models::BroadcastLine& line : report.lines)
        (line.ok ? reached : failed).insert(line.name);
    const auto names = [](const models::TenantSummary& t, const QSet<QString>& set) {
        return set.contains(t.id) || (!t.name.isEmpty() && set.contains(t.name));
    };
    QStringList ids;
    for (const models::TenantSummary& t : selection)
        if (names(t, failed) && !names(t, reached))
            ids << t.id;
    return ids;
}

BroadcastSheet::BroadcastSheet(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("broadcastSheet"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::m);

    const int n = int(m_deps.selection.size());
    v->addWidget(boldText(QStringLiteral("Écrire à %1 entreprise%2").arg(n).arg(broadcastPlural(n)), this,
                          QStringLiteral("broadcastHeading"), 17));
    QStringList names;
    for (const models::TenantSummary& t : m_deps.selection)
        names << t.name;
    auto* list = new TexteBorne(names.join(QStringLiteral(" · ")), 2, this);
    list->setObjectName(QStringLiteral("broadcastNames"));
    theme::ZeryaTheme::setTextRole(list, theme::TextRole::hint);
    v->addWidget(list);

    // The channel, as a row of three segments.
    auto* segments = new QWidget(this);
    segments->setObjectName(QStringLiteral("broadcastChannels"));
    auto* seg = new QHBoxLayout(segments);
    seg->setContentsMargins(0, 0, 0, 0);
    seg->setSpacing(theme::space::xs);
    for (const BroadcastChannelChoice& c : kBroadcastChannels) {
        const QString key = QString::fromLatin1(c.key);
        QPushButton* chip = broadcastChip(QString::fromUtf8(c.label), QStringLiteral("broadcastChannel"), segments);
        chip->setProperty("channel", key);
        const QStringView icon(c.icon);
        theme::ZeryaTheme::follow(chip, [chip, icon] {
            chip->setIcon(icons::icon(icon, theme::ZeryaTheme::current().onSurface, 18));
        });
        connect(chip, &QPushButton::clicked, this, [this, key] { setChannel(key); });
        seg->addWidget(chip, 1);
        m_channels << chip;
    }
    v->addWidget(segments);

    m_reach = plainText({}, this, QStringLiteral("broadcastReach"));
    v->addWidget(m_reach);

    // The audience, for notifications and e-mails.
    m_audienceBox = new QWidget(this);
    auto* aud = new QVBoxLayout(m_audienceBox);
    aud->setContentsMargins(0, 0, 0, 0);
    aud->setSpacing(theme::space::xs);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(theme::space::s);
    const QList<std::pair<QString, QString>> audiences{{QStringLiteral("all"), QStringLiteral("Tous les utilisateurs")},
                                                      {QStringLiteral("admins"), QStringLiteral("Admins uniquement")}};
    for (const auto& [key, label] : audiences) {
        QPushButton* chip = broadcastChip(label, QStringLiteral("broadcastAudience"), m_audienceBox);
        chip->setProperty("audience", key);
        connect(chip, &QPushButton::clicked, this, [this, k = key] { setAudience(k); });
        chips->addWidget(chip);
        m_audiences << chip;
    }
    chips->addStretch(1);
    aud->addLayout(chips);
    m_audienceNote = plainText({}, m_audienceBox, QStringLiteral("broadcastAudienceNote"));
    broadcastSetColor(m_audienceNote, theme::ZeryaTheme::current().hint, 11);
    aud->addWidget(m_audienceNote);
    v->addWidget(m_audienceBox);

    // WhatsApp: the notice, then the approved template or its typed name.
    m_whatsappBox = new QWidget(this);
    auto* wa = new QVBoxLayout(m_whatsappBox);
    wa->setContentsMargins(0, 0, 0, 0);
    wa->setSpacing(theme::space::s);
    QFrame* notice = broadcastBox(QStringLiteral("broadcastNotice"), theme::brandRed(0.08), 9, m_whatsappBox);
    auto* nh = new QHBoxLayout(notice);
    nh->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    nh->addWidget(icons::glyphLabel(u"info", theme::brandRed(), 20, notice), 0, Qt::AlignTop);
    nh->addWidget(plainText(QStringLiteral("Hors conversation, Meta n'accepte qu'un modèle approuvé sur NOTRE compte. "
                                           "Choisissez-le ici : le message ci-dessous alimentera sa variable {{1}}."),
                            notice, QStringLiteral("broadcastNoticeText")),
                  1);
    wa->addWidget(notice);

    m_templatesLoading = new QWidget(m_whatsappBox);
    m_templatesLoading->setObjectName(QStringLiteral("broadcastTemplatesLoading"));
    auto* lh = new QHBoxLayout(m_templatesLoading);
    lh->setContentsMargins(0, 0, 0, 0);
    lh->addWidget(new ProgressRing(16, 2, m_templatesLoading));
    lh->addWidget(plainText(QStringLiteral("Chargement des modèles approuvés…"), m_templatesLoading,
                            QStringLiteral("broadcastTemplatesLoadingText")),
                  1);
    wa->addWidget(m_templatesLoading);

    m_pickerBox = new QWidget(m_whatsappBox);
    auto* pv = new QVBoxLayout(m_pickerBox);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(theme::space::s);
    auto* pickerLabel = plainText(QStringLiteral("Modèle approuvé"), m_pickerBox, QStringLiteral("broadcastPickerLabel"));
    theme::ZeryaTheme::setTextRole(pickerLabel, theme::TextRole::hint);
    pv->addWidget(pickerLabel);
    m_picker = new DropDown(m_pickerBox);
    m_picker->setObjectName(QStringLiteral("broadcastTemplate"));
    connect(m_picker, &QComboBox::activated, this, [this](int index) { choisirModele(index); });
    pv->addWidget(m_picker);
    m_templateBodyBox = broadcastBox(QStringLiteral("broadcastTemplateBodyBox"), broadcastGrey(0.10), 8, m_pickerBox);
    auto* bb = new QVBoxLayout(m_templateBodyBox);
    bb->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    m_templateBody = new TexteBorne({}, 6, m_templateBodyBox);
    m_templateBody->setObjectName(QStringLiteral("broadcastTemplateBody"));
    bb->addWidget(m_templateBody);
    pv->addWidget(m_templateBodyBox);
    m_templateNote = plainText({}, m_pickerBox, QStringLiteral("broadcastTemplateNote"));
    pv->addWidget(m_templateNote);
    wa->addWidget(m_pickerBox);

    m_typedBox = new QWidget(m_whatsappBox);
    auto* tv = new QVBoxLayout(m_typedBox);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(theme::space::s);
    auto* typed = new QHBoxLayout;
    typed->setSpacing(theme::space::s);
    m_templateName = new QLineEdit(m_typedBox);
    m_templateName->setObjectName(QStringLiteral("broadcastTemplateName"));
    m_templateName->setPlaceholderText(QStringLiteral("Nom du modèle"));
    m_templateName->setToolTip(QStringLiteral("Nom du modèle"));
    typed->addWidget(m_templateName, 3);
    m_templateLang = new QLineEdit(QStringLiteral("fr"), m_typedBox);
    m_templateLang->setObjectName(QStringLiteral("broadcastTemplateLang"));
    m_templateLang->setPlaceholderText(QStringLiteral("Langue"));
    m_templateLang->setToolTip(QStringLiteral("Langue"));
    m_templateLang->setFixedWidth(80);
    typed->addWidget(m_templateLang);
    m_reload = new QPushButton(QStringLiteral("Recharger les modèles"), m_typedBox);
    m_reload->setObjectName(QStringLiteral("broadcastReloadTemplates"));
    theme::ZeryaTheme::makeTextButton(m_reload);
    theme::ZeryaTheme::follow(m_reload, [reload = m_reload] {
        reload->setIcon(icons::icon(u"refresh", theme::brandRed(), 18));
    });
    connect(m_reload, &QPushButton::clicked, this, [this] { QCoro::connect(chargerModeles(), this, [] {}); });
    typed->addWidget(m_reload, 2);
    tv->addLayout(typed);
    m_unavailable = broadcastColored(
        QStringLiteral("Liste des modèles indisponible — saisissez le nom exactement comme chez Meta, ou réessayez."),
        QStringLiteral("broadcastTemplatesUnavailable"), theme::warningOrange(), theme::text::hint, m_typedBox);
    tv->addWidget(m_unavailable);
    wa->addWidget(m_typedBox);
    v->addWidget(m_whatsappBox);

    // The title, for notifications and e-mails.
    m_titleBox = new QWidget(this);
    auto* ti = new QVBoxLayout(m_titleBox);
    ti->setContentsMargins(0, 0, 0, 0);
    ti->setSpacing(theme::space::xxs);
    m_title = new QLineEdit(m_titleBox);
    m_title->setObjectName(QStringLiteral("broadcastTitle"));
    m_title->setPlaceholderText(QStringLiteral("Titre"));
    m_title->setMaxLength(kBroadcastTitleMax);
    ti->addWidget(m_title);
    m_titleCount = plainText({}, m_titleBox, QStringLiteral("broadcastTitleCount"));
    m_titleCount->setAlignment(Qt::AlignRight);
    theme::ZeryaTheme::setTextRole(m_titleCount, theme::TextRole::hint);
    ti->addWidget(m_titleCount);
    const auto countTitle = [this] {
        m_titleCount->setText(QStringLiteral("%1/%2").arg(m_title->text().size()).arg(kBroadcastTitleMax));
    };
    connect(m_title, &QLineEdit::textChanged, this, countTitle);
    countTitle();
    v->addWidget(m_titleBox);

    // The message.
    m_messageBox = new QWidget(this);
    auto* mv = new QVBoxLayout(m_messageBox);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(theme::space::xxs);
    m_messageLabel = plainText({}, m_messageBox, QStringLiteral("broadcastMessageLabel"));
    theme::ZeryaTheme::setTextRole(m_messageLabel, theme::TextRole::hint);
    mv->addWidget(m_messageLabel);
    m_message = new QPlainTextEdit(m_messageBox);
    m_message->setObjectName(QStringLiteral("broadcastMessage"));
    mv->addWidget(m_message);
    auto* under = new QHBoxLayout;
    m_messageHint = plainText(QStringLiteral("Court : une notification tronque au-delà de deux lignes."), m_messageBox,
                              QStringLiteral("broadcastMessageHint"));
    theme::ZeryaTheme::setTextRole(m_messageHint, theme::TextRole::hint);
    under->addWidget(m_messageHint, 1);
    m_messageCount = plainText({}, m_messageBox, QStringLiteral("broadcastMessageCount"));
    m_messageCount->setAlignment(Qt::AlignRight);
    theme::ZeryaTheme::setTextRole(m_messageCount, theme::TextRole::hint);
    under->addWidget(m_messageCount);
    mv->addLayout(under);
    broadcastLimit(
        m_message,
        [this] { return m_channel == u"whatsapp" ? kBroadcastWhatsAppMax : kBroadcastMessageMax; }, m_messageCount);
    v->addWidget(m_messageBox);

    m_errorLabel = broadcastColored({}, QStringLiteral("broadcastError"), theme::brandRed(), 12, this);
    v->addWidget(m_errorLabel);

    m_reportSlot = new QVBoxLayout;
    m_reportSlot->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_reportSlot);

    m_retry = new QPushButton(this);
    m_retry->setObjectName(QStringLiteral("broadcastRetryFailed"));
    theme::ZeryaTheme::makeOutlined(m_retry);
    connect(m_retry, &QPushButton::clicked, this, [this] { QCoro::connect(renvoyerEchecs(), this, [] {}); });
    v->addWidget(m_retry);

    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("broadcastSend"));
    theme::ZeryaTheme::makeFilled(m_send);
    connect(m_send, &QPushButton::clicked, this, [this] { QCoro::connect(envoyer(), this, [] {}); });
    v->addWidget(m_send);
    v->addStretch(1);

    if (m_deps.repository && !m_deps.repository->isSuperAdmin())
        m_error = data::SuperAdminException::kRefused;
    refresh();
}

BroadcastSheet::~BroadcastSheet() = default;

std::optional<models::WhatsAppTemplate> BroadcastSheet::selectedTemplate() const
{
    if (!m_selected || *m_selected < 0 || *m_selected >= m_templates.size())
        return std::nullopt;
    return m_templates.at(*m_selected);
}

void BroadcastSheet::setChannel(const QString& channel)
{
    if (m_sending)
        return;
    m_channel = channel;
    m_report.reset();
    refresh();
    if (channel == u"whatsapp" && m_templates.isEmpty() && !m_templatesUnavailable)
        QCoro::connect(chargerModeles(), this, [] {});
}

void BroadcastSheet::setAudience(const QString& audience)
{
    if (m_sending)
        return;
    m_audience = audience;
    refresh();
}

void BroadcastSheet::choisirModele(int index)
{
    if (m_sending || index < 0 || index >= m_templates.size())
        return;
    m_selected = index;
    m_templateName->setText(m_templates.at(index).name());
    m_templateLang->setText(m_templates.at(index).language());
    refresh();
}

QCoro::Task<void> BroadcastSheet::chargerModeles()
{
    if (m_loadingTemplates)
        co_return;
    m_loadingTemplates = true;
    m_templatesUnavailable = false;
    refresh();
    const data::TemplateRepository repository(m_deps.templatesClient ? *m_deps.templatesClient
                                                                     : data::CallableClient());
    const Attempt<QList<models::WhatsAppTemplate>> read = co_await attempt(this, repository.list());
    m_loadingTemplates = false;
    if (!read) {
        m_templatesUnavailable = true;
        refresh();
        co_return;
    }
    QList<models::WhatsAppTemplate> approved;
    for (const models::WhatsAppTemplate& t : *read)
        if (t.isApproved())
            approved << t;
    std::stable_sort(approved.begin(), approved.end(),
                     [](const models::WhatsAppTemplate& a, const models::WhatsAppTemplate& b) {
                         return a.name() < b.name();
                     });
    m_templates = approved;
    m_selected.reset();
    const QString typed = m_templateName->text().trimmed();
    for (int i = 0; i < m_templates.size(); ++i)
        if (m_templates.at(i).name() == typed) {
            m_selected = i;
            break;
        }
    fillTemplates();
    refresh();
}

QCoro::Task<void> BroadcastSheet::envoyer()
{
    const int n = int(m_deps.selection.size());
    QStringList ids;
    for (const models::TenantSummary& t : m_deps.selection)
        ids << t.id;
    co_await send(ids, QStringLiteral("Le message part tout de suite vers %1 entreprise%2 ; il ne pourra pas être "
                                      "rappelé.")
                           .arg(n)
                           .arg(broadcastPlural(n)));
}

QCoro::Task<void> BroadcastSheet::renvoyerEchecs()
{
    if (!m_report)
        co_return;
    const QStringList ids = broadcastFailedIds(*m_report, m_deps.selection);
    if (ids.isEmpty())
        co_return;
    co_await send(ids, QStringLiteral("Le message repart vers les %1 entreprise(s) en échec seulement ; celles déjà "
                                      "servies ne le recevront pas deux fois.")
                           .arg(ids.size()));
}

QCoro::Task<void> BroadcastSheet::send(QStringList tenantIds, QString question)
{
    if (m_sending || !m_deps.repository)
        co_return;
    if (!m_deps.repository->isSuperAdmin()) {
        m_error = data::SuperAdminException::kRefused;
        refresh();
        co_return;
    }
    // Checked before the question: an empty message is refused, not confirmed.
    if (m_channel != u"whatsapp" && m_message->toPlainText().trimmed().isEmpty()) {
        m_error = QStringLiteral("Écrivez le message.");
        refresh();
        co_return;
    }
    if (m_channel == u"whatsapp") {
        const std::optional<models::WhatsAppTemplate> chosen = selectedTemplate();
        const std::optional<int> variables = chosen ? std::optional<int>(chosen->variableCount()) : std::nullopt;
        const QString refusal =
            broadcastWhatsAppRefusal(m_templateName->text(), variables, m_message->toPlainText());
        if (!refusal.isEmpty()) {
            m_error = refusal;
            refresh();
            co_return;
        }
    }
    const bool confirmed = co_await guarded(this, confirmAlert(this, QStringLiteral("broadcastConfirm"),
                                                               QStringLiteral("Envoyer maintenant ?"), question,
                                                               QStringLiteral("Envoyer")));
    if (!confirmed || m_sending)
        co_return;

    m_sending = true;
    m_error.clear();
    m_report.reset();
    m_lastIds = tenantIds;
    refresh();
    const BroadcastPayload p = broadcastPayload(m_channel, tenantIds, m_title->text(), m_message->toPlainText(),
                                                m_templateName->text(), m_templateLang->text(), m_audience);
    const std::shared_ptr<data::SuperAdminRepository> repository = m_deps.repository;
    const Attempt<models::BroadcastReport> sent = co_await attempt(
        this, repository->broadcast(p.channel, p.tenantIds, p.title, p.body, p.templateName, p.templateLang,
                                    p.audience));
    m_sending = false;
    if (!sent) {
        m_error = failureText(sent.error());
        refresh();
        co_return;
    }
    m_report = *sent;
    if (m_report->failures().isEmpty()) {
        const QString done = QStringLiteral("Envoyé à %1 entreprise(s).").arg(m_report->sent);
        QWidget* over = m_deps.from ? m_deps.from.data() : parentWidget();
        if (ZeryaSheet* sheet = ZeryaSheet::of(this)) {
            sheet->pop(true);
            SnackBar::success(over, done);
            co_return; // the sheet goes, and this with it
        }
        SnackBar::success(over ? over : this, done);
    }
    refresh();
}

void BroadcastSheet::fillTemplates()
{
    const QSignalBlocker block(m_picker);
    m_picker->clear();
    for (const models::WhatsAppTemplate& t : m_templates)
        m_picker->addItem(t.name() + QStringLiteral(" · ") + t.language());
    m_picker->setCurrentIndex(m_selected.value_or(-1));
}

void BroadcastSheet::fitMessage()
{
    const int max = m_channel == u"whatsapp" ? 3 : 6;
    if (max == m_messageMaxLines)
        return;
    m_messageMaxLines = max;
    QObject::disconnect(m_message->document()->documentLayout(), nullptr, m_message, nullptr);
    growWithLines(m_message, 3, max, 2 * theme::space::m);
}

QWidget* BroadcastSheet::buildReport(QWidget* parent) const
{
    const models::BroadcastReport& r = *m_report;
    QFrame* box = broadcastBox(QStringLiteral("broadcastReport"), broadcastGrey(0.10), 9, parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    v->setSpacing(theme::space::xs);
    QLabel* head = boldText(QStringLiteral("%1 sur %2 joignable(s)").arg(r.sent).arg(r.total), box,
                            QStringLiteral("broadcastReportHead"), theme::text::label);
    v->addWidget(head);
    for (const models::BroadcastLine& line : r.lines) {
        auto* row = new QWidget(box);
        row->setObjectName(QStringLiteral("broadcastReportLine"));
        row->setProperty("ok", line.ok);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(theme::space::s);
        h->addWidget(icons::glyphLabel(line.ok ? u"check_circle" : u"error",
                                       line.ok ? theme::successGreen() : theme::brandRed(), 16, row),
                     0, Qt::AlignTop);
        QLabel* text = plainText(line.name + QStringLiteral(" — ") + (line.ok ? line.detail : line.error), row,
                                 QStringLiteral("broadcastReportLineText"));
        broadcastSetColor(text, theme::ZeryaTheme::current().onSurface, theme::text::hint);
        h->addWidget(text, 1);
        v->addWidget(row);
    }
    return box;
}

void BroadcastSheet::refresh()
{
    const bool whatsapp = m_channel == u"whatsapp";
    for (QPushButton* chip : m_channels) {
        chip->setChecked(chip->property("channel").toString() == m_channel);
        chip->setEnabled(!m_sending);
    }

    const int n = int(m_deps.selection.size());
    const int reach = reachable();
    if (reach == n) {
        m_reach->setText(QStringLiteral("%1 entreprise%2 joignable%2 par ce canal.").arg(n).arg(broadcastPlural(n)));
        broadcastSetColor(m_reach, theme::successGreen(), theme::text::hint);
    } else {
        m_reach->setText(
            QStringLiteral("%1 sur %2 joignables — les autres n'ont pas de numéro de contact.").arg(reach).arg(n));
        broadcastSetColor(m_reach, theme::warningOrange(), theme::text::hint);
    }

    m_audienceBox->setVisible(!whatsapp);
    for (QPushButton* chip : m_audiences) {
        chip->setChecked(chip->property("audience").toString() == m_audience);
        chip->setEnabled(!m_sending);
    }
    m_audienceNote->setText(m_audience == u"admins"
                                ? QStringLiteral("Tous les administrateurs de chaque entreprise seront servis — pas "
                                                 "seulement le premier.")
                                : QStringLiteral("Chaque compte de l'entreprise recevra le message."));

    m_whatsappBox->setVisible(whatsapp);
    m_templatesLoading->setVisible(m_loadingTemplates);
    const bool listed = !m_templates.isEmpty();
    m_pickerBox->setVisible(listed);
    m_picker->setEnabled(!m_sending);
    if (m_picker->currentIndex() != m_selected.value_or(-1)) {
        const QSignalBlocker block(m_picker);
        m_picker->setCurrentIndex(m_selected.value_or(-1));
    }
    const std::optional<models::WhatsAppTemplate> chosen = selectedTemplate();
    m_templateBodyBox->setVisible(chosen.has_value());
    m_templateNote->setVisible(false);
    if (chosen) {
        m_templateBody->setText(chosen->bodyText());
        const int count = chosen->variableCount();
        if (count == 0) {
            m_templateNote->setText(
                QStringLiteral("Ce modèle n'a pas de variable : il partira tel quel, sans message à saisir."));
            broadcastSetColor(m_templateNote, theme::ZeryaTheme::current().hint, theme::text::hint);
            m_templateNote->setVisible(true);
        } else if (count > 1) {
            m_templateNote->setText(QStringLiteral("Ce modèle attend %1 variables — la diffusion n'en remplit qu'une "
                                                   "seule. Choisissez un modèle à une variable {{1}}.")
                                        .arg(count));
            broadcastSetColor(m_templateNote, theme::brandRed(), theme::text::hint);
            m_templateNote->setVisible(true);
        }
    }
    m_typedBox->setVisible(!listed);
    m_reload->setEnabled(!m_sending);
    m_unavailable->setVisible(m_templatesUnavailable);

    m_titleBox->setVisible(!whatsapp);
    m_title->setEnabled(!m_sending);
    m_messageBox->setVisible(!(whatsapp && chosen && chosen->variableCount() == 0));
    m_messageLabel->setText(whatsapp ? QStringLiteral("Message (variable {{1}} du modèle)") : QStringLiteral("Message"));
    m_messageHint->setVisible(m_channel == u"push");
    m_message->setReadOnly(m_sending);
    // The limit follows the channel: a longer text is cut to it.
    emit m_message->textChanged();
    fitMessage();

    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());

    clearLayout(m_reportSlot);
    if (m_report)
        m_reportSlot->addWidget(buildReport(this));
    const QStringList failed = m_report ? broadcastFailedIds(*m_report, m_deps.selection) : QStringList();
    m_retry->setVisible(!m_sending && !failed.isEmpty());
    m_retry->setEnabled(!m_sending);
    m_retry->setText(QStringLiteral("Renvoyer aux %1 entreprise(s) en échec").arg(failed.size()));

    m_send->setEnabled(!m_sending);
    m_send->setText(m_sending ? QStringLiteral("Envoi…") : QStringLiteral("Envoyer"));
    m_send->setIcon(m_sending ? QIcon(ProgressRing::frame(16, 2, theme::onBrandRed(), 0))
                             : icons::icon(u"send", theme::onBrandRed(), 18));
    emit changed();
}

QCoro::Task<bool> ouvrirBroadcastSheetPourEnvoi(QWidget* from, const ui::ScreenArgs& args,
                                                std::shared_ptr<data::SuperAdminRepository> repo,
                                                QList<models::TenantSummary> selection)
{
    Q_UNUSED(args);
    BroadcastSheet::Deps deps;
    deps.repository = std::move(repo);
    deps.selection = std::move(selection);
    deps.from = from;
    SheetBuilder builder = [deps](ZeryaSheet&) -> QWidget* { return new BroadcastSheet(deps); };
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    const QVariant closed = co_await showZeryaSheet(from, std::move(builder), options);
    co_return closed.toBool();
}

QCoro::Task<void> ouvrirBroadcastSheet(QWidget* from, const ui::ScreenArgs& args,
                                       std::shared_ptr<data::SuperAdminRepository> repo,
                                       QList<models::TenantSummary> selection)
{
    co_await ouvrirBroadcastSheetPourEnvoi(from, args, std::move(repo), std::move(selection));
}

} // namespace zerya::ui
