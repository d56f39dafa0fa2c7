/*
 * Runs a two-step sheet that sends one template message to many contacts. Opening it starts an
 * asynchronous read of the approved templates; the first step lists them, and a pick replaces the
 * content with a form for the variables and a send button. Both steps rebuild a single content
 * widget from the members, so the stored template list, the pick and the sending flag decide what
 * is on screen. A successful send reports over the window beneath and closes the sheet, while a
 * failed one leaves the form in place for another try.
 */
#include "inbox/ui/bulk_follow_up_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/load_failure.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Shared by the first step's title and the idle send button, so both show the same count.
QString countLabel(int n)
{
    return QStringLiteral("Relancer %1 contact(s)").arg(n);
}

} // namespace

RelanceSheet::RelanceSheet(int count, QString createdByName, QWidget* parent, std::optional<QStringList> phones,
                           TemplateSending sending)
    : QWidget(parent), m_count(count), m_createdByName(std::move(createdByName)), m_templateCalls(std::move(sending)),
      m_phones(std::move(phones))
{
    setObjectName(QStringLiteral("relanceSheet"));
    // Must exist before loadTemplates(), which draws the loading state at once through
    // clearContent() and adds to this layout.
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    // Fetched once per opening of the sheet.
    loadTemplates();
}

void RelanceSheet::loadTemplates()
{
    m_loadStarted = true;
    // An empty optional means "still loading" to showPickList(), so both resets come before that
    // call; a retry then shows the ring instead of the old failure.
    m_templates.reset();
    m_templatesFailed = false;
    showPickList();
    QPointer<RelanceSheet> self(this);
    // The sheet pointer and the calls are passed as parameters, not captured: parameters are
    // copied into the coroutine's frame, while captures would die with this temporary lambda at
    // the end of the statement, before the await resumes.
    [](QPointer<RelanceSheet> self, TemplateSending sending) -> QCoro::Task<void> {
        const std::optional<QList<SendableTemplate>> read = co_await approvedTemplatesOrNothing(std::move(sending));
        // No value means the read failed, which is different from a read that found no template.
        // Both end up as an empty list, and the flag tells them apart on screen.
        const bool failed = !read;
        const QList<SendableTemplate> approved = read.value_or(QList<SendableTemplate>{});
        endIfGone(self);
        self->m_templates = approved;
        self->m_templatesFailed = failed;
        // The list is redrawn only while nothing is picked, so a late answer does not replace the
        // configure step.
        if (!self->m_picked)
            self->showPickList();
    }(self, m_templateCalls);
}

QString RelanceSheet::resultMessage(const BroadcastResult& result)
{
    // Zero queued is an answer from the server, not an error, so it gets its own explanation. With
    // 300 queued and 120 remaining, the text below says 300 sent and then adds that 120 are left.
    if (result.queued == 0)
        return QStringLiteral(
            "Aucun envoi : le serveur ne trouve plus de relance due. Ces contacts ont sans doute répondu ou "
            "terminé leur séquence. Fermez et rouvrez l'écran pour rafraîchir la liste.");
    QString text = QStringLiteral("Relance envoyée à %1 contact(s) 📣").arg(result.queued);
    if (result.remaining >= 1)
        text += QStringLiteral(" — %1 restant(s), relancez pour continuer.").arg(result.remaining);
    return text;
}

BroadcastRequest RelanceSheet::requestFor(const SendableTemplate& chosen, const std::optional<QStringList>& values,
                                          const QString& createdByName, const std::optional<QStringList>& phones)
{
    BroadcastRequest r;
    r.phones = phones;
    r.templateName = chosen.name;
    r.templateLang = chosen.language;
    // Passed on as given: no value when the template has no variables, otherwise one string per
    // variable in order.
    r.params = values;
    r.followUpDue = true;
    const QStringList v = values.value_or(QStringList());
    // The readable text is filled with the same values that go out as parameters, so the two
    // agree. The header gets the same treatment, but stays unset when the template has none.
    r.renderedBody = SendableTemplate::fillVariables(chosen.bodyText(), v);
    if (const auto header = chosen.headerText())
        r.header = SendableTemplate::fillVariables(*header, v);
    r.footer = chosen.footerText();
    r.buttons = chosen.buttonLabels();
    r.createdByName = createdByName;
    r.batchSize = 300;
    return r;
}

void RelanceSheet::clearContent()
{
    if (m_content) {
        // Deletion is deferred because this often runs inside a click handler of one of the old
        // content's own buttons. Hiding it first keeps it from showing beside the new content
        // until the event loop deletes it.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    m_root->addWidget(m_content);
}

void RelanceSheet::showPickList()
{
    clearContent();
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    // The states are checked in order: no list yet shows the ring, a failed read shows the retry
    // box, an empty list shows a message, and otherwise there is one row per template.
    if (!m_templates) {
        auto* ring = new ProgressRing(24, 2, m_content);
        ring->setObjectName(QStringLiteral("relanceLoading"));
        ring->setMinimumHeight(160);
        layout->addWidget(ring, 0, Qt::AlignCenter);
        return;
    }
    auto* title = new QLabel(countLabel(m_count), m_content);
    title->setObjectName(QStringLiteral("relanceTitle"));
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    layout->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("Choisissez un modèle approuvé (obligatoire hors fenêtre 24 h)."), m_content);
    theme::ZeryaTheme::setTextRole(hint, theme::TextRole::hint);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    if (m_templatesFailed) {
        layout->addWidget(loadFailure(templatesUnreadableText(), [this] { loadTemplates(); },
                                      QStringLiteral("relanceFailure"), m_content));
    } else if (m_templates->isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Aucun modèle approuvé disponible."), m_content);
        none->setObjectName(QStringLiteral("relanceEmpty"));
        layout->addWidget(none);
    }
    // After a failure the list is empty, so the loop adds no rows under the retry box.
    for (const SendableTemplate& t : *m_templates) {
        auto* row = templateRow(t, QStringLiteral("relanceTemplateRow"), m_content);
        layout->addWidget(row);
        // Captured by value: the row keeps its own copy, whatever later happens to m_templates.
        connect(row, &QPushButton::clicked, this, [this, t] { pick(t); });
    }
    layout->addStretch(1);
}

void RelanceSheet::pick(const SendableTemplate& chosen)
{
    m_picked = chosen;
    m_fields.clear(); // fresh fields for each pick
    showConfigure();
}

void RelanceSheet::showConfigure()
{
    clearContent();
    // Refers into m_picked, so it is good only while this method runs; the handlers below do not
    // capture it.
    const SendableTemplate& t = *m_picked;
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout();
    auto* back = new QToolButton(m_content);
    back->setObjectName(QStringLiteral("relanceBack"));
    back->setText(icons::glyph(u"arrow_back"));
    back->setFont(icons::font(20));
    // Going back keeps m_templates, so the list reappears without another read.
    connect(back, &QToolButton::clicked, this, [this] {
        m_picked.reset();
        m_fields.clear();
        showPickList();
    });
    top->addWidget(back);
    auto* name = new QLabel(QStringLiteral("« ") + t.name + QStringLiteral(" »"), m_content);
    name->setObjectName(QStringLiteral("relanceTemplateName"));
    theme::ZeryaTheme::setTextRole(name, theme::TextRole::subtitle);
    top->addWidget(name, 1);
    layout->addLayout(top);

    auto* body = new QLabel(t.bodyText(), m_content);
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;padding:%3px;")
                            .arg(theme::css(theme::brandRed(15 / 255.0)))
                            .arg(theme::radius::m)
                            .arg(theme::space::s));
    layout->addWidget(body);

    const int variables = t.variableCount();
    if (variables > 0) {
        layout->addWidget(new QLabel(QStringLiteral("Variables (identiques pour tous)"), m_content));
        // Counted from 1 to match the placeholders. The field for {{1}} lands at m_fields[0], and
        // send() reads the fields in this same order.
        for (int i = 1; i <= variables; ++i) {
            auto* field = new QLineEdit(m_content);
            field->setObjectName(QStringLiteral("relanceVariable"));
            field->setPlaceholderText(QStringLiteral("Variable {{%1}}").arg(i));
            layout->addWidget(field);
            m_fields << field;
        }
    }
    auto* sendButton = new QPushButton(countLabel(m_count), m_content);
    sendButton->setObjectName(QStringLiteral("relanceSend"));
    sendButton->setIcon(icons::icon(u"send", theme::onBrandRed(), 18));
    sendButton->setStyleSheet(QStringLiteral("background:%1;color:%2;padding:%3px;border-radius:%4px;")
                                  .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                                  .arg(theme::space::s)
                                  .arg(theme::radius::s));
    // The small white ring that stands for the icon while sending.
    auto* inButton = new QHBoxLayout(sendButton);
    inButton->setContentsMargins(theme::space::m, 0, theme::space::m, 0);
    auto* ring = new ProgressRing(16, 2, sendButton);
    ring->setObjectName(QStringLiteral("relanceSending"));
    ring->setColor(theme::onBrandRed());
    ring->hide();
    inButton->addWidget(ring, 0, Qt::AlignLeft | Qt::AlignVCenter);
    inButton->addStretch(1);
    layout->addWidget(sendButton);
    m_sendButton = sendButton;
    m_sendingRing = ring;
    // Going back and picking again is possible during a send, so a newly built button must take
    // over the current state instead of starting idle.
    setSending(m_sending);
    connect(sendButton, &QPushButton::clicked, this, [this] {
        if (!m_sending)
            send();
    });
    layout->addStretch(1);
}

QCoro::Task<void> RelanceSheet::send()
{
    // A second send is refused while one runs. The flag is set before the first await, so two
    // quick clicks cannot both pass.
    if (m_sending || !m_picked)
        co_return;
    setSending(true);
    QPointer<RelanceSheet> self(this);
    std::optional<QStringList> values;
    if (m_picked->variableCount() > 0) {
        QStringList typed;
        for (const auto& f : m_fields)
            typed << (f ? f->text().trimmed() : QString());
        // Set even if every field was left blank: a template with two variables then sends two
        // empty strings, which keeps the positions right.
        values = typed;
    }
    // Built completely before the await, because the user may go back or pick another template
    // meanwhile.
    const BroadcastRequest request = requestFor(*m_picked, values, m_createdByName, m_phones);
    std::optional<BroadcastResult> result;
    QString failure;
    try {
        // A local copy, so the callable lives in the coroutine's frame even if the sheet is
        // destroyed during the call.
        const auto broadcast = m_templateCalls.broadcast;
        if (!broadcast)
            throw TemplateSendError(QStringLiteral("Échec de l'opération. Réessayez."));
        result = co_await broadcast(request);
    } catch (...) {
        // Must be read inside the handler, since std::current_exception() is null once the catch
        // block ends.
        failure = failureText(std::current_exception());
    }
    endIfGone(self);
    // Over the window beneath the sheet, so the message outlives it.
    ZeryaSheet* own = ZeryaSheet::of(this);
    QWidget* host = own && own->parentWidget() ? own->parentWidget() : this;
    if (result) {
        if (result->queued == 0)
            SnackBar::showMessage(host, resultMessage(*result), SnackKind::Partial, 7000);
        else
            SnackBar::showMessage(host, resultMessage(*result), SnackKind::Success, 4000);
        setSending(false);
        // Emitted before the pop, so directly connected slots run while the sheet is still open.
        emit finished();
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop();
        co_return;
    }
    SnackBar::failure(this, failure); // the sheet stays open
    setSending(false);
}

void RelanceSheet::setSending(bool sending)
{
    // Stored before the button check: on the pick list the button may already be gone, but the
    // flag must still change, or a later send would be refused.
    m_sending = sending;
    if (!m_sendButton)
        return;
    m_sendButton->setText(sending ? QStringLiteral("Envoi…") : countLabel(m_count));
    m_sendButton->setIcon(sending ? QIcon() : icons::icon(u"send", theme::onBrandRed(), 18));
    if (m_sendingRing)
        m_sendingRing->setVisible(sending);
}

QCoro::Task<void> RelanceAllSheet::show(QWidget* context, int count, QString createdByName,
                                        std::optional<QStringList> phones, TemplateSending sending)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // The arguments are captured by value, so the builder does not depend on this coroutine's
    // frame.
    SheetBuilder builder = [count, createdByName, phones, sending](ZeryaSheet&) -> QWidget* {
        return new RelanceSheet(count, createdByName, nullptr, phones, sending);
    };
    co_await showZeryaSheet(context, builder, options);
}

} // namespace zerya::ui
