/*
 * Holds the choices, lists and count behind a campaign form, and turns a press of the send button
 * into one batch. Lists are loaded first; a change of audience then goes through settleAudience(),
 * which recounts, starts over, or asks when a campaign is already under way. send() takes a
 * snapshot of the choices, builds an e-mail or WhatsApp batch and passes it to m_campaign, which
 * tells whether recipients remain. The snapshot kept in m_campaignSelection is what later choices
 * are compared with. The outside world is reached through the Services functions, except for the
 * kept drafts, which resume() reads directly.
 */
#include "campaigns/state/campaign_composer.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "contacts/city_repository.h"
#include "contacts/stage_repository.h"
#include "mail/data/email_inbox_repository.h"

#include <algorithm>

namespace zerya::state {

namespace {

// These codes are compared with the channel of the state, of a Selection and of a stored draft.
// The view and send() test for WhatsApp and treat any other channel as e-mail.
const QString kComposingEmail = QStringLiteral("email");
const QString kComposingWhatsapp = QStringLiteral("whatsapp");

} // namespace

// The lambdas capture nothing and take their arguments by value, and each repository is a local of
// the coroutine. Everything a request needs therefore lives in its own frame until the awaited
// call ends.
CampaignComposer::Services CampaignComposer::Services::defaults()
{
    Services s;
    s.loadStages = [](QString tenantId) -> QCoro::Task<QList<models::SaleStage>> {
        const data::StageRepository stages(tenantId);
        co_return co_await stages.fetch();
    };
    s.loadTemplates = []() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
        const data::TemplateRepository repository;
        co_return co_await repository.list();
    };
    s.loadBranches = [](QString tenantId) -> QCoro::Task<QStringList> {
        const data::CityRepository cities(tenantId);
        const QList<models::City> fetched = co_await cities.fetch();
        QStringList names;
        for (const models::City& city : fetched)
            names << city.name;
        co_return names;
    };
    s.loadSenders = [](QString tenantId) -> QCoro::Task<QStringList> {
        const data::EmailInboxRepository inbox(tenantId);
        co_return co_await inbox.senderAddresses();
    };
    s.count = [](CountQuery q) -> QCoro::Task<data::AudienceCount> {
        const data::TemplateRepository repository;
        co_return co_await repository.counts(q.city, q.minDaysOld, q.maxDaysOld, std::nullopt, q.stages);
    };
    s.sendEmail = [](data::EmailCampaignRequest request) -> QCoro::Task<data::EmailCampaignBatch> {
        const data::EmailCampaignSender sender;
        co_return co_await sender.send(std::move(request));
    };
    s.broadcast = [](QString createdBy, QString body, QString lang, QString name,
                     data::BroadcastOptions options) -> QCoro::Task<data::BroadcastBatch> {
        const data::TemplateRepository repository;
        co_return co_await repository.broadcast(createdBy, body, lang, name, std::move(options));
    };
    return s;
}

// Compares what decides who receives, and on WhatsApp the template too. The day bounds are
// compared as parsed by days(), not as typed: "7" and " 07" are equal, and so are "" and "abc",
// which both mean no bound. Stages are skipped when both sides address everyone.
bool CampaignComposer::Selection::sameAudience(const Selection& o) const
{
    // Sorts a copy, so ticking A then B equals ticking B then A while both selections keep the
    // order chosen.
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    if (channel != o.channel || all != o.all || city != o.city)
        return false;
    if (!all && sorted(stages) != sorted(o.stages))
        return false;
    if (days(minText) != days(o.minText) || days(maxText) != days(o.maxText))
        return false;
    // On e-mail the message is free to change; a template is the message itself.
    return channel != kComposingWhatsapp || templateName == o.templateName;
}

CampaignComposer::CampaignComposer(QString tenantId, QString createdBy, Services services, QObject* parent)
    : QObject(parent), m_tenantId(std::move(tenantId)), m_createdBy(std::move(createdBy)),
      m_services(std::move(services))
{
    // What the caller leaves out goes to the process's own services.
    const Services d = Services::defaults();
    // Works service by service: a test can replace the count alone and still get the defaults for
    // the rest.
    const auto orDefault = [](auto& service, const auto& fallback) {
        if (!service)
            service = fallback;
    };
    orDefault(m_services.loadStages, d.loadStages);
    orDefault(m_services.loadTemplates, d.loadTemplates);
    orDefault(m_services.loadBranches, d.loadBranches);
    orDefault(m_services.loadSenders, d.loadSenders);
    orDefault(m_services.count, d.count);
    orDefault(m_services.sendEmail, d.sendEmail);
    orDefault(m_services.broadcast, d.broadcast);
    // Created last because it is handed the two sending functions, which may be empty until the
    // defaults are filled in. Being a child of this object, it is deleted with it.
    m_campaign = new CampaignSending(m_tenantId, m_services.sendEmail, m_services.broadcast, this);
}

// ---- readers ----

std::optional<int> CampaignComposer::days(const QString& text)
{
    // "0" is a valid bound and differs from no bound; "", "-3" and "12.5" all give none.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

int CampaignComposer::batchSize(const QString& text)
{
    // Text that is not a number, or is too large for an int, takes the default, while a readable
    // number is clamped: "" gives 300, "0" and "-5" give 1, "9999" gives 500.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return std::clamp(ok ? value : kDefaultBatch, 1, kMaxBatch);
}

// Zero parts are left out, and the net figure is taken from the count as it is, not worked out
// here. With 120 filtered, 5 lost, no workers, 3 without a date, a net of 112 and an age filter,
// it reads "Total : 120 · dont perdus : 5 · sans date d'arrivée : 3 (exclus) → envoi à 112".
QString CampaignComposer::audienceLine(const data::AudienceCount& c, bool ageActive)
{
    QStringList parts{QStringLiteral("Total : ") + QString::number(c.filtered)};
    if (c.lost > 0)
        parts << QStringLiteral("dont perdus : ") + QString::number(c.lost);
    if (c.workers > 0)
        parts << QStringLiteral("travailleurs exclus : ") + QString::number(c.workers);
    if (ageActive && c.noDate > 0)
        parts << QStringLiteral("sans date d'arrivée : ") + QString::number(c.noDate) + QStringLiteral(" (exclus)");
    return parts.join(QStringLiteral(" · ")) + QStringLiteral(" → envoi à ") + QString::number(c.net);
}

// A pure function of the facts, so the display rules can be checked without a composer. Loading
// wins over a missing channel, which wins over the form; the first two return early with every
// other field at its default.
CampaignComposer::View CampaignComposer::viewFor(const Facts& f)
{
    View v;
    if (f.loading) {
        v.spinner = true;
        return v;
    }
    if (f.channels.isEmpty()) {
        v.noChannel = true;
        return v;
    }
    v.form = true;
    const bool whatsapp = f.channel == kComposingWhatsapp;
    // The same rule as hasAudience(): an age bound alone is not an audience.
    const bool audience = f.all || f.selectedStages > 0 || f.branchChosen;
    v.whatsappNote = whatsapp;
    v.stageChips = !f.all;
    v.branchPicker = f.hasBranches;
    v.noBranchNote = !f.hasBranches && f.isAdmin;
    v.previewEnabled = audience;
    v.emailBlock = !whatsapp;
    v.senderPicker = !whatsapp && f.senderCount > 1;
    v.whatsappBlock = whatsapp;
    v.templateBody = whatsapp && f.templateChosen;
    // The thumbnail and the warning on the next line exclude each other, and neither shows until a
    // template that wants an image is chosen.
    v.imageThumbnail = whatsapp && f.templateChosen && f.templateWantsImage && f.hasHeaderImage;
    v.imageWarning = whatsapp && f.templateChosen && f.templateWantsImage && !f.hasHeaderImage;
    v.templatesFailure = whatsapp && f.listsUnread;
    // A failed load can also leave the template count at zero, so listsUnread separates "could not
    // be read" from "none approved".
    v.noTemplateNote = whatsapp && f.templateCount == 0 && !f.listsUnread;
    v.audienceBlock = audience;
    v.countingLine = audience && f.counting;
    if (audience && !f.counting && f.count)
        v.countLine = audienceLine(*f.count, f.ageActive);
    if (f.campaignUnderWay)
        v.progress = QString::number(f.sentSoFar) + QStringLiteral(" envoyé(s) — ") + QString::number(f.remaining)
                     + QStringLiteral(" restant(s)");
    v.errorLine = f.hasError;
    // The order matters: a batch that is out hides the other labels, and a missing audience hides
    // the campaign ones.
    if (f.sending) {
        v.button = QStringLiteral("Envoi en cours…");
        v.buttonSpinner = true;
    } else if (!audience) {
        v.button = QStringLiteral("Choisissez une audience");
    } else if (!f.campaignUnderWay) {
        v.button = QStringLiteral("Lancer la campagne");
    } else {
        // The number offered is capped by what remains. With a batch size of 300, 450 remaining
        // reads "Envoyer les 300 suivants (450 restants)", and 120 remaining reads "Envoyer les
        // 120 suivants (120 restants)".
        v.button = QStringLiteral("Envoyer les ") + QString::number(std::min(f.remaining, f.batchSize))
                   + QStringLiteral(" suivants (") + QString::number(f.remaining) + QStringLiteral(" restants)");
    }
    // Meta refuses the whole campaign when the template's image header is empty.
    v.buttonEnabled = !f.sending && audience && !v.imageWarning;
    return v;
}

QString CampaignComposer::doneText(const CampaignSending::Issue& issue, bool email)
{
    if (!email)
        return QStringLiteral("Modèle envoyé à ") + QString::number(issue.total) + QStringLiteral(" contact(s).");
    QString message =
        QStringLiteral("Campagne envoyée à ") + QString::number(issue.total) + QStringLiteral(" destinataire(s).");
    if (issue.noEmail >= 1)
        message += QStringLiteral(" ") + QString::number(issue.noEmail) +
                   QStringLiteral(" contact(s) sans adresse e-mail.");
    if (issue.failed >= 1)
        message += QStringLiteral(" ") + QString::number(issue.failed) + QStringLiteral(" échec(s).");
    return message;
}

// ---- the lists ----

QCoro::Task<void> CampaignComposer::reload(bool whatsappOn)
{
    // load() does not raise the loading flag or clear the old error itself, so both are done here,
    // and changed() brings the spinner back before the reads begin.
    m_loading = true;
    m_loadFailed = false;
    m_error.reset();
    emit changed();
    return load(whatsappOn);
}

// Reads into locals one after the other and writes the list members after the last await, so a
// failed load leaves the previous lists untouched. Stages, and templates when WhatsApp is on, are
// required: the first failure among them skips the remaining reads and becomes the error shown.
QCoro::Task<void> CampaignComposer::load(bool whatsappOn)
{
    const QString tenant = m_tenantId;
    if (tenant.isEmpty())
        co_return; // no workspace: the spinner stays
    // The copy lives in the coroutine frame and keeps the functions alive across the awaits. A
    // coroutine lambda with captures reads them through its function object, which must outlast
    // the call.
    const Services services = m_services;

    QList<models::SaleStage> stages;
    QList<models::WhatsAppTemplate> templates;
    std::exception_ptr failure;
    const Attempt<QList<models::SaleStage>> readStages = co_await attempt(this, services.loadStages(tenant));
    if (!readStages) {
        failure = readStages.error();
    } else {
        stages = *readStages;
        if (whatsappOn) {
            const Attempt<QList<models::WhatsAppTemplate>> read = co_await attempt(this, services.loadTemplates());
            if (read)
                templates = *read;
            else
                failure = read.error();
        }
    }
    QStringList branches;
    QStringList senders;
    if (!failure) {
        // Without branches or addresses the form still works: their failures are none.
        const Attempt<QStringList> readBranches = co_await attempt(this, services.loadBranches(tenant));
        if (readBranches)
            branches = *readBranches;
        const Attempt<QStringList> readSenders = co_await attempt(this, services.loadSenders(tenant));
        if (readSenders)
            senders = *readSenders;
    }
    m_loading = false;
    m_loadFailed = bool(failure);
    if (failure) {
        m_error = failureText(failure);
        emit changed();
        co_return;
    }
    m_branches = branches;
    // With a single address there is nothing to choose: the list is emptied, no sender is set and
    // requests leave with an empty fromEmail. With two or more, the first is preselected.
    m_senders = senders.size() > 1 ? senders : QStringList();
    m_sender = m_senders.isEmpty() ? std::nullopt : std::optional<QString>(m_senders.first());
    // A resumed campaign's address is taken back if the workspace still offers it; otherwise the
    // preselected one stands.
    if (!m_pendingSender.isEmpty() && m_senders.contains(m_pendingSender))
        m_sender = m_pendingSender;
    m_stages = stages;
    m_templates.clear();
    // Template indexes refer to this filtered list, not to the list as fetched. The status is
    // compared without regard to case.
    for (const models::WhatsAppTemplate& t : templates)
        if (t.status().toUpper() == u"APPROVED")
            m_templates << t;
    // resume() may run before the templates are known, so it leaves a name to be turned into an
    // index here. A template that is no longer approved is not found, and the index is left as it
    // was.
    if (!m_pendingTemplate.isEmpty()) {
        for (qsizetype i = 0; i < m_templates.size(); ++i)
            if (m_templates[i].name() == m_pendingTemplate)
                m_template = int(i);
        m_pendingTemplate.clear();
    }
    // Emitted once the lists, the sender and the template index are in place, so that a slot
    // refilling its boxes reads consistent values.
    emit listsLoaded();
    // A resumed campaign shows its audience's count at once; a new one waits
    // for the first change of a filter.
    if (m_resumed)
        refreshCount();
    emit changed();
}

// ---- the choice ----

const models::WhatsAppTemplate* CampaignComposer::chosenTemplate() const
{
    // The pointer leads into m_templates and must not be kept across a reload, which refills that
    // list. No choice (-1) and an index past the end both give null.
    if (m_template < 0 || m_template >= m_templates.size())
        return nullptr;
    return &m_templates[m_template];
}

bool CampaignComposer::hasAudience() const
{
    return m_all || !m_selectedStages.isEmpty() || m_city.has_value();
}

bool CampaignComposer::imageMissing() const
{
    // False on e-mail whatever template is still selected, so switching channel lifts the block on
    // sending.
    const models::WhatsAppTemplate* t = chosenTemplate();
    return m_channel == kComposingWhatsapp && t && t->veutImage() && !m_headerImageUrl;
}

CampaignComposer::Selection CampaignComposer::selection() const
{
    // Takes the raw day texts and the template's name rather than its index, so the snapshot stays
    // meaningful after the list is reloaded.
    Selection s;
    s.channel = m_channel;
    s.all = m_all;
    s.stages = m_selectedStages;
    s.city = m_city;
    s.minText = m_minText;
    s.maxText = m_maxText;
    if (const models::WhatsAppTemplate* t = chosenTemplate())
        s.templateName = t->name();
    return s;
}

// Writes the members without a signal or a new count; its callers see to those. The template is
// looked up again by name and becomes -1 when the list does not hold it, as before the first load.
void CampaignComposer::restore(const Selection& s)
{
    m_channel = s.channel;
    m_all = s.all;
    m_selectedStages = s.all ? QStringList() : s.stages;
    m_city = s.city;
    m_minText = s.minText;
    m_maxText = s.maxText;
    m_template = -1;
    for (qsizetype i = 0; i < m_templates.size(); ++i)
        if (m_templates[i].name() == s.templateName)
            m_template = int(i);
}

void CampaignComposer::setChannel(const QString& channel)
{
    m_channel = channel;
}

void CampaignComposer::setAll(bool all)
{
    // Addressing everyone drops the ticked stages; turning it off again does not bring them back.
    m_all = all;
    if (all)
        m_selectedStages.clear();
}

void CampaignComposer::setStage(const QString& name, bool on)
{
    // Removing first keeps the list free of duplicates; ticking a stage again moves it to the end.
    m_selectedStages.removeAll(name);
    if (on)
        m_selectedStages << name;
}

void CampaignComposer::setCity(std::optional<QString> city)
{
    m_city = std::move(city);
}

void CampaignComposer::setDays(const QString& minText, const QString& maxText)
{
    // The texts are kept as typed, so a restored choice can refill the fields exactly; days()
    // parses them at each use.
    m_minText = minText;
    m_maxText = maxText;
}

void CampaignComposer::setTemplate(int index)
{
    // Not checked against the list here: chosenTemplate() does that at each read.
    m_template = index;
}

void CampaignComposer::setSender(const QString& sender)
{
    m_sender = sender;
}

void CampaignComposer::setHeaderImageUrl(std::optional<QString> url)
{
    m_headerImageUrl = std::move(url);
}

// With no draft, only the header image is dropped and the other choices stay. With one, the
// choices are restored, m_campaign takes the draft over and the selection is remembered, so that
// settleAudience() recognises the campaign's own audience.
std::optional<data::CampaignDraft> CampaignComposer::resume(const QString& campaignId)
{
    const std::optional<data::CampaignDraft> draft = data::CampaignDraftStore(m_tenantId).load(campaignId);
    if (!draft) {
        m_headerImageUrl.reset();
        return std::nullopt;
    }
    m_resumed = true;
    Selection s;
    // An unknown channel code in the draft falls back to e-mail.
    s.channel = draft->channel == kComposingWhatsapp ? kComposingWhatsapp : kComposingEmail;
    s.all = draft->all;
    s.stages = draft->all ? QStringList() : draft->stages;
    if (!draft->city.isEmpty())
        s.city = draft->city;
    s.minText = draft->minDays;
    s.maxText = draft->maxDays;
    s.templateName = draft->templateName;
    restore(s);
    // Left for load() to apply, since the templates and addresses may not have been read yet.
    m_pendingTemplate = draft->templateName;
    m_pendingSender = draft->fromEmail;
    if (!draft->headerImageUrl.isEmpty())
        m_headerImageUrl = draft->headerImageUrl;
    else
        m_headerImageUrl.reset();
    m_campaign->resume(*draft);
    m_campaignSelection = s;
    return draft;
}

// Call it after changing a choice that decides who receives. For a campaign sent to stages A and
// B, unticking B returns ask; had the choice been B then A, it would be settled, because the order
// is ignored. Once it returns ask, send() refuses until answerNewCampaign() is called.
CampaignComposer::Settling CampaignComposer::settleAudience()
{
    if (!m_campaign->underWay()) {
        resetBatch();
        return Settling::settled;
    }
    if (m_campaignSelection && selection().sameAudience(*m_campaignSelection)) {
        // Back to the campaign's own audience: it goes on under its id.
        refreshCount();
        return Settling::settled;
    }
    m_asking = true;
    return Settling::ask;
}

// Confirming drops the campaign under way and keeps the new audience. Declining puts the
// campaign's choices back and returns true, which tells the screen to refill its fields.
bool CampaignComposer::answerNewCampaign(bool confirmed)
{
    m_asking = false;
    if (confirmed) {
        resetBatch();
        return false;
    }
    if (!m_campaignSelection)
        return false;
    restore(*m_campaignSelection);
    refreshCount();
    return true;
}

void CampaignComposer::resetBatch()
{
    m_campaign->reset();
    m_campaignSelection.reset();
    refreshCount();
}

// ---- the count ----

void CampaignComposer::refreshCount()
{
    // Incremented even when there is nothing to count, so that an answer still on its way is
    // discarded. If request 4 is out when the audience is cleared, the sequence becomes 5 and
    // answer 4 no longer matches.
    const int sequence = ++m_countSequence;
    if (!hasAudience()) {
        m_count.reset();
        m_counting = false;
        return;
    }
    // The previous count stays in m_count meanwhile; viewFor() hides it while counting is set.
    m_counting = true;
    CountQuery query;
    query.city = m_city.value_or(QString());
    query.minDaysOld = days(m_minText);
    query.maxDaysOld = days(m_maxText);
    // When everyone is addressed the stages stay empty, which places no stage filter in the query.
    if (!m_all)
        query.stages = m_selectedStages;
    // The task runs on without being awaited. Nothing is left to do in the callback, because
    // runCount() stores the answer and emits changed() itself.
    QCoro::connect(runCount(sequence, std::move(query)), this, [] {});
}

QCoro::Task<void> CampaignComposer::runCount(int sequence, CountQuery query)
{
    // A local copy, so that the function outlives the await.
    const auto count = m_services.count;
    const Attempt<data::AudienceCount> result = co_await attempt(this, count(std::move(query)));
    // Only the newest request's answer counts; a failed count shows no line and says nothing.
    if (sequence != m_countSequence)
        co_return;
    m_count = result ? std::optional<data::AudienceCount>(*result) : std::nullopt;
    m_counting = false;
    emit changed();
}

// ---- the campaign ----

data::CampaignDraft CampaignComposer::draftOf(const Selection& sent, const Message& message) const
{
    // The days and the batch size are stored as typed, not as parsed, so that a resumed form shows
    // the same texts. A missing city or image is stored as an empty string, which resume() turns
    // back into none.
    data::CampaignDraft d;
    d.channel = sent.channel;
    d.all = sent.all;
    d.stages = sent.stages;
    d.city = sent.city.value_or(QString());
    d.minDays = sent.minText;
    d.maxDays = sent.maxText;
    d.templateName = sent.templateName;
    d.subject = message.subject;
    d.body = message.body;
    d.fromEmail = m_sender.value_or(QString());
    d.headerImageUrl = m_headerImageUrl.value_or(QString());
    d.batchSize = message.batchText;
    return d;
}

QCoro::Task<void> CampaignComposer::send(Message message)
{
    // These refusals are silent: no error is set and no signal is emitted. The view disables the
    // button for a batch that is out, a missing audience or a missing image.
    if (m_campaign->sending() || m_asking || !hasAudience() || imageMissing())
        co_return;
    m_error.reset();

    // Taken before the wait, since the user may change the filters while the batch is out.
    const Selection sent = selection();
    const int batch = batchSize(message.batchText);
    const std::optional<int> minDays = days(m_minText);
    const std::optional<int> maxDays = days(m_maxText);
    const bool whatsapp = m_channel == kComposingWhatsapp;
    CampaignSending::Batch next;
    next.draft = draftOf(sent, message);
    if (!whatsapp) {
        data::EmailCampaignRequest request;
        request.subject = message.subject;
        request.body = message.body;
        request.all = m_all;
        request.stages = m_selectedStages;
        request.batchSize = batch;
        request.city = m_city.value_or(QString());
        request.minDaysOld = minDays;
        request.maxDaysOld = maxDays;
        request.fromEmail = m_sender.value_or(QString());
        next.email = std::move(request);
    } else {
        const models::WhatsAppTemplate* chosen = chosenTemplate();
        if (!chosen) {
            m_error = QStringLiteral("Choisissez un modèle approuvé.");
            emit changed();
            co_return;
        }
        const models::WhatsAppTemplate tpl = *chosen;
        const QStringList& values = message.variables;
        // One empty variable stops the whole batch before anything is sent. Positions count from 0
        // here and from 1 in the template, so an empty second value is reported as {{2}}.
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (values.at(i).isEmpty()) {
                m_error = QStringLiteral("Renseignez la variable {{%1}} du modèle : elle part telle quelle à chaque contact.")
                              .arg(i + 1);
                emit changed();
                co_return;
            }
        }
        CampaignSending::TemplateBatch& t = next.whatsapp;
        t.options.params = values;
        t.options.batchSize = batch;
        t.options.city = m_city.value_or(QString());
        t.options.minDaysOld = minDays;
        t.options.maxDaysOld = maxDays;
        if (!m_all)
            t.options.stages = m_selectedStages;
        if (tpl.headerFormat() == u"IMAGE" && m_headerImageUrl)
            t.options.headerImageUrl = *m_headerImageUrl;
        t.createdBy = m_createdBy;
        // The text is filled from the same values that travel in params, so the two agree.
        t.body = models::WhatsAppTemplate::fillVariables(tpl.bodyText(), values);
        t.language = tpl.language();
        t.name = tpl.name();
    }

    // QCoro starts a coroutine at the call, so changed() goes out with the batch already started,
    // and the screen can redraw before the result is awaited.
    QCoro::Task<CampaignSending::Issue> sendingBatch = m_campaign->send(std::move(next));
    emit changed();
    const CampaignSending::Issue issue = co_await guarded(this, std::move(sendingBatch));
    if (issue.fin == CampaignSending::Fin::terminee) {
        // Forgotten before the signals, so that a slot sees a composer with no campaign selection
        // left.
        m_campaignSelection.reset();
        emit changed();
        emit finished(issue, !whatsapp); // may close the screen, and this with it
        co_return;
    }
    // The snapshot is remembered rather than the present choices: a filter changed during the
    // batch is then compared with the audience that was really addressed.
    if (issue.fin == CampaignSending::Fin::enCours)
        m_campaignSelection = sent;
    // A failed batch keeps the campaign as it was: the same batch can go again.
    if (issue.echec)
        m_error = failureText(issue.echec);
    emit changed();
}

} // namespace zerya::state
