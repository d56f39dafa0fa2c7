#pragma once

// One approved template sent to many clients at once, or scheduled: the
// audience (the workspace's conversations narrowed by stage, branch and
// age, or the numbers of a file), its counts and preview, and the sends in
// batches of one cloud call each. The campaign id of a running send is kept
// while the audience stays the same, so a recount never restarts the
// campaign and resends to the batches already served.

#include "common/models/app_user.h"
#include "templates/data/local_audience.h"
#include "templates/data/scheduled_message_repository.h"
#include "templates/data/template_repository.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

// The first cell of 8 digits or more of each line, each number once.
QStringList numbersFromCsv(const QByteArray& bytes);
// The same over every sheet of a workbook; throws when it is unreadable.
QStringList numbersFromXlsx(const QByteArray& bytes);

// The template sent.
struct BroadcastTemplate {
    QString name;
    QString language;
    QString body;
    std::optional<QString> header;
    std::optional<QString> footer;
    QStringList buttons;
    int variableCount = 0;
};

// What the flows reach outside themselves, replaceable in tests.
struct BroadcastCalls {
    std::function<data::TemplateRepository()> repository;
    std::function<QCoro::Task<QStringList>()> loadStages;
    std::function<QCoro::Task<QStringList>()> loadCities;
    std::function<QCoro::Task<QList<data::LocalRecipient>>(std::optional<QString> stage,
                                                            std::optional<QString> city)>
        recentRecipients;
    std::function<QCoro::Task<void>(data::ScheduledTemplate)> schedule;
};

// How a send ended, and its words.
struct BroadcastOutcome {
    enum Kind { Failed, Scheduled, BatchSent, Done };
    Kind kind = Failed;
    QString text;
};

class TemplateBroadcast : public QObject {
    Q_OBJECT
public:
    TemplateBroadcast(BroadcastTemplate tpl, std::optional<models::AppUser> user, BroadcastCalls calls,
                      QObject* parent = nullptr);

    // The choices; each but the tag stage and the schedule is the audience.
    void setFromFile(bool fromFile) { m_fromFile = fromFile; }
    void setStage(std::optional<QString> stage) { m_stage = std::move(stage); }
    void setCity(std::optional<QString> city) { m_city = std::move(city); }
    void setAges(std::optional<int> minDays, std::optional<int> maxDays);
    void setTagStage(std::optional<QString> stage) { m_tagStage = std::move(stage); }
    void setScheduled(bool on) { m_scheduled = on; }
    void setSendAt(std::optional<QDateTime> at) { m_sendAt = std::move(at); }
    void setRepeat(QString repeat) { m_repeat = std::move(repeat); }

    bool fromFile() const { return m_fromFile; }
    const std::optional<QString>& stage() const { return m_stage; }
    const std::optional<QString>& city() const { return m_city; }
    std::optional<int> minDays() const { return m_minDays; }
    std::optional<int> maxDays() const { return m_maxDays; }
    bool ageActive() const { return m_minDays || m_maxDays; }
    const std::optional<QString>& tagStage() const { return m_tagStage; }
    bool scheduled() const { return m_scheduled; }
    const std::optional<QDateTime>& sendAt() const { return m_sendAt; }
    const QStringList& numbers() const { return m_numbers; }
    const QStringList& stageNames() const { return m_stageNames; }
    const QStringList& cityNames() const { return m_cityNames; }

    int total() const { return m_total; }
    int recipients() const { return m_recipients; }
    int lost() const { return m_lost; }
    int workers() const { return m_workers; }
    int noDate() const { return m_noDate; }
    int net() const { return m_net; }
    bool counting() const { return m_counting; }
    bool sending() const { return m_sending; }
    const QList<data::LocalRecipient>& previewRows() const { return m_preview; }
    std::optional<QString> campaignId() const { return m_campaignId; }
    int remaining() const { return m_remaining; }
    int sentSoFar() const { return m_sentSoFar; }
    bool batchRunning() const { return m_campaignId && m_remaining > 0; }

    // "Total : … → envoi à …", the counts' detail under the summary.
    QString breakdownLine() const;

    // The lists stay empty when their call fails.
    QCoro::Task<void> loadStages();
    QCoro::Task<void> loadCities();
    // Counts the audience; earlier figures stay when the count fails.
    QCoro::Task<void> refreshTargets();
    // The file's numbers (read off the UI thread, from `path` when no bytes
    // are given) become the audience; none when they did, or when the file
    // is empty, else the failure's words.
    QCoro::Task<std::optional<QString>> readNumberFile(QString fileName, QByteArray bytes, QString path = {});
    // Schedules, or sends the next batch of `batchSize`; `params` fill the
    // template's variables.
    QCoro::Task<BroadcastOutcome> send(QStringList params, int batchSize);

signals:
    // A figure, a busy mark or the campaign moved.
    void changed();
    // A count begins: the preview is emptied.
    void countStarted();
    void stagesLoaded();
    void citiesLoaded();

private:
    // What a campaign goes to: a change of any of it starts a new campaign.
    struct Audience {
        bool fromFile = false;
        std::optional<QString> stage;
        std::optional<QString> city;
        std::optional<int> minDays;
        std::optional<int> maxDays;
        QStringList numbers;
        bool operator==(const Audience&) const = default;
    };

    data::TemplateRepository& repository();
    Audience audience() const;
    void resetBatch();
    // Drops the running campaign only when its audience changed.
    void keepBatchOnlyForSameAudience();

    BroadcastTemplate m_template;
    std::optional<models::AppUser> m_user;
    BroadcastCalls m_calls;
    std::optional<data::TemplateRepository> m_repo;
    QStringList m_stageNames;
    QStringList m_cityNames;
    bool m_fromFile = false;
    std::optional<QString> m_stage;
    std::optional<QString> m_city;
    std::optional<int> m_minDays;
    std::optional<int> m_maxDays;
    std::optional<QString> m_tagStage;
    bool m_scheduled = false;
    std::optional<QDateTime> m_sendAt;
    QString m_repeat = QStringLiteral("none");
    QStringList m_numbers;
    int m_total = 0;
    int m_recipients = 0;
    int m_lost = 0;
    int m_workers = 0;
    int m_noDate = 0;
    int m_net = 0;
    bool m_counting = false;
    bool m_sending = false;
    QList<data::LocalRecipient> m_preview;
    std::optional<QString> m_campaignId;
    int m_remaining = 0;
    int m_sentSoFar = 0;
    std::optional<Audience> m_batchAudience;
};

} // namespace zerya::state
