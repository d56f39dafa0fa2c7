/*
 * Shows and edits one workspace's AI agent settings, under a card with the month's consumption.
 * The constructor checks the tenant and the rights, builds the form once, then reload() fills
 * m_working and the fields. Switches, chips, domain boxes and the internal instructions write into
 * m_working as they change; the other texts stay in their widgets until save() gathers them with
 * m_working into one record. refresh() carries m_working back to the controls, and
 * refreshKnowledge() follows the knowledge editor. Saving needs a read that succeeded, which
 * m_loaded records.
 */
#include "agent/ui/ai_agent_screen.h"

#include "base/text.h"
#include "agent/models/ai_agent_settings.h"
#include "agent/models/knowledge_sections.h"
#include "agent/ui/knowledge_paste_edit.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

using models::AiConfig;

const char kAiAgentTag[] = "[AGENT IA]";

// Plain text is forced because QLabel would otherwise guess, and a text that looks like HTML would
// be rendered as markup instead of shown as written. Wrapping lets the long notes fit a narrow
// window.
QLabel* aiAgentLabel(const QString& text, QWidget* parent, const QString& name,
                     std::optional<theme::TextRole> role = std::nullopt)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (role)
        theme::ZeryaTheme::setTextRole(label, *role);
    return label;
}

// Size and weight go through the font, the colour through a style sheet computed from the theme it
// is handed, so that no colour is fixed here.
QLabel* aiAgentSectionTitle(const QString& text, QWidget* parent)
{
    auto* label = aiAgentLabel(text, parent, QStringLiteral("aiAgentSectionTitle"));
    QFont font = label->font();
    font.setPixelSize(theme::text::label);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData& t) {
        return QStringLiteral("color: %1; padding-top: %2px;").arg(t.primary.name()).arg(theme::space::s);
    });
    return label;
}

// A text area that grows with its text from `minLines` to `maxLines` lines.
QPlainTextEdit* aiAgentTextArea(const QString& name, const QString& hint, int minLines, int maxLines,
                                QWidget* parent, QPlainTextEdit* edit = nullptr)
{
    // A caller may bring its own QPlainTextEdit subclass, as the paste field does. It should
    // already have its parent, since `parent` is only used when the editor is created here.
    if (!edit)
        edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setTabChangesFocus(true);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto fit = [edit, minLines, maxLines] {
        // The plain text layout counts its height in lines.
        const int lines = int(edit->document()->documentLayout()->documentSize().height());
        // With limits of 3 and 10, an empty text shows 3 lines, a text of 7 lines shows 7, and one
        // of 25 shows 10, the rest being reached by scrolling.
        const int shown = std::clamp(lines, minLines, maxLines);
        // Everything around the lines, in pixels: a frame of 1 and a document margin of 4 give 2 *
        // (1 + 4) + 8 = 18, added to the height of the lines.
        const int frame = 2 * (edit->frameWidth() + int(edit->document()->documentMargin())) + 8;
        edit->setFixedHeight(shown * edit->fontMetrics().lineSpacing() + frame);
    };
    // The signal comes from the document's layout, so the height also follows text set by code, as
    // in fillFields(). An editor given another document would no longer be followed by this
    // connection.
    QObject::connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, edit,
                     fit);
    // The signal only tells of later changes; this call gives the empty field its starting height.
    fit();
    return edit;
}

// Returns a layout without a parent: the caller has to add it to another layout, which then owns
// it and gives `field` its place in the widget tree.
QVBoxLayout* aiAgentField(const QString& label, QWidget* field, QWidget* parent)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(theme::space::xs);
    column->addWidget(aiAgentLabel(label, parent, QStringLiteral("aiAgentFieldLabel"), theme::TextRole::hint));
    column->addWidget(field);
    return column;
}

// An entry that opens another screen: icon, title, subtitle, chevron.
TapFrame* aiAgentEntry(const QString& name, const QString& icon, const QString& title, QLabel* subtitle,
                       QWidget* parent)
{
    auto* entry = new TapFrame(parent);
    entry->setObjectName(name);
    entry->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(theme::space::l, theme::space::m, theme::space::s, theme::space::m);
    row->setSpacing(theme::space::m);
    auto* badge = new QLabel(entry);
    // A pixmap carries its colour in its pixels and a style sheet cannot recolour it, so the
    // drawing itself sits in the callback and takes the colour from the current theme.
    theme::ZeryaTheme::follow(badge, [badge, icon] {
        badge->setPixmap(icons::pixmap(icon, theme::ZeryaTheme::current().primary, 24));
    });
    row->addWidget(badge, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* titleLabel = aiAgentLabel(title, entry, name + QStringLiteral("Title"));
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    texts->addWidget(titleLabel);
    // The subtitle is made by the caller and adopted here. The caller can thus keep the pointer
    // and change the text later, as refreshKnowledge() does for the knowledge entry.
    subtitle->setParent(entry);
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(entry);
    theme::ZeryaTheme::follow(chevron, [chevron] {
        chevron->setPixmap(icons::pixmap(QStringLiteral("chevron_right"), theme::ZeryaTheme::current().hint, 22));
    });
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    return entry;
}

// One row of the consumption card; `fort`: larger, bold, the value in brand red.
QWidget* aiAgentLigne(const QString& label, const QString& value, bool fort, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("aiAgentUsageRow"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    auto* left = aiAgentLabel(label, line, QStringLiteral("aiAgentUsageLabel"));
    auto* right = new QLabel(value, line);
    right->setObjectName(QStringLiteral("aiAgentUsageValue"));
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (fort) {
        for (QLabel* l : {left, right}) {
            QFont font = l->font();
            font.setPixelSize(theme::text::subtitle);
            font.setWeight(QFont::Bold);
            l->setFont(font);
        }
        right->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    }
    // The label takes the spare width and may wrap; the value keeps its own width at the right
    // edge.
    row->addWidget(left, 1);
    row->addWidget(right);
    return line;
}

// The count is taken on the trimmed text, so blank lines at either end do not add to the figure
// shown. Once the card exists, refreshKnowledge() calls this again at each edit of the document.
QString aiAgentKnowledgeSentence(const QString& text)
{
    return QStringLiteral("Votre document de connaissance fait %1 caractères ; il est renvoyé à chaque message. Le "
                          "raccourcir est le levier le plus efficace sur la facture.")
        .arg(models::milliers(graphemeCount(text.trimmed())));
}

const QList<std::pair<QString, QString>>& aiAgentDomains()
{
    // The keys index entrepriseDomaines and end the object names of the boxes. A label may be
    // reworded freely, but a changed key would no longer find the setting stored under the old
    // one. The order here is the order of the boxes on screen.
    static const QList<std::pair<QString, QString>> domains = {
        {QStringLiteral("ventes"), QStringLiteral("Ventes et encaissements")},
        {QStringLiteral("caisse"), QStringLiteral("Caisse : entrées et sorties")},
        {QStringLiteral("depenses"), QStringLiteral("Dépenses, validées et en attente")},
        {QStringLiteral("stock"), QStringLiteral("Stock par ville")},
        {QStringLiteral("articles"), QStringLiteral("Catalogue et prix")},
        {QStringLiteral("abonnements"), QStringLiteral("Abonnements")},
        {QStringLiteral("contacts"), QStringLiteral("Contacts enregistrés")},
        {QStringLiteral("equipe"), QStringLiteral("Effectif de l'équipe")},
        {QStringLiteral("salaire"), QStringLiteral("Salaires")},
    };
    return domains;
}

} // namespace

// Two checks can end construction early, with a message in place of the form. m_repository is then
// still empty, and the stack, the fields and the save button have not been made, which is why
// reload(), save(), openKnowledge() and openWebPages() test m_repository before anything else.
AiAgentScreen::AiAgentScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("aiAgentScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Agent IA"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);

    const auto centred = [this, root](const QString& text, const QString& name) {
        auto* label = aiAgentLabel(text, this, name, theme::TextRole::muted);
        label->setAlignment(Qt::AlignCenter);
        root->addWidget(label, 1);
    };
    // No user gives an empty tenant, so a missing user and a user without a workspace end in the
    // same message.
    m_tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    if (m_tenantId.isEmpty()) {
        centred(texts::aucuneEntreprise(), QStringLiteral("aiAgentNoWorkspace"));
        return;
    }
    const models::AppUser* user = m_deps.user ? &*m_deps.user : nullptr;
    const models::Tenant* tenant = m_deps.tenant ? &*m_deps.tenant : nullptr;
    if (!models::aiAgentMayManage(user, tenant)) {
        centred(QStringLiteral("Accès refusé : réservé à l'administrateur."), QStringLiteral("aiAgentRefused"));
        return;
    }
    // The defaults fill in only what the caller left empty, so a caller can supply its own store
    // or its own way of opening screens.
    if (!m_deps.documents)
        m_deps.documents = cloud::cloudServices().documents;
    if (!m_deps.openScreen) {
        const state::AppContext context = m_deps.context;
        // The context is captured by copy because this function is kept in m_deps and called after
        // the constructor has returned. The QPointer turns null if the calling widget is
        // destroyed, which a raw pointer would not show.
        m_deps.openScreen = [context](QWidget* from, QString name) -> QCoro::Task<void> {
            ScreenArgs args;
            args.showBack = true;
            args.context = context;
            co_await openSheet(std::move(name), std::move(args), QPointer<QWidget>(from));
        };
    }
    m_repository.emplace(m_tenantId, m_deps.documents, m_deps.client);

    const PageBody body = pageBody(this, QStringLiteral("aiAgentLoading"));
    m_stack = body.stack;
    // The page that a new body shows first is remembered, so that each reload() can return to it.
    m_loadingPage = m_stack->currentWidget();
    root->addWidget(body.widget, 1);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("aiAgentForm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    buildForm(form);
    scroll->setWidget(readableColumn(form, scroll));
    m_formPage = scroll;
    m_stack->addWidget(m_formPage);

    // Started without waiting for its end: loadFinished() tells when the read is over. The form
    // has to be built by now, because reload() uses its fields and its save button.
    reload();
}

AiAgentScreen::~AiAgentScreen() = default;

// Ties a switch to one bool of AiConfig through a pointer to member: the click writes the field,
// and refresh() reads the same field back through the binding added to m_switches. A new switch
// therefore needs one call here and no code of its own in refresh() or save().
QWidget* AiAgentScreen::switchRow(const QString& name, const QString& title, const QString& subtitle,
                                  bool AiConfig::*field, Gate gate, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(name + QStringLiteral("Row"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    row->setSpacing(theme::space::m);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    texts->addWidget(aiAgentLabel(title, line, name + QStringLiteral("Title")));
    if (!subtitle.isEmpty())
        texts->addWidget(aiAgentLabel(subtitle, line, name + QStringLiteral("Subtitle"), theme::TextRole::hint));
    row->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(line);
    toggle->setObjectName(name);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    // clicked() is sent for the person's action and not for setChecked(), so refresh() can set the
    // state without coming back here. The full refresh is needed because one switch can gate
    // others: turning the agent off has to disable the rows that depend on it.
    connect(toggle, &QCheckBox::clicked, this, [this, field](bool on) {
        m_working.*field = on;
        refresh();
    });
    m_switches.push_back({toggle, field, gate});
    return line;
}

QWidget* AiAgentScreen::choiceRow(const QString& name, const QString& title,
                                  const QList<std::pair<QString, QString>>& choices, QString AiConfig::*field,
                                  QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(name + QStringLiteral("Row"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    row->setSpacing(theme::space::s);
    row->addWidget(aiAgentLabel(title, line, name + QStringLiteral("Title")), 1);
    auto* group = new QButtonGroup(line);
    // In an exclusive group Qt unchecks the old chip when another is chosen, and a click on the
    // chip already chosen leaves it checked.
    group->setExclusive(true);
    for (const auto& [value, label] : choices) {
        auto* chip = new QPushButton(label, line);
        // The stored value ends the object name: the emoji row gives aiAgentEmoji_none,
        // aiAgentEmoji_low and aiAgentEmoji_moderate.
        chip->setObjectName(name + QLatin1Char('_') + value);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
        group->addButton(chip);
        row->addWidget(chip);
        // The lambda keeps its own copy, since the list of choices is a temporary of buildForm()
        // and is gone long before a click.
        const QString chosen = value;
        connect(chip, &QPushButton::clicked, this, [this, field, chosen] {
            m_working.*field = chosen;
            refresh();
        });
        m_choices.push_back({chip, field, value});
    }
    return line;
}

QWidget* AiAgentScreen::businessSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("aiAgentBusiness"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::s);
    const auto padded = [section](QWidget* w) {
        auto* holder = new QWidget(section);
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
        l->addWidget(w);
        return holder;
    };
    column->addWidget(padded(aiAgentSectionTitle(QStringLiteral("Les données de votre entreprise"), section)));
    column->addWidget(padded(aiAgentLabel(
        QStringLiteral("Vos employés peuvent interroger Zerya depuis leur WhatsApp : « combien de dépenses "
                       "aujourd'hui ? », « ce qui reste à valider », « le stock de Kinshasa ». Chacun ne reçoit que "
                       "ce que son compte lui donne déjà le droit de voir dans l'application — et un client, lui, ne "
                       "peut rien demander de tout cela."),
        section, QStringLiteral("aiAgentBusinessNote"), theme::TextRole::hint)));
    column->addWidget(switchRow(QStringLiteral("aiAgentEntrepriseLookup"),
                                QStringLiteral("Répondre aux questions sur les chiffres"),
                                QStringLiteral("Se coupe et se rallume à tout moment, sans rien perdre."),
                                &AiConfig::entrepriseLookup, Gate::always, section));

    // The boxes and the internal instructions share this panel so that refresh() can hide them
    // together when entrepriseLookup is off. Hiding changes no value: the choices are there again
    // when the switch comes back on.
    m_domainsPanel = new QWidget(section);
    m_domainsPanel->setObjectName(QStringLiteral("aiAgentDomains"));
    auto* panel = new QVBoxLayout(m_domainsPanel);
    panel->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    panel->setSpacing(theme::space::xs);
    panel->addWidget(aiAgentLabel(QStringLiteral("Ce qui reste consultable. Décochez ce qui ne doit jamais sortir par "
                                                 "messagerie, même pour la direction."),
                                  m_domainsPanel, QStringLiteral("aiAgentDomainsNote"), theme::TextRole::hint));
    for (const auto& [key, label] : aiAgentDomains()) {
        auto* box = new QCheckBox(label, m_domainsPanel);
        box->setObjectName(QStringLiteral("aiAgentDomain_") + key);
        const QString domain = key;
        // Only this key is written; the other entries of the map stay as they were. No refresh()
        // follows, because the box already shows its new state and no other control depends on it.
        connect(box, &QCheckBox::clicked, this, [this, domain](bool on) {
            QMap<QString, bool> domains = m_working.entrepriseDomaines;
            domains.insert(domain, on);
            m_working.entrepriseDomaines = domains;
        });
        m_domains.push_back({box, key});
        panel->addWidget(box);
    }
    m_entrepriseKnowledge = aiAgentTextArea(
        QStringLiteral("aiAgentEntrepriseKnowledge"),
        QStringLiteral("Ne jamais donner la marge par produit. Les chiffres du mois ne sortent qu'après le 5."), 3, 10,
        m_domainsPanel);
    // Unlike the other texts, straight into the working copy, untrimmed.
    connect(m_entrepriseKnowledge, &QPlainTextEdit::textChanged, this,
            [this] { m_working.entrepriseKnowledge = m_entrepriseKnowledge->toPlainText(); });
    panel->addSpacing(theme::space::s);
    panel->addLayout(aiAgentField(QStringLiteral("Consignes internes (vos employés seulement)"),
                                  m_entrepriseKnowledge, m_domainsPanel));
    panel->addWidget(aiAgentLabel(QStringLiteral("Ce texte est SÉPARÉ de la connaissance de l'agent. Celle-là part "
                                                 "dans chaque conversation, y compris celle d'un inconnu ; celui-ci "
                                                 "ne rejoint jamais qu'un employé reconnu."),
                                  m_domainsPanel, QStringLiteral("aiAgentEntrepriseKnowledgeNote"),
                                  theme::TextRole::hint));
    column->addWidget(m_domainsPanel);
    return section;
}

// Builds the whole page once, without values: fillFields() and refresh() bring those after each
// successful read. Rows are added in screen order, and each helper registers the bindings that
// refresh() will need.
void AiAgentScreen::buildForm(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, theme::space::s, 0, theme::space::xl);
    column->setSpacing(theme::space::xs);
    // The holder exists to carry the side margins. Rows made by switchRow() and choiceRow() set
    // their own margins and go into the column directly.
    const auto padded = [page](QLayout* inner) {
        auto* holder = new QWidget(page);
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(theme::space::l, theme::space::xs, theme::space::l, theme::space::xs);
        l->addLayout(inner);
        return holder;
    };
    const auto paddedWidget = [padded](QWidget* w) {
        auto* l = new QVBoxLayout;
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(w);
        return padded(l);
    };
    const auto divider = [column, page] { column->addWidget(theme::ZeryaTheme::divider(page)); };

    // 1. The consumption card, once the report arrived.
    m_cardHolder = new QVBoxLayout;
    m_cardHolder->setContentsMargins(0, 0, 0, 0);
    // padded() installs this empty layout inside a widget. showUsage() later asks the layout for
    // its parentWidget() to create the card, so it has to be placed here even while it has nothing
    // to show.
    column->addWidget(padded(m_cardHolder));

    // 2 to 4. The agent and its channels.
    column->addWidget(switchRow(QStringLiteral("aiAgentEnabled"), QStringLiteral("Activer l'agent IA"),
                                QStringLiteral("Répond automatiquement aux clients. Désactive alors les réponses "
                                               "programmées."),
                                &AiConfig::enabled, Gate::always, page));
    // Gate::agent disables the row while the agent is off but leaves its field alone: a channel
    // that was on is still on in m_working when the agent is switched back on.
    column->addWidget(switchRow(QStringLiteral("aiAgentWhatsapp"), QStringLiteral("Canal WhatsApp"), {},
                                &AiConfig::whatsapp, Gate::agent, page));
    column->addWidget(switchRow(
        QStringLiteral("aiAgentMessenger"), QStringLiteral("Canal Messenger"),
        QStringLiteral("Répond seul aux messages privés de la page Facebook, dans la fenêtre de 24 h. Éteint par "
                       "défaut : une page est une vitrine publique, et ce qui s'y dit engage la maison."),
        &AiConfig::messenger, Gate::agent, page));
    divider();

    // 5 to 9. What it knows of the client, and the follow-ups.
    column->addWidget(paddedWidget(aiAgentSectionTitle(QStringLiteral("Ce que l'agent SAIT du client"), page)));
    column->addWidget(switchRow(
        QStringLiteral("aiAgentClientContext"), QStringLiteral("Lire la fiche du client"),
        QStringLiteral("Étape, succursale, secteur, échéance d'abonnement. Sans elle, l'agent redemande une ville "
                       "déjà connue — et il ignore ce qui manque encore à la fiche."),
        &AiConfig::clientContext, Gate::agent, page));
    // The purchases come on top of the client's record, so this row needs clientContext as well as
    // the agent.
    column->addWidget(switchRow(
        QStringLiteral("aiAgentClientHistory"), QStringLiteral("Lire aussi ses achats"),
        QStringLiteral("Ses dernières ventes et ce qu'il reste à percevoir. Séparé du reste : c'est la seule "
                       "information qui coûte une lecture de plus à chaque réponse."),
        &AiConfig::clientHistory, Gate::agentAndContext, page));
    // The hint only suggests a keyboard on touch devices. The text goes as typed to
    // aiConfigSaisi() at save time, and the number kept is then written back into the field.
    m_followUp = new QLineEdit(page);
    m_followUp->setObjectName(QStringLiteral("aiAgentFollowUpHours"));
    m_followUp->setInputMethodHints(Qt::ImhDigitsOnly);
    m_followUp->setMaximumWidth(200);
    {
        auto* field = aiAgentField(QStringLiteral("Relancer après (heures sans réponse)"), m_followUp, page);
        auto* help = aiAgentLabel(
            QStringLiteral("0 = jamais. Le minuteur est armé à chaque réponse de l'agent et s'annule dès que le "
                           "client écrit. La relance elle-même suit vos réglages de relance existants (et la règle "
                           "des 24 h de WhatsApp)."),
            page, QStringLiteral("aiAgentFollowUpHelp"), theme::TextRole::hint);
        // A ceiling of four lines plus 2 pixels: at a line spacing of 16 that is 66 pixels,
        // however narrow the window makes the text wrap.
        help->setMaximumHeight(help->fontMetrics().lineSpacing() * 4 + 2);
        field->addWidget(help);
        column->addWidget(padded(field));
    }
    column->addWidget(switchRow(
        QStringLiteral("aiAgentFollowUpCompose"), QStringLiteral("Faire rédiger les relances par l'IA"),
        QStringLiteral("Le texte que vous avez configuré devient la CONSIGNE, pas le message : l'agent la reformule "
                       "pour ce client-ci, en reprenant le fil. Seulement dans la fenêtre de 24 h — au-delà, WhatsApp "
                       "n'accepte qu'un modèle approuvé, dont le texte est figé. Les règles gardent la main sur QUI "
                       "relancer et QUAND."),
        &AiConfig::followUpCompose, Gate::agent, page));
    divider();

    // 10 to 13. What it may do.
    column->addWidget(paddedWidget(aiAgentSectionTitle(QStringLiteral("Ce que l'agent peut FAIRE"), page)));
    column->addWidget(paddedWidget(aiAgentLabel(
        QStringLiteral("Ces cases disent ce que l'agent a le DROIT de faire. Ce qu'il doit faire, vous l'écrivez en "
                       "français dans la connaissance ci-dessous : « si le client donne sa ville, rattache-le à cette "
                       "succursale », « s'il donne son secteur d'activité, passe-le à l'étape Qualifié ». Chaque acte "
                       "laisse une note dans la conversation, signée de l'agent."),
        page, QStringLiteral("aiAgentActionsNote"), theme::TextRole::hint)));
    column->addWidget(switchRow(QStringLiteral("aiAgentSetStage"), QStringLiteral("Classer à une étape de vente"),
                                QStringLiteral("Uniquement vers une étape de VOTRE pipeline, et jamais en arrière ni "
                                               "sur un dossier gagné ou perdu."),
                                &AiConfig::actionSetStage, Gate::agent, page));
    column->addWidget(switchRow(QStringLiteral("aiAgentSetCity"), QStringLiteral("Rattacher à une succursale"),
                                QStringLiteral("Quand le client dit où il se trouve. Décide qui le suit et dans quelle "
                                               "caisse tombent ses paiements."),
                                &AiConfig::actionSetCity, Gate::agent, page));
    column->addWidget(switchRow(QStringLiteral("aiAgentSetBusiness"), QStringLiteral("Compléter la fiche client"),
                                QStringLiteral("Entreprise, secteur, e-mail, responsable — seulement ce que le client "
                                               "a réellement dit. Un nom déjà en fiche n'est jamais écrasé."),
                                &AiConfig::actionSetBusiness, Gate::agent, page));
    column->addWidget(switchRow(
        QStringLiteral("aiAgentSendFile"), QStringLiteral("Envoyer une réponse rapide"),
        QStringLiteral("Vidéo de démonstration, brochure, photo, message type — puisés dans vos réponses rapides. Un "
                       "fichier part DANS WhatsApp plutôt qu'en lien. L'agent ne peut envoyer que ce qu'un humain a "
                       "déposé là."),
        &AiConfig::actionSendFile, Gate::agent, page));
    column->addWidget(switchRow(QStringLiteral("aiAgentHandover"), QStringLiteral("Passer la main à un humain"),
                                QStringLiteral("Client mécontent, négociation, question hors sujet : la conversation "
                                               "repasse « à traiter » au lieu d'une réponse improvisée."),
                                &AiConfig::actionHandover, Gate::agent, page));
    column->addWidget(switchRow(
        QStringLiteral("aiAgentOrders"), QStringLiteral("Signaler une commande"),
        QStringLiteral("Quand le client confirme qu'il achète, l'agent inscrit ce qu'il demande dans « Clients à "
                       "rappeler » pour que l'équipe livre, facture et encaisse. Il n'écrit aucune facture et "
                       "n'engage aucun prix : il note l'intention, un humain en fait une vente."),
        &AiConfig::actionOrders, Gate::agent, page));
    {
        auto* subtitle = aiAgentLabel(
            QStringLiteral("Reprise demandée, commande annoncée, fichier illisible : une notification part à tous les "
                           "agents, et la ligne apparaît dans « Clients à rappeler ». Ce n'est plus facultatif — un "
                           "client à qui l'on promet un rappel doit être rappelé."),
            page, QStringLiteral("aiAgentTeamAlertSubtitle"));
        // This row only informs: it has no toggle and no entry in m_switches, so refresh() neither
        // changes nor greys it, even when the agent is off.
        auto* info = new QWidget(page);
        info->setObjectName(QStringLiteral("aiAgentTeamAlert"));
        auto* row = new QHBoxLayout(info);
        row->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
        row->setSpacing(theme::space::m);
        auto* bell = new QLabel(info);
        theme::ZeryaTheme::follow(bell, [bell] {
            bell->setPixmap(icons::pixmap(QStringLiteral("notifications_active"),
                                          theme::ZeryaTheme::current().primary, 22));
        });
        row->addWidget(bell, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xxs);
        texts->addWidget(aiAgentLabel(QStringLiteral("L'équipe est toujours alertée"), info,
                                      QStringLiteral("aiAgentTeamAlertTitle")));
        subtitle->setParent(info);
        theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        column->addWidget(info);
    }
    column->addWidget(switchRow(
        QStringLiteral("aiAgentMissedCall"), QStringLiteral("Écrire après un appel manqué"),
        QStringLiteral("Nous ne décrochons pas encore les appels ; l'agent, lui, peut écrire aussitôt — en reprenant "
                       "le fil de la discussion et votre connaissance, au lieu du message figé des réglages "
                       "d'appels."),
        &AiConfig::missedCallReply, Gate::agent, page));
    divider();

    // 14 to 16. Personality and knowledge.
    column->addWidget(paddedWidget(aiAgentSectionTitle(QStringLiteral("Personnalité & savoir"), page)));
    // No signal is connected: what is typed stays in the widget until save() reads it. refresh()
    // leaves it alone too, so clicking a switch does not wipe a tone being typed.
    m_tone = new QLineEdit(page);
    m_tone->setObjectName(QStringLiteral("aiAgentTone"));
    m_tone->setPlaceholderText(QStringLiteral("chaleureux, professionnel, vouvoiement…"));
    column->addWidget(padded(aiAgentField(QStringLiteral("Ton"), m_tone, page)));
    m_objective = aiAgentTextArea(QStringLiteral("aiAgentObjective"), QStringLiteral("Amener le prospect à commander…"),
                                  2, 4, page);
    column->addWidget(padded(aiAgentField(QStringLiteral("Objectif de la conversation"), m_objective, page)));

    // Made before the entry, which adopts it, and left empty here: refreshKnowledge() writes the
    // summary from the text in the editor.
    m_knowledgeSubtitle = new QLabel(page);
    m_knowledgeSubtitle->setObjectName(QStringLiteral("aiAgentKnowledgeSubtitle"));
    TapFrame* knowledgeEntry = aiAgentEntry(QStringLiteral("aiAgentKnowledgeEntry"), QStringLiteral("menu_book"),
                                            QStringLiteral("Document de connaissance"), m_knowledgeSubtitle, page);
    // onTap is a plain callback, so the coroutine is started and not awaited; openKnowledge()
    // reloads the form by itself once the editor closes.
    knowledgeEntry->onTap = [this] { openKnowledge(); };
    column->addWidget(knowledgeEntry);

    auto* pasteToggle = new QToolButton(page);
    pasteToggle->setObjectName(QStringLiteral("aiAgentPasteToggle"));
    pasteToggle->setText(QStringLiteral("Coller un document entier"));
    pasteToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pasteToggle->setArrowType(Qt::RightArrow);
    pasteToggle->setAutoRaise(true);
    pasteToggle->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(pasteToggle, [](const theme::ThemeData& t) {
        return QStringLiteral("QToolButton { border: none; background: transparent; color: %1; padding: 4px 0; }")
            .arg(t.primary.name());
    });
    auto* pastePanel = new QWidget(page);
    pastePanel->setObjectName(QStringLiteral("aiAgentPastePanel"));
    auto* pasteLayout = new QVBoxLayout(pastePanel);
    pasteLayout->setContentsMargins(0, 0, 0, 0);
    // This editor holds the knowledge text for the whole form, folded or not: save() reads it and
    // refreshKnowledge() counts from it. It cannot be dropped as a mere paste box, since both
    // would lose their source.
    m_knowledge = aiAgentTextArea(QStringLiteral("aiAgentKnowledge"), QStringLiteral("Ce que fait l'entreprise, "
                                                                                     "offres, FAQ…"),
                                  5, 14, pastePanel, new KnowledgePasteEdit(pastePanel));
    pasteLayout->addLayout(aiAgentField(QStringLiteral("Document de connaissance (texte brut)"), m_knowledge,
                                        pastePanel));
    pasteLayout->addWidget(aiAgentLabel(QStringLiteral("Remplace TOUT le document. Pour corriger un passage, passez "
                                                       "plutôt par les sections ci-dessus."),
                                        pastePanel, QStringLiteral("aiAgentPasteNote"), theme::TextRole::hint));
    // Folded at first, to match the right arrow already set on the toggle.
    pastePanel->setVisible(false);
    connect(pasteToggle, &QToolButton::clicked, this, [pasteToggle, pastePanel] {
        // isHidden() tells whether the panel itself was hidden, while isVisible() would also be
        // false whenever a parent is not on screen. The arrow and the panel are both set from this
        // one value, which keeps them in step.
        const bool open = pastePanel->isHidden();
        pasteToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        pastePanel->setVisible(open);
    });
    // This also fires when fillFields() changes the text, so the subtitle is right after a read as
    // well as during typing.
    connect(m_knowledge, &QPlainTextEdit::textChanged, this, [this] { refreshKnowledge(); });
    {
        auto* l = new QVBoxLayout;
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(pasteToggle, 0, Qt::AlignLeft);
        l->addWidget(pastePanel);
        column->addWidget(padded(l));
    }
    divider();

    // 17. The style of the answers.
    column->addWidget(paddedWidget(aiAgentSectionTitle(QStringLiteral("Style des réponses"), page)));
    // Gate::always here, as for the prices, the catalogue and the site pages below: these can be
    // prepared while the agent is off.
    column->addWidget(switchRow(QStringLiteral("aiAgentGreetOnce"), QStringLiteral("Saluer une seule fois"), {},
                                &AiConfig::greetOnce, Gate::always, page));
    // In each pair the first text is the value stored in emojiLevel and the second is what the
    // chip shows. refresh() checks the chip whose value equals the stored one.
    column->addWidget(choiceRow(QStringLiteral("aiAgentEmoji"), QStringLiteral("Emojis"),
                                {{QStringLiteral("none"), QStringLiteral("Aucun")},
                                 {QStringLiteral("low"), QStringLiteral("Peu")},
                                 {QStringLiteral("moderate"), QStringLiteral("Modéré")}},
                                &AiConfig::emojiLevel, page));
    column->addWidget(choiceRow(QStringLiteral("aiAgentLength"), QStringLiteral("Longueur des réponses"),
                                {{QStringLiteral("short"), QStringLiteral("Court")},
                                 {QStringLiteral("normal"), QStringLiteral("Normal")}},
                                &AiConfig::replyLength, page));
    {
        auto* line = new QWidget(page);
        line->setObjectName(QStringLiteral("aiAgentDelayRow"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xxs);
        texts->addWidget(aiAgentLabel(QStringLiteral("Délai avant réponse"), line, QStringLiteral("aiAgentDelayTitle")));
        texts->addWidget(aiAgentLabel(QStringLiteral("Comportement humain (secondes)"), line,
                                      QStringLiteral("aiAgentDelaySubtitle"), theme::TextRole::hint));
        row->addLayout(texts, 1);
        // Like the follow-up hours, this is free text handed to aiConfigSaisi(); after a save the
        // field shows the number kept in replyDelaySeconds.
        m_delay = new QLineEdit(line);
        m_delay->setObjectName(QStringLiteral("aiAgentDelay"));
        m_delay->setAlignment(Qt::AlignCenter);
        m_delay->setFixedWidth(72);
        m_delay->setInputMethodHints(Qt::ImhDigitsOnly);
        row->addWidget(m_delay, 0, Qt::AlignVCenter);
        column->addWidget(line);
    }
    divider();

    // 18. Prices and catalogue.
    column->addWidget(paddedWidget(aiAgentSectionTitle(QStringLiteral("Prix & catalogue"), page)));
    column->addWidget(switchRow(QStringLiteral("aiAgentNoPrice"), QStringLiteral("Ne pas communiquer de prix"),
                                QStringLiteral("L'agent oriente vers un conseiller pour les prix."),
                                &AiConfig::noPricePolicy, Gate::always, page));
    column->addWidget(switchRow(QStringLiteral("aiAgentCatalog"),
                                QStringLiteral("Consulter le catalogue (prix/stock par ville)"),
                                QStringLiteral("L'agent donne les vrais prix et la disponibilité, par ville."),
                                &AiConfig::catalogLookup, Gate::always, page));
    column->addWidget(switchRow(QStringLiteral("aiAgentWebPages"), QStringLiteral("Consulter les pages du site"),
                                QStringLiteral("Fonctionnalités, guides, tarifs : l'agent va y chercher ce que sa "
                                               "connaissance ne dit pas."),
                                &AiConfig::webPages, Gate::always, page));
    divider();

    // 19 to 21. The business's own data, the page library, the save.
    column->addWidget(businessSection(page));
    // The subtitle of this entry is fixed, so no pointer to it is kept; the entry becomes its
    // parent.
    TapFrame* pagesEntry = aiAgentEntry(
        QStringLiteral("aiAgentWebPagesEntry"), QStringLiteral("public"), QStringLiteral("Bibliothèque de pages"),
        new QLabel(QStringLiteral("Les adresses que l'agent a le droit de consulter"), page), page);
    pagesEntry->onTap = [this] { openWebPages(); };
    column->addWidget(pagesEntry);

    m_saveButton = new QPushButton(QStringLiteral("Enregistrer"), page);
    m_saveButton->setObjectName(QStringLiteral("aiAgentSave"));
    theme::ZeryaTheme::makeRaised(m_saveButton);
    m_saveButton->setMinimumHeight(44);
    // The coroutine runs on by itself after the click, and reports its outcome through a snack bar
    // and saveFinished().
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    {
        auto* l = new QVBoxLayout;
        l->setContentsMargins(0, theme::space::m, 0, 0);
        l->addWidget(m_saveButton);
        column->addWidget(padded(l));
    }
    column->addStretch(1);
    // Gives the button its icon and its enabled state. It has to come after the button is created,
    // because setSaving() uses it directly.
    setSaving(false);
}

// Overwrites the text fields with the copy in m_working, so unsaved typing is lost. That suits a
// fresh read; it is also why refresh(), which runs at each switch click, does not call it.
void AiAgentScreen::fillFields()
{
    m_tone->setText(m_working.tone);
    m_objective->setPlainText(m_working.objective);
    m_knowledge->setPlainText(m_working.knowledgeText);
    m_delay->setText(QString::number(m_working.replyDelaySeconds));
    m_followUp->setText(QString::number(m_working.followUpAfterHours));
    // The textChanged handler of this editor writes into m_working, the very object being copied
    // from, and blocking it keeps the fill one-way. The height still follows, as it listens to the
    // document's layout. The knowledge editor is not blocked, because its handler updates the
    // subtitle.
    const QSignalBlocker quiet(m_entrepriseKnowledge);
    m_entrepriseKnowledge->setPlainText(m_working.entrepriseKnowledge);
}

// Carries m_working to the switches, chips and domain boxes, and changes nothing in it. It runs
// after each successful read and after each switch or chip click, and leaves the text fields
// alone, where unsaved typing may be waiting.
void AiAgentScreen::refresh()
{
    for (const SwitchBinding& s : m_switches) {
        // Without the blocker, setChecked() would send toggled() for a state that only mirrors
        // m_working.
        const QSignalBlocker quiet(s.box);
        s.box->setChecked(m_working.*s.field);
        switch (s.gate) {
        case Gate::always:
            s.box->setEnabled(true);
            break;
        case Gate::agent:
            s.box->setEnabled(m_working.enabled);
            break;
        case Gate::agentAndContext:
            // With enabled true and clientContext false this gives false; turning clientContext on
            // brings the row back with the value it had.
            s.box->setEnabled(m_working.enabled && m_working.clientContext);
            break;
        }
    }
    for (const ChoiceBinding& c : m_choices) {
        const QSignalBlocker quiet(c.button);
        // Qt ignores the unchecking of the checked chip in an exclusive group. Going from none to
        // low, the first chip stays checked until low is checked in its turn, and the group then
        // unchecks none. The blocked signals do not prevent that.
        c.button->setChecked(m_working.*c.field == c.value);
    }
    for (const DomainBinding& d : m_domains) {
        const QSignalBlocker quiet(d.box);
        // The answer comes from domaineOuvert() and not from the raw map, so the model decides for
        // a key that the map does not hold.
        d.box->setChecked(m_working.domaineOuvert(d.key));
    }
    m_domainsPanel->setVisible(m_working.entrepriseLookup);
    refreshKnowledge();
}

void AiAgentScreen::refreshKnowledge()
{
    // Read from the editor and not from m_working, which keeps the last loaded or saved text until
    // the next save: the figures follow the typing.
    const QString text = m_knowledge->toPlainText();
    m_knowledgeSubtitle->setText(models::aiConnaissanceResume(text, int(models::analyserConnaissance(text).size())));
    // Null as long as no usage card is shown; showUsage() calls this method again once the label
    // exists.
    if (m_cardKnowledge)
        m_cardKnowledge->setText(aiAgentKnowledgeSentence(text));
}

// Rebuilds the card from m_usage instead of updating it, since the rows depend on the report: the
// channels it lists, or no call at all. Without a report the holder stays empty.
void AiAgentScreen::showUsage()
{
    clearLayout(m_cardHolder);
    // The label belonged to the card just cleared. refreshKnowledge() writes through this pointer
    // whenever it is set, even while the person types, so it has to be reset before the early
    // return below.
    m_cardKnowledge = nullptr;
    if (!m_usage)
        return;
    const models::AiUsage& usage = m_usage->usage;
    const models::AiSettings& settings = m_usage->settings;
    QWidget* parent = m_cardHolder->parentWidget();
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("aiAgentUsageCard"));
    // The rule names the card, because a bare QFrame selector would also match its labels, QLabel
    // being a QFrame, and draw a border around each.
    theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#aiAgentUsageCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(t.surface.name(), t.divider.name())
            .arg(theme::radius::l);
    });
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    column->setSpacing(theme::space::xs);
    auto* title = aiAgentLabel(QStringLiteral("Consommation — ") + usage.periodKey, card,
                               QStringLiteral("aiAgentUsageTitle"), theme::TextRole::subtitle);
    column->addWidget(title);
    // With no call, one sentence replaces the cost, call and token rows and the channels. The
    // model and the length of the document follow in both cases.
    if (usage.calls == 0) {
        column->addWidget(aiAgentLabel(QStringLiteral("Aucun appel ce mois-ci. Rien n'a encore été facturé."), card,
                                       QStringLiteral("aiAgentUsageNone"), theme::TextRole::hint));
    } else {
        column->addWidget(aiAgentLigne(QStringLiteral("Coût estimé"), models::aiUsdTexte(usage.costUsd), true, card));
        column->addWidget(aiAgentLigne(QStringLiteral("Appels"), QString::number(usage.calls), false, card));
        column->addWidget(aiAgentLigne(QStringLiteral("Tokens"), models::milliers(usage.totalTokens()), false, card));
        if (!usage.byChannel.isEmpty()) {
            column->addWidget(theme::ZeryaTheme::divider(card));
            // One row per channel, in the order of byChannel, with its calls in brackets after the
            // name: 12 calls give a label ending in (12).
            for (const auto& [key, channel] : usage.byChannel)
                column->addWidget(aiAgentLigne(models::aiCanalLibelle(key) + QStringLiteral(" (") +
                                                   QString::number(channel.calls) + QStringLiteral(")"),
                                               models::aiUsdTexte(channel.costUsd), false, card));
        }
    }
    column->addWidget(theme::ZeryaTheme::divider(card));
    QString model = QStringLiteral("Modèle : ") + models::aiModelLabel(settings.effectiveModel);
    // The workspace has chosen no model of its own, so the line adds that the effective one is the
    // platform's default.
    if (!settings.tenantModel)
        model += QStringLiteral(" (défaut de la plateforme)");
    column->addWidget(aiAgentLabel(model, card, QStringLiteral("aiAgentUsageModel"), theme::TextRole::hint));
    // Created empty and filled by the refreshKnowledge() call at the end, so the sentence is made
    // in one place, whether first shown or updated during typing.
    m_cardKnowledge = aiAgentLabel(QString(), card, QStringLiteral("aiAgentUsageKnowledge"), theme::TextRole::hint);
    column->addWidget(m_cardKnowledge);
    m_cardHolder->addWidget(card);
    refreshKnowledge();
}

// Puts up a page with the reason and a retry that calls reload(). The page is built anew at each
// failure, since the text can differ from one to the next.
void AiAgentScreen::showLoadFailure(const QString& text)
{
    if (m_failurePage) {
        m_stack->removeWidget(m_failurePage);
        // deleteLater() rather than delete: the read that has just failed may have been started
        // from the retry inside this very page, and the page must outlive the handling of that
        // click.
        m_failurePage->deleteLater();
    }
    m_failurePage = new QWidget(m_stack);
    auto* layout = new QVBoxLayout(m_failurePage);
    layout->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    auto* row = new QHBoxLayout;
    QWidget* failure = loadFailure(text, [this] { reload(); }, QStringLiteral("aiAgentLoadFailure"), m_failurePage);
    failure->setMaximumWidth(520);
    // Shares of 1, 4 and 1: a row 600 pixels wide gives the message 400, centred. From 780 pixels
    // on, the ceiling of 520 holds and the sides take the rest.
    row->addStretch(1);
    row->addWidget(failure, 4);
    row->addStretch(1);
    // One share above and two below place the message higher than the middle of the page.
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(2);
    m_stack->addWidget(m_failurePage);
    m_stack->setCurrentWidget(m_failurePage);
}

// Keeps m_saving, the button's state and its icon in step. reload() also calls it with the current
// value, only to make the button follow m_loaded.
void AiAgentScreen::setSaving(bool saving)
{
    m_saving = saving;
    // Both conditions are needed: no write under way, and a configuration that was read. Without
    // the second, a save after a failed first read could write blank fields over the stored
    // settings.
    m_saveButton->setEnabled(!saving && m_loaded);
    if (saving)
        m_saveButton->setIcon(QIcon(ProgressRing::frame(18, 2, Qt::white, 0)));
    else
        m_saveButton->setIcon(icons::icon(QStringLiteral("save"), Qt::white, 20));
}

// Reads the configuration, then the consumption: the form opens as soon as the first has arrived
// and does not wait for the second. It runs at construction, on a retry and when the knowledge
// editor closes.
QCoro::Task<void> AiAgentScreen::reload()
{
    if (!m_repository)
        co_return;
    // Lowered before the wait, so that save() refuses while the read is under way; only the
    // success path below raises it again.
    m_loaded = false;
    setSaving(m_saving);
    m_stack->setCurrentWidget(m_loadingPage);
    // This copy lives in the coroutine's own frame and serves both reads, the configuration and
    // the consumption.
    const data::AiAgentRepository repository = *m_repository;
    const auto read = co_await attempt(this, repository.load());
    if (!read) {
        // No endless spinner: the reason, a retry, and no save until a read went through.
        m_loadFailed = true;
        zlog(kAiAgentTag, QStringLiteral("configuration illisible : ") + errorText(read.error()));
        showLoadFailure(failureText(read.error()));
        // Sent on failure too: it says that the read is over, and m_loadFailed says how it went.
        // usageFinished() does not follow in this case.
        emit loadFinished();
        co_return;
    }
    m_loadFailed = false;
    // The order matters: fillFields() and refresh() copy from m_working, and setSaving() looks at
    // m_loaded. The form page is put up last, once its fields hold the new values.
    m_working = *read;
    m_loaded = true;
    fillFields();
    refresh();
    setSaving(m_saving);
    m_stack->setCurrentWidget(m_formPage);
    emit loadFinished();

    // The form can be used from here on. A failure of this second read is only logged and leaves
    // m_loaded alone, so saving works without the card.
    const auto report = co_await attempt(this, repository.usage());
    if (report) {
        m_usage = *report;
        showUsage();
    } else {
        // The card simply stays away.
        zlog(kAiAgentTag, QStringLiteral("consommation illisible : ") + errorText(report.error()));
    }
    // Sent whether the report was read or not.
    emit usageFinished();
}

// Takes the texts from the widgets and the rest from m_working, writes them as one record, and
// adopts that record once the write has succeeded.
QCoro::Task<void> AiAgentScreen::save()
{
    // The three refusals: no access to the settings, no configuration read (or the last read
    // failed), and a write already under way.
    if (!m_repository || !m_loaded || m_saving)
        co_return;
    // Raised before the wait, so that a second call during the write stops at the test above.
    setSaving(true);
    models::AiAgentSaisie saisie;
    // The texts are taken as typed, numbers included. The internal instructions are not gathered
    // here, because their editor already keeps m_working up to date.
    saisie.tone = m_tone->text();
    saisie.objective = m_objective->toPlainText();
    saisie.knowledgeText = m_knowledge->toPlainText();
    saisie.replyDelay = m_delay->text();
    saisie.followUpHours = m_followUp->text();
    // The result goes into a separate object: m_working is not replaced until the write has been
    // accepted, and a refusal leaves the form as the person filled it, ready for another try.
    const AiConfig record = models::aiConfigSaisi(m_working, saisie);
    const data::AiAgentRepository repository = *m_repository;
    const auto written = co_await attempt(this, repository.save(record));
    // Released before the outcome is looked at, so the button works again after a refusal as well.
    setSaving(false);
    if (!written) {
        zlog(kAiAgentTag, QStringLiteral("enregistrement refusé : ") + errorText(written.error()));
        SnackBar::failure(this, failureText(written.error()));
        emit saveFinished(false);
        co_return;
    }
    m_working = record;
    // The numbers as kept, so that a refused entry does not look saved.
    m_delay->setText(QString::number(record.replyDelaySeconds));
    m_followUp->setText(QString::number(record.followUpAfterHours));
    SnackBar::success(this, QStringLiteral("Agent IA enregistré ✅"));
    emit saveFinished(true);
}

QCoro::Task<void> AiAgentScreen::openKnowledge()
{
    if (!m_repository)
        co_return;
    // The copy lives in this coroutine's frame and keeps the function, with what it captured, for
    // as long as the opened screen is awaited.
    const auto open = m_deps.openScreen;
    co_await guarded(this, open(this, kKnowledgeScreen));
    // What the editor wrote replaces the copy here, unsaved changes included.
    co_await reload();
}

// Unlike openKnowledge(), this does not reload afterwards: the form shows nothing of the page
// library, and unsaved changes here stay in place.
QCoro::Task<void> AiAgentScreen::openWebPages()
{
    if (!m_repository)
        co_return;
    const auto open = m_deps.openScreen;
    co_await guarded(this, open(this, kWebPagesScreen));
}

} // namespace zerya::ui
