#include "templates/ui/external_rule_form.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contacts/stage_repository.h"
#include "platform/cloud/cloud_app.h"
#include "templates/ui/external_templates_screen.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

using data::ExternalTemplateRule;

namespace {

constexpr int kSuggestionsWidth = 460;
constexpr int kSuggestionsHeight = 260;

QLabel* ruleFormLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return l;
}

} // namespace

QStringList ExternalRuleForm::suggestions(const QStringList& known, const QString& typed)
{
    const QString needle = typed.trimmed().toLower();
    QStringList out;
    for (const QString& name : known) {
        if (out.size() >= kMaxSuggestions)
            break;
        if (needle.isEmpty() || name.toLower().contains(needle))
            out << name;
    }
    return out;
}

QCoro::Task<void> ExternalRuleForm::open(QWidget* from, data::ExternalTemplateRepository repository, QString tenantId,
                                         std::optional<ExternalTemplateRule> rule,
                                         std::shared_ptr<cloud::DocumentStore> documents)
{
    SheetBuilder builder = [repository, tenantId, rule, documents](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(QStringLiteral("externalRuleSheet"));
        auto* form = new ExternalRuleForm(repository, tenantId, rule, documents);
        QObject::connect(form, &ExternalRuleForm::done, &sheet, [s = &sheet] { s->pop(); });
        return form;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    co_await showZeryaSheet(from, builder, options);
}

ExternalRuleForm::ExternalRuleForm(data::ExternalTemplateRepository repository, QString tenantId,
                                   std::optional<ExternalTemplateRule> rule,
                                   std::shared_ptr<cloud::DocumentStore> documents, QWidget* parent)
    : QWidget(parent),
      m_repository(std::move(repository)),
      m_tenantId(std::move(tenantId)),
      m_rule(std::move(rule)),
      m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
    setObjectName(QStringLiteral("externalRuleForm"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    root->setSpacing(theme::space::s);

    auto* title = new QLabel(m_rule ? QStringLiteral("Modifier la règle") : QStringLiteral("Nouveau modèle"), this);
    title->setObjectName(QStringLiteral("externalRuleTitle"));
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(theme::text::title);
    title->setFont(tf);
    root->addWidget(title);

    root->addWidget(ruleFormLabel(QStringLiteral("Nom du modèle approuvé"), this));
    auto* nameRow = new QHBoxLayout;
    m_name = new QLineEdit(m_rule ? m_rule->templateName : QString(), this);
    m_name->setObjectName(QStringLiteral("externalRuleName"));
    nameRow->addWidget(m_name, 1);
    m_nameLoading = new ProgressRing(18, 2, this);
    nameRow->addWidget(m_nameLoading);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("externalRuleClear"));
    theme::ZeryaTheme::follow(
        m_clear, [clear = m_clear] { clear->setIcon(icons::icon(u"clear", theme::ZeryaTheme::current().hint, 20)); });
    m_clear->setToolTip(QStringLiteral("Effacer"));
    m_clear->setAutoRaise(true);
    nameRow->addWidget(m_clear);
    m_searchIcon = new QLabel(this);
    theme::ZeryaTheme::follow(m_searchIcon, [icon = m_searchIcon] {
        icons::setGlyph(icon, u"search", theme::ZeryaTheme::current().hint, 20);
    });
    nameRow->addWidget(m_searchIcon);
    root->addLayout(nameRow);
    m_nameHelp = sheetHint({}, this);
    m_nameHelp->setObjectName(QStringLiteral("externalRuleNameHelp"));
    root->addWidget(m_nameHelp);

    m_suggestions = new QStringListModel(this);
    auto* completer = new QCompleter(m_suggestions, this);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->popup()->setMaximumSize(kSuggestionsWidth, kSuggestionsHeight);
    m_name->setCompleter(completer);
    connect(m_name, &QLineEdit::textEdited, this, [this, completer] {
        updateSuggestions();
        if (m_suggestions->rowCount() > 0)
            completer->complete();
    });
    connect(m_name, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_name->clear();
        updateSuggestions();
    });

    root->addWidget(ruleFormLabel(QStringLiteral("Étape de vente à poser"), this));
    m_stage = new QComboBox(this);
    m_stage->setObjectName(QStringLiteral("externalRuleStage"));
    root->addWidget(m_stage);
    root->addWidget(sheetHint(QStringLiteral("Jamais par-dessus une étape déjà mise par un agent."), this));
    fillStages();

    root->addWidget(ruleFormLabel(QStringLiteral("Contexte pour l'agent"), this));
    m_description = new QPlainTextEdit(m_rule ? m_rule->description : QString(), this);
    m_description->setObjectName(QStringLiteral("externalRuleDescription"));
    m_description->setPlaceholderText(
        QStringLiteral("Ex. : ce client vient de créer son compte Dosra. Vérifier son dossier avant de répondre."));
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 16);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_description->toPlainText();
        if (text.size() > kMaxDescription) {
            const QSignalBlocker quiet(m_description);
            m_description->setPlainText(text.left(kMaxDescription));
            m_description->moveCursor(QTextCursor::End);
        }
    });
    root->addWidget(m_description);
    root->addWidget(sheetHint(
        QStringLiteral("Affiché en haut de la conversation, comme pour un contact venu d'une publicité."), this));

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("externalRuleError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: %4px;")
                               .arg(theme::css(theme::errorBackground()), theme::css(theme::brandRed()))
                               .arg(theme::radius::m)
                               .arg(theme::space::s));
    m_error->hide();
    root->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    if (m_rule && m_rule->id) {
        m_delete = new QToolButton(this);
        m_delete->setObjectName(QStringLiteral("externalRuleDelete"));
        m_delete->setIcon(icons::icon(u"delete_outline", theme::brandRed(), 22));
        m_delete->setToolTip(QStringLiteral("Supprimer"));
        m_delete->setAutoRaise(true);
        buttons->addWidget(m_delete);
        connect(m_delete, &QToolButton::clicked, this, [this] { confirmDelete(); });
    }
    m_saveRing = new ProgressRing(16, 2, this);
    buttons->addWidget(m_saveRing);
    m_save = new QPushButton(icons::icon(u"check", theme::onBrandRed(), 20), QStringLiteral("Enregistrer"), this);
    m_save->setObjectName(QStringLiteral("externalRuleSave"));
    theme::ZeryaTheme::makeFilled(m_save);
    buttons->addWidget(m_save, 1);
    root->addLayout(buttons);
    root->addStretch(1);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    refresh();
    loadReferentials();
}

ExternalRuleForm::~ExternalRuleForm() = default;

QString ExternalRuleForm::error() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void ExternalRuleForm::showError(const QString& message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

void ExternalRuleForm::fillStages()
{
    const QString current = m_stage->count() > 0 ? m_stage->currentData().toString()
                                                 : (m_rule ? m_rule->stage : QString());
    QStringList names{QString()};
    for (const QString& n : m_stageNames)
        if (!names.contains(n))
            names << n;
    if (m_rule && !names.contains(m_rule->stage))
        names << m_rule->stage;
    const QSignalBlocker quiet(m_stage);
    m_stage->clear();
    for (const QString& n : names)
        m_stage->addItem(n.isEmpty() ? QStringLiteral("Aucune") : n, n);
    m_stage->setCurrentIndex(std::max(0, int(m_stage->findData(current))));
}

void ExternalRuleForm::updateSuggestions()
{
    m_suggestions->setStringList(m_knownNames.isEmpty() ? QStringList() : suggestions(m_knownNames, m_name->text()));
}

void ExternalRuleForm::refresh()
{
    if (m_loading)
        m_name->setPlaceholderText(QStringLiteral("Lecture de vos modèles chez Meta…"));
    else if (m_knownNames.isEmpty())
        m_name->setPlaceholderText(QStringLiteral("confirmation_inscription"));
    else
        m_name->setPlaceholderText(QStringLiteral("Tapez pour chercher parmi ") + QString::number(m_knownNames.size())
                                   + QStringLiteral(" modèles"));
    m_nameHelp->setText(!m_loading && m_knownNames.isEmpty()
                            ? QStringLiteral("Vos modèles n'ont pas pu être lus chez Meta. Saisissez le nom exact — "
                                             "il ne sera pas vérifié.")
                            : QStringLiteral("Laisser vide pour couvrir tous les modèles sans règle propre."));
    m_nameLoading->setVisible(m_loading);
    m_clear->setVisible(!m_loading && !m_name->text().isEmpty());
    m_searchIcon->setVisible(!m_loading && m_name->text().isEmpty());
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer"));
    m_saveRing->setVisible(m_saving);
    if (m_delete)
        m_delete->setEnabled(!m_saving);
}

QCoro::Task<void> ExternalRuleForm::loadReferentials()
{
    QPointer<ExternalRuleForm> self(this);
    const data::StageRepository stages(m_tenantId, m_documents);
    const data::ExternalTemplateRepository repository = m_repository;
    QList<models::SaleStage> found;
    QStringList known;
    bool read = false;
    try {
        found = co_await stages.fetch();
        known = co_await repository.knownTemplateNames();
        read = true;
    } catch (...) {
        // Nothing offered: any name and no stage list.
    }
    endIfGone(self);
    if (read) {
        m_stageNames.clear();
        for (const models::SaleStage& s : found)
            m_stageNames << s.name;
        m_knownNames = std::move(known);
    }
    m_loading = false;
    fillStages();
    updateSuggestions();
    refresh();
}

QCoro::Task<void> ExternalRuleForm::save()
{
    ExternalTemplateRule rule;
    rule.id = m_rule ? m_rule->id : std::nullopt;
    rule.templateName = m_name->text().trimmed();
    rule.stage = m_stage->currentData().toString().trimmed();
    rule.description = m_description->toPlainText().trimmed();
    rule.priority = m_rule ? m_rule->priority : 0;
    rule.enabled = m_rule ? m_rule->enabled : true;
    if (rule.isEmpty()) {
        showError(QStringLiteral("Indiquez au moins une étape ou une description : sans l'une des deux, la règle "
                                 "n'aurait aucun effet."));
        co_return;
    }
    if (!rule.templateName.isEmpty() && !m_knownNames.isEmpty()) {
        const bool known = std::any_of(m_knownNames.begin(), m_knownNames.end(), [&rule](const QString& n) {
            return n.compare(rule.templateName, Qt::CaseInsensitive) == 0;
        });
        if (!known) {
            showError(QStringLiteral("« ") + rule.templateName
                      + QStringLiteral(" » ne fait pas partie de vos modèles approuvés. Choisissez-en un dans la "
                                       "liste — un nom inexact donnerait une règle qui ne se déclenche jamais."));
            co_return;
        }
    }
    m_saving = true;
    showError({});
    refresh();
    const data::ExternalTemplateRepository repository = m_repository;
    QCoro::Task<void> writing = rule.id ? repository.update(*rule.id, rule) : repository.add(rule);
    const Attempt<void> written = co_await attempt(this, std::move(writing));
    if (const std::exception_ptr failure = written.error()) {
        m_saving = false;
        refresh();
        showError(describeFirestoreError(failure));
        co_return;
    }
    emit done();
}

QCoro::Task<void> ExternalRuleForm::confirmDelete()
{
    if (!m_rule || !m_rule->id)
        co_return;
    ConfirmSheet question;
    question.objectName = QStringLiteral("externalRuleDeleteConfirm");
    question.title = QStringLiteral("Supprimer cette règle ?");
    question.text =
        QStringLiteral("Les messages de ce modèle continueront d'arriver, mais sans étape ni contexte automatiques.");
    question.cancelLabel = QStringLiteral("Annuler");
    question.confirmLabel = QStringLiteral("Supprimer");
    question.confirmColor = theme::brandRed();
    const bool yes = co_await guarded(this, confirmInSheet(this, question));
    if (!yes)
        co_return;
    const data::ExternalTemplateRepository repository = m_repository;
    const QString id = *m_rule->id;
    const Attempt<void> removed = co_await attempt(this, repository.remove(id));
    if (const std::exception_ptr failure = removed.error()) {
        showError(describeFirestoreError(failure));
        co_return;
    }
    emit done();
}

} // namespace zerya::ui
