#pragma once

// "Nouvelle campagne": one broadcast to the workspace's contacts, by e-mail
// or through an approved WhatsApp template, sent batch after batch. The
// server keeps the position under the campaign id it returns; the sending
// (state/campaign_sending.h) keeps the id, the number remaining and the
// number sent so far, and this computer keeps an unfinished campaign's
// choices so it can be resumed.
// A change of the audience while a campaign is under way is asked about
// first: continuing under the same id with other filters, or silently
// starting again from the first recipients, would both be wrong.

#include "base/subscription.h"
#include "campaigns/data/campaign_draft_store.h"
#include "campaigns/data/email_campaign_sender.h"
#include "campaigns/ui/audience_preview_dialog.h"
#include "common/models/app_user.h"
#include "common/models/sale_stage.h"
#include "common/models/whatsapp_template.h"
#include "templates/data/template_repository.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace zerya::state {
class CampaignSending;
class TenantController;
}

namespace zerya::ui {

class DropDown;

class CampaignComposerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultBatch = 300;
    static constexpr int kMaxBatch = 500;
    static constexpr int kAgeDebounceMs = 450;
    static constexpr int kEmailSnackMs = 8000;

    // The screen's parameters ("channel", "subject", "body", "imageUrl",
    // "resumeCampaignId"), all optional.
    struct Params {
        QString channel;
        QString subject;
        QString body;
        QString imageUrl;
        QString resumeCampaignId;
        static Params fromMap(const QVariantMap& params);
    };

    struct CountQuery {
        QString city;
        std::optional<int> minDaysOld;
        std::optional<int> maxDaysOld;
        QStringList stages;
    };

    // Everything the screen reaches outside itself, replaceable in tests.
    struct Services {
        std::function<QCoro::Task<QList<models::SaleStage>>(QString tenantId)> loadStages;
        std::function<QCoro::Task<QList<models::WhatsAppTemplate>>()> loadTemplates;
        std::function<QCoro::Task<QStringList>(QString tenantId)> loadBranches;
        std::function<QCoro::Task<QStringList>(QString tenantId)> loadSenders;
        std::function<QCoro::Task<data::AudienceCount>(CountQuery)> count;
        std::function<QCoro::Task<data::EmailCampaignBatch>(data::EmailCampaignRequest)> sendEmail;
        std::function<QCoro::Task<data::BroadcastBatch>(QString createdByName, QString renderedBody,
                                                        QString templateLang, QString templateName,
                                                        data::BroadcastOptions options)>
            broadcast;
        std::function<QCoro::Task<void>(QWidget* from, AudienceFilters filters)> openPreview;

        // The repositories of the process's cloud connection.
        static Services defaults();
    };

    struct Deps {
        std::optional<models::AppUser> user;
        state::TenantController* tenant = nullptr; // null: no workspace loaded
        bool showBack = true;
        std::function<void()> onBack; // closes the page
        Params params;
        Services services; // empty members take the defaults
    };

    // What the screen's state amounts to, for the view rules.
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

    explicit CampaignComposerScreen(Deps deps, QWidget* parent = nullptr);
    ~CampaignComposerScreen() override;

    // The trimmed text as a whole number; none when it is not one or is negative.
    static std::optional<int> days(const QString& text);
    // The trimmed text as a whole number (300 when it is none), within 1..500.
    static int batchSize(const QString& text);
    // "Total : … → envoi à …".
    static QString audienceLine(const data::AudienceCount& count, bool ageActive);
    static View viewFor(const Facts& facts);

    Facts facts() const;
    QStringList offeredChannels() const;
    bool hasAudience() const;

    const QString& channel() const { return m_channel; }
    bool loading() const { return m_loading; }
    bool counting() const { return m_counting; }
    bool sending() const;
    bool asking() const { return m_asking; }
    std::optional<QString> campaignId() const;
    int remaining() const;
    int sentSoFar() const;
    const QStringList& selectedStages() const { return m_selectedStages; }
    std::optional<data::AudienceCount> lastCount() const { return m_count; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString resumeNotice() const { return m_resumeNotice; }

    QCoro::Task<void> send();

private:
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

    void build();
    QWidget* buildForm();
    void rebuildStageChips();
    void fillBranches();
    void fillSenders();
    void fillTemplates();

    QCoro::Task<void> load();
    void applyResume();
    Selection selection() const;
    void restore(const Selection& s);

    void changeAudience(const std::function<void()>& apply);
    void settleAudience();
    QCoro::Task<void> askNewCampaign();
    void resetBatch();
    void refreshCount();
    QCoro::Task<void> runCount(int sequence, CountQuery query);
    void onDaysChanged();
    void openPreview();
    bool imageMissing() const;
    const models::WhatsAppTemplate* chosenTemplate() const;
    // The variable fields' texts, trimmed, in the order {{1}}, {{2}}…
    QStringList variableValues() const;
    data::CampaignDraft draftOf(const Selection& sent) const;
    QString tenantId() const;
    QWidget* feedbackWindow();
    void closeScreen();
    void updateView();

    Deps m_deps;
    Services m_services;

    QList<models::SaleStage> m_stages;
    QList<models::WhatsAppTemplate> m_templates; // approved only
    QString m_channel = QStringLiteral("email");
    bool m_all = false;
    QStringList m_selectedStages;
    QStringList m_branches;
    std::optional<QString> m_city;
    QStringList m_senders;
    std::optional<QString> m_sender;
    int m_template = -1;
    std::optional<QString> m_headerImageUrl;
    std::optional<data::AudienceCount> m_count;
    bool m_counting = false;
    int m_countSequence = 0;
    state::CampaignSending* m_campaign = nullptr; // the id, the counts and the batch out
    std::optional<Selection> m_campaignSelection; // what the campaign under way goes to
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_asking = false;
    std::optional<QString> m_error;
    QString m_resumeNotice;
    QString m_pendingTemplate; // a resumed campaign's template, until the list is loaded
    QString m_pendingSender;
    bool m_resumed = false;
    Subscription m_debounce;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_formContent = nullptr;
    QLabel* m_resumeLabel = nullptr;
    QPushButton* m_emailSegment = nullptr;
    QPushButton* m_whatsappSegment = nullptr;
    QLabel* m_whatsappNote = nullptr;
    QPushButton* m_allChip = nullptr;
    QWidget* m_stagePart = nullptr;
    QWidget* m_stageChips = nullptr;
    QWidget* m_branchPart = nullptr;
    DropDown* m_branchBox = nullptr;
    QLabel* m_noBranchNote = nullptr;
    QLineEdit* m_minDays = nullptr;
    QLineEdit* m_maxDays = nullptr;
    QPushButton* m_previewButton = nullptr;
    QWidget* m_emailPart = nullptr;
    QWidget* m_senderPart = nullptr;
    DropDown* m_senderBox = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QWidget* m_whatsappPart = nullptr;
    DropDown* m_templateBox = nullptr;
    QLabel* m_templateBody = nullptr;
    // One field per {{n}} of the chosen template: the same values go to every recipient.
    QWidget* m_variablesPart = nullptr;
    QList<QLineEdit*> m_variables;
    QWidget* m_imagePart = nullptr;
    QLabel* m_thumbnail = nullptr;
    QLabel* m_imageWarning = nullptr;
    QLabel* m_noTemplateNote = nullptr;
    QWidget* m_templatesFailure = nullptr;
    QWidget* m_audiencePart = nullptr;
    QWidget* m_countingRow = nullptr;
    QLabel* m_countLine = nullptr;
    QLineEdit* m_batchField = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_sendButton = nullptr;
    QWidget* m_sendSpinner = nullptr;
};

} // namespace zerya::ui
