/*
 * Turns a choice of audience into counts, a preview and a send, either scheduled or in batches.
 * Setters only store choices; refreshTargets() then recounts, and send() works from the choices as
 * they stand when it is called. Both first compare the current audience with the one the running
 * campaign was started for, and drop the campaign when they differ. Numbers read from a file pass
 * through readNumberFile(), which makes them the audience and recounts.
 */
#include "templates/state/template_broadcast.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/documents/spreadsheet_reader.h"
#include "common/models/whatsapp_template.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace zerya::state {

namespace {

// A cell with 7 digits is passed over; one with 8 is taken.
constexpr int kMinNumberDigits = 8;

// The first cell of the row holding 8 digits or more, as bare digits.
QString rowNumber(const QStringList& cells)
{
    // Column order matters, as the first cell long enough wins. For "Ana", "+33 6 12 34 56 78" the
    // first cell gives no digits and the second gives 33612345678. Digits are not pooled across
    // cells.
    for (const QString& cell : cells) {
        QString digits;
        for (const QChar c : cell)
            if (c >= u'0' && c <= u'9')
                digits += c;
        if (digits.size() >= kMinNumberDigits)
            return digits;
    }
    return {};
}

void addOnce(QStringList& out, QSet<QString>& seen, const QString& number)
{
    // Rows without a number arrive here as empty strings. Duplicates are matched on the exact
    // digits, so 33612345678 and 0612345678 count as two. The list keeps the file's order; the set
    // only answers whether a number was seen.
    if (!number.isEmpty() && !seen.contains(number)) {
        seen.insert(number);
        out << number;
    }
}

} // namespace

QStringList numbersFromCsv(const QByteArray& bytes)
{
    // The size is checked before the bytes are decoded and split, which would multiply the memory
    // used.
    services::refuseOversizedFile(bytes);
    // The two-character break comes first so that a Windows line end is one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression cellBreak(QStringLiteral("[;,\t]"));
    QStringList out;
    QSet<QString> seen;
    // "Ana;+33 6 12 34 56 78", then "Bob;123", gives the single number 33612345678: Bob's row has
    // only 3 digits.
    for (const QString& line : QString::fromUtf8(bytes).split(lineBreak))
        addOnce(out, seen, rowNumber(line.split(cellBreak)));
    return out;
}

QStringList numbersFromXlsx(const QByteArray& bytes)
{
    services::refuseOversizedFile(bytes);
    QStringList out;
    QSet<QString> seen;
    for (const services::SpreadsheetRow& row : services::readXlsx(bytes)) {
        QStringList cells;
        for (const services::SpreadsheetCell& cell : row.cells)
            cells << cell.text;
        // One set serves all the rows, so a number repeated further down the workbook is still
        // kept once.
        addOnce(out, seen, rowNumber(cells));
    }
    return out;
}

TemplateBroadcast::TemplateBroadcast(BroadcastTemplate tpl, std::optional<models::AppUser> user,
                                     BroadcastCalls calls, QObject* parent)
    : QObject(parent), m_template(std::move(tpl)), m_user(std::move(user)), m_calls(std::move(calls))
{
}

// Neither recounts nor emits; the figures follow at the next refreshTargets().
void TemplateBroadcast::setAges(std::optional<int> minDays, std::optional<int> maxDays)
{
    m_minDays = minDays;
    m_maxDays = maxDays;
}

data::TemplateRepository& TemplateBroadcast::repository()
{
    // Built on first use and then kept. Without a factory a default repository is used.
    if (!m_repo)
        m_repo = m_calls.repository ? m_calls.repository() : data::TemplateRepository();
    return *m_repo;
}

TemplateBroadcast::Audience TemplateBroadcast::audience() const
{
    Audience a;
    a.fromFile = m_fromFile;
    // Only the fields that count in the current mode are filled. A stage changed while a file is
    // the audience therefore compares equal and leaves the campaign running.
    if (m_fromFile) {
        a.numbers = m_numbers;
    } else {
        a.stage = m_stage;
        a.city = m_city;
        a.minDays = m_minDays;
        a.maxDays = m_maxDays;
    }
    return a;
}

// These four describe one campaign and must be cleared together: an id left behind would make the
// next send continue the old campaign.
void TemplateBroadcast::resetBatch()
{
    m_campaignId.reset();
    m_remaining = 0;
    m_sentSoFar = 0;
    m_batchAudience.reset();
}

void TemplateBroadcast::keepBatchOnlyForSameAudience()
{
    // With no batch recorded there is nothing to keep, and the reset changes nothing of note.
    if (!m_batchAudience || *m_batchAudience != audience())
        resetBatch();
}

QString TemplateBroadcast::breakdownLine() const
{
    QStringList parts{QStringLiteral("Total : ") + QString::number(m_recipients)};
    if (m_lost > 0)
        parts << QStringLiteral("dont perdus : ") + QString::number(m_lost);
    if (m_workers > 0)
        parts << QStringLiteral("travailleurs exclus : ") + QString::number(m_workers);
    // Undated contacts are mentioned only under an age limit. A file of 40 numbers gives "Total :
    // 40 → envoi à 40", since its other counts are 0.
    if (ageActive() && m_noDate > 0)
        parts << QStringLiteral("sans date d'arrivée : ") + QString::number(m_noDate) + QStringLiteral(" (exclus)");
    return parts.join(QStringLiteral(" · ")) + QStringLiteral(" → envoi à ") + QString::number(m_net);
}

QCoro::Task<void> TemplateBroadcast::loadStages()
{
    if (!m_calls.loadStages)
        co_return;
    Attempt<QStringList> names = co_await attempt(this, m_calls.loadStages());
    if (!names)
        co_return; // the lists stay empty
    m_stageNames = std::move(*names);
    emit stagesLoaded();
}

QCoro::Task<void> TemplateBroadcast::loadCities()
{
    if (!m_calls.loadCities)
        co_return;
    Attempt<QStringList> names = co_await attempt(this, m_calls.loadCities());
    // An empty answer is treated like a failure here and emits nothing, whereas loadStages() takes
    // an empty list and announces it.
    if (!names || names->isEmpty())
        co_return;
    m_cityNames = std::move(*names);
    emit citiesLoaded();
}

QCoro::Task<void> TemplateBroadcast::refreshTargets()
{
    m_counting = true;
    m_preview.clear();
    emit countStarted();
    // Runs before changed() is emitted, so listeners do not see a campaign that belongs to another
    // audience.
    keepBatchOnlyForSameAudience();
    if (m_fromFile) {
        // A file needs no cloud count: its numbers are the total, the recipients and the net
        // alike, and each serves as its own name in the preview.
        m_total = m_recipients = m_net = int(m_numbers.size());
        m_lost = m_workers = m_noDate = 0;
        for (const QString& n : m_numbers)
            m_preview << data::LocalRecipient{n, n};
        m_counting = false;
        emit changed();
        co_return;
    }
    emit changed();

    // The choices are copied before the first await because setters may change them meanwhile; the
    // count and the preview must use the same ones.
    const QString city = m_city.value_or(QString());
    const std::optional<QString> cityFilter = m_city;
    const std::optional<QString> stage = m_stage;
    const std::optional<int> min = m_minDays;
    const std::optional<int> max = m_maxDays;
    const bool filtered = stage || cityFilter || min || max;
    // A copy: the awaited call must not lean on a controller that may go meanwhile.
    const data::TemplateRepository repo = repository();
    const Attempt<data::AudienceCount> count = co_await attempt(this, repo.counts(city, min, max, stage));
    if (count) {
        m_total = count->total;
        // With a stage chosen, a total of 500 and 80 matching, the recipients are 80; with no
        // filter they are the 500.
        m_recipients = filtered ? count->filtered : count->total;
        m_lost = count->lost;
        m_workers = count->workers;
        m_noDate = count->noDate;
        m_net = count->net;
        // The recent rows can be asked by stage and city only, so under an age limit they could
        // show people outside it. The preview stays empty instead.
        if (min || max) {
            m_preview.clear();
        } else if (m_calls.recentRecipients) {
            Attempt<QList<data::LocalRecipient>> rows =
                co_await attempt(this, m_calls.recentRecipients(stage, cityFilter));
            if (rows)
                m_preview = std::move(*rows);
        }
    } // else the earlier figures stay
    m_counting = false;
    emit changed();
}

QCoro::Task<std::optional<QString>> TemplateBroadcast::readNumberFile(QString fileName, QByteArray bytes, QString path)
{
    // Takes what follows the last dot, so "Clients.2.CSV" gives csv. Any other ending is tried as
    // a workbook.
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    struct Read {
        std::optional<QStringList> numbers;
        bool tooLarge = false;
        bool empty = false;
    };
    // Runs off the UI thread, so it owns copies of its inputs and touches no member.
    auto parse = [extension, given = std::move(bytes), path]() -> Read {
        QByteArray bytes = given;
        if (bytes.isEmpty() && !path.isEmpty()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return {};
            bytes = services::readWithinFileBound(file);
        }
        if (bytes.isEmpty())
            return {std::nullopt, false, true};
        try {
            return {extension == u"csv" ? numbersFromCsv(bytes) : numbersFromXlsx(bytes)};
        } catch (const services::SpreadsheetError& e) {
            // Both kinds of failure arrive as the same exception type; only the message tells an
            // oversized file from a broken one.
            return {std::nullopt, e.message() == services::spreadsheetFileTooLargeText()};
        } catch (...) {
            return {};
        }
    };
    const Read read = co_await guarded(this, inBackground(std::move(parse)));
    // Tested first, because an empty file also has no numbers and would otherwise be reported as
    // unreadable.
    if (read.empty)
        co_return std::nullopt;
    if (!read.numbers) {
        const QString failure =
            read.tooLarge ? services::spreadsheetFileTooLargeText() : QStringLiteral("Fichier illisible.");
        co_return failure;
    }
    // Reached only after a successful read, so a bad file leaves the earlier audience alone. A
    // readable file without a number still gets here and gives an audience of zero.
    m_fromFile = true;
    m_numbers = *read.numbers;
    co_await refreshTargets();
    co_return std::nullopt;
}

QCoro::Task<BroadcastOutcome> TemplateBroadcast::send(QStringList givenParams, int batchSize)
{
    // A second call during a send gets the default outcome: Failed, with no text.
    if (m_sending)
        co_return BroadcastOutcome{};
    m_sending = true;
    emit changed();

    // Values given for a template without variables are dropped, so text and params stay
    // consistent.
    const QStringList params = m_template.variableCount >= 1 ? givenParams : QStringList();
    const QString body = models::WhatsAppTemplate::fillVariables(m_template.body, params);
    std::optional<QString> header;
    if (m_template.header)
        header = models::WhatsAppTemplate::fillVariables(*m_template.header, params);
    BroadcastOutcome out;

    if (m_scheduled && m_sendAt) {
        data::ScheduledTemplate request;
        request.buttons = m_template.buttons;
        request.footer = m_template.footer.value_or(QString());
        request.header = header.value_or(QString());
        request.renderedBody = body;
        request.templateParams = params;
        request.templateName = m_template.name;
        request.templateLang = m_template.language;
        request.sendAt = *m_sendAt;
        request.repeat = m_repeat;
        request.createdByUid = m_user ? m_user->uid : QString();
        request.createdByName = m_user ? m_user->displayName : QStringLiteral("Agent");
        if (m_fromFile) {
            request.targetMode = QStringLiteral("phones");
            request.phones = m_numbers;
        } else {
            request.targetMode = m_stage ? QStringLiteral("stage") : QStringLiteral("all");
            request.stage = m_stage;
        }
        if (m_calls.schedule) {
            const Attempt<void> scheduled = co_await attempt(this, m_calls.schedule(std::move(request)));
            if (!scheduled) {
                m_sending = false;
                emit changed();
                out.text = failureText(scheduled.error());
                co_return out;
            }
        }
        m_sending = false;
        out.kind = BroadcastOutcome::Scheduled;
        out.text = QStringLiteral("Envoi programmé pour ") + QString::number(m_recipients)
                   + QStringLiteral(" contact(s) ⏰");
        co_return out;
    }

    // A campaign only ever continues over the audience it was started for.
    keepBatchOnlyForSameAudience();
    // Taken before the await and stored with the batch afterwards. If the choices change during
    // the call, the next comparison sees it and starts a new campaign.
    const Audience target = audience();
    data::BroadcastOptions options;
    options.batchSize = batchSize;
    options.buttons = m_template.buttons;
    // Empty for the first batch; later ones pass the id back to continue the same campaign.
    options.campaignId = m_campaignId;
    options.footer = m_template.footer.value_or(QString());
    options.header = header.value_or(QString());
    options.params = params;
    options.tagWithStage = m_tagStage;
    if (m_fromFile) {
        options.phones = m_numbers;
    } else {
        options.stage = m_stage;
        options.city = m_city.value_or(QString());
        options.minDaysOld = target.minDays;
        options.maxDaysOld = target.maxDays;
    }
    const QString createdBy = m_user ? m_user->displayName : QString();
    const data::TemplateRepository repo = repository();
    const Attempt<data::BroadcastBatch> sent = co_await attempt(
        this, repo.broadcast(createdBy, body, m_template.language, m_template.name, std::move(options)));
    m_sending = false;
    // The campaign fields are untouched on failure, so another try resumes where the last good
    // batch ended.
    if (!sent) {
        emit changed();
        out.text = failureText(sent.error());
        co_return out;
    }
    const data::BroadcastBatch& batch = *sent;
    // With 250 contacts and batches of 100 fully queued, the first call leaves 150 and the second
    // 50, with 200 sent so far. The third leaves 0, skips this branch and reports 200 + 50 = 250.
    if (batch.remaining > 0) {
        m_campaignId = batch.campaignId;
        m_remaining = batch.remaining;
        m_sentSoFar += batch.queued;
        m_batchAudience = target;
        emit changed();
        out.kind = BroadcastOutcome::BatchSent;
        out.text = QString::number(m_sentSoFar) + QStringLiteral(" envoyé(s) — ") + QString::number(m_remaining)
                   + QStringLiteral(" restant(s) 📣");
        co_return out;
    }
    out.kind = BroadcastOutcome::Done;
    out.text = QStringLiteral("Modèle envoyé à ") + QString::number(m_sentSoFar + batch.queued)
               + QStringLiteral(" contact(s) 📣");
    co_return out;
}

} // namespace zerya::state
