#pragma once

// The composer's flows, without its widgets: the workspace's lists (stages,
// approved templates, branches, sending addresses), the audience chosen and
// its count (only the newest request's answer counts), the campaign under
// way (state/campaign_sending.h) with the choices it goes to, and the press
// that sends its next batch. The screen shows this state and hands it the
// user's choices; it asks the user itself and passes on the answer.
//
// Choices and synchronous intents change the state silently: the screen
// that calls them redraws. What ends later (the load, a count, a batch) is
// told by changed().

#include "campaigns/data/campaign_draft_store.h"
#include "campaigns/data/email_campaign_sender.h"
#include "campaigns/state/campaign_sending.h"
#include "common/models/sale_stage.h"
#include "common/models/whatsapp_template.h"
#include "templates/data/template_repository.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

class CampaignComposer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultBatch = 300;
    static constexpr int kMaxBatch = 500;

    struct CountQuery {
        QString city;
        std::optional<int> minDaysOld;
        std::optional<int> maxDaysOld;
        QStringList stages;
    };

    // Everything the flows reach outside, replaceable in tests.
    struct Services {
        std::function<QCoro::Task<QList<models::SaleStage>>(QString tenantId)> loadStages;
        std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> loadTemplates;
        std::function<QCoro::Task<QStringList>(QString tenantId)> loadBranches;
        std::function<QCoro::Task<QStringList>(QString tenantId)> loadSenders;
        std::function<QCoro::Task<data::AudienceCount>(CountQuery)> count;
        CampaignSending::SendEmail sendEmail;
        CampaignSending::Broadcast broadcast;

        // The repositories of the process's cloud connection.
        static Services defaults();
    };

    // The choices a campaign goes to.
    struct Selection {
        QString channel;
        bool all = false;
        QStringList stages; // in the order chosen
        std::optional<QString> city;
        QString minText;
        QString maxText;
        QString templateName;

        // Same recipients and same message: the campaign may go on.
        bool sameAudience(const Selection& other) const;
    };

    // What the screen's fields hold at the press.
    struct Message {
        QString subject;
        QString body;
        QString batchText;
        QStringList variables; // trimmed, in the order {{1}}, {{2}}…
    };

    // What the composer's state amounts to, for the view rules.
    struct Facts {
        bool loading = false;
        QStringList channels; // offered, e-mail first
        QString channel;
        bool all = false;
        int selectedStages = 0;
        bool branchChosen = false;
        bool ageActive = false;
        bool hasBranches = false;
        bool isAdmin = false;
        bool counting = false;
        std::optional<data::AudienceCount> count;
        int batchSize = kDefaultBatch;
        bool sending = false;
        bool campaignUnderWay = false; // an id and recipients remaining
        int remaining = 0;
        int sentSoFar = 0;
        int senderCount = 0;
        int templateCount = 0;
        bool templateChosen = false;
        bool templateWantsImage = false;
        bool hasHeaderImage = false;
        bool hasError = false;
        bool listsUnread = false; // the stages or templates could not be read
    };

    // What shows, and how the main button reads.
    struct View {
        bool spinner = false;
        bool noChannel = false;
        bool form = false;
        bool whatsappNote = false;
        bool stageChips = false;
        bool branchPicker = false;
        bool noBranchNote = false;
        bool previewEnabled = false;
        bool emailBlock = false;
        bool senderPicker = false;
        bool whatsappBlock = false;
        bool templateBody = false;
        bool imageThumbnail = false;
        bool imageWarning = false;
        bool noTemplateNote = false;
        bool templatesFailure = false; // the list could not be read: said, with "Réessayer"
        bool audienceBlock = false; // the count line and the batch field
        bool countingLine = false;
        QString countLine; // empty: none
        QString progress;  // empty: none
        bool errorLine = false;
        QString button;
        bool buttonEnabled = false;
        bool buttonSpinner = false;
        bool operator==(const View&) const = default;
    };

    enum class Settling { settled, ask };

    // Empty members of `services` take the defaults. `createdBy` signs the WhatsApp batches.
    CampaignComposer(QString tenantId, QString createdBy, Services services, QObject* parent = nullptr);

    // The trimmed text as a whole number; none when it is not one or is negative.
    static std::optional<int> days(const QString& text);
    // The trimmed text as a whole number (300 when it is none), within 1..500.
    static int batchSize(const QString& text);
    // "Total : … → envoi à …".
    static QString audienceLine(const data::AudienceCount& count, bool ageActive);
    static View viewFor(const Facts& facts);
    // The snack's text once the last batch went.
    static QString doneText(const CampaignSending::Issue& issue, bool email);

    // ---- the lists ----
    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    const QList<models::SaleStage>& stages() const { return m_stages; }
    const QList<models::WhatsAppTemplate>& templates() const { return m_templates; } // approved only
    const QStringList& branches() const { return m_branches; }
    const QStringList& senders() const { return m_senders; } // none unless there are two or more
    const std::optional<QString>& sender() const { return m_sender; }

    // Reads the lists; none without a workspace (the spinner stays).
    QCoro::Task<void> load(bool whatsappOn);
    // Nothing was read: the whole load runs again.
    QCoro::Task<void> reload(bool whatsappOn);

    // ---- the choice ----
    const QString& channel() const { return m_channel; }
    bool all() const { return m_all; }
    const QStringList& selectedStages() const { return m_selectedStages; }
    const std::optional<QString>& city() const { return m_city; }
    const QString& minText() const { return m_minText; }
    const QString& maxText() const { return m_maxText; }
    int templateIndex() const { return m_template; }
    const models::WhatsAppTemplate* chosenTemplate() const;
    const std::optional<QString>& headerImageUrl() const { return m_headerImageUrl; }
    bool hasAudience() const;
    bool imageMissing() const;
    Selection selection() const;

    void setChannel(const QString& channel);
    void setAll(bool all);
    void setStage(const QString& name, bool on);
    void setCity(std::optional<QString> city);
    void setDays(const QString& minText, const QString& maxText);
    void setTemplate(int index);
    // Not part of who receives: a campaign under way goes on.
    void setSender(const QString& sender);
    void setHeaderImageUrl(std::optional<QString> url);

    // Takes back the choices this computer kept for `campaignId` and goes on
    // with that campaign; none kept: the draft is none and the image dropped.
    std::optional<data::CampaignDraft> resume(const QString& campaignId);

    // After a change of the audience: a new campaign starts over, the
    // campaign's own audience goes on; another one under way is asked about.
    Settling settleAudience();
    bool asking() const { return m_asking; }
    // The user's answer; true when the campaign's choice came back.
    bool answerNewCampaign(bool confirmed);

    // ---- the count ----
    bool counting() const { return m_counting; }
    const std::optional<data::AudienceCount>& count() const { return m_count; }
    void refreshCount();

    // ---- the campaign ----
    const CampaignSending& campaign() const { return *m_campaign; }
    const std::optional<QString>& error() const { return m_error; }
    void clearError() { m_error.reset(); }
    // Sends the next batch; refused while one is out, a choice is asked or
    // nothing is chosen. The last batch tells finished().
    QCoro::Task<void> send(Message message);

signals:
    void changed();
    // The lists came in: the screen refills its chips and boxes.
    void listsLoaded();
    void finished(const zerya::state::CampaignSending::Issue& issue, bool email);

private:
    void restore(const Selection& s);
    void resetBatch();
    QCoro::Task<void> runCount(int sequence, CountQuery query);
    data::CampaignDraft draftOf(const Selection& sent, const Message& message) const;

    QString m_tenantId;
    QString m_createdBy;
    Services m_services;
    CampaignSending* m_campaign = nullptr; // the id, the counts and the batch out

    QList<models::SaleStage> m_stages;
    QList<models::WhatsAppTemplate> m_templates;
    QStringList m_branches;
    QStringList m_senders;
    std::optional<QString> m_sender;
    bool m_loading = true;
    bool m_loadFailed = false;

    QString m_channel = QStringLiteral("email");
    bool m_all = false;
    QStringList m_selectedStages;
    std::optional<QString> m_city;
    QString m_minText;
    QString m_maxText;
    int m_template = -1;
    std::optional<QString> m_headerImageUrl;

    std::optional<data::AudienceCount> m_count;
    bool m_counting = false;
    int m_countSequence = 0;

    std::optional<Selection> m_campaignSelection; // what the campaign under way goes to
    bool m_asking = false;
    bool m_resumed = false;
    QString m_pendingTemplate; // a resumed campaign's template, until the list is loaded
    QString m_pendingSender;
    std::optional<QString> m_error;
};

} // namespace zerya::state
