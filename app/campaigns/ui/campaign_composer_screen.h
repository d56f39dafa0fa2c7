#pragma once

// "Nouvelle campagne": one broadcast to the workspace's contacts, by e-mail
// or through an approved WhatsApp template, sent batch after batch. The
// server keeps the position under the campaign id it returns; the sending
// (state/campaign_sending.h) keeps the id, the number remaining and the
// number sent so far, and this computer keeps an unfinished campaign's
// choices so it can be resumed. The flows (the lists, the count, the
// batches) are the composer's controller's (state/campaign_composer.h).
// A change of the audience while a campaign is under way is asked about
// first: continuing under the same id with other filters, or silently
// starting again from the first recipients, would both be wrong.

#include "base/subscription.h"
#include "campaigns/data/email_campaign_sender.h"
#include "campaigns/state/campaign_composer.h"
#include "campaigns/ui/audience_preview_dialog.h"
#include "common/models/app_user.h"
#include "common/models/whatsapp_template.h"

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
class TenantController;
}

namespace zerya::ui {

class DropDown;

class CampaignComposerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultBatch = state::CampaignComposer::kDefaultBatch;
    static constexpr int kMaxBatch = state::CampaignComposer::kMaxBatch;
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

    using CountQuery = state::CampaignComposer::CountQuery;

    // Everything the screen reaches outside itself, replaceable in tests:
    // the controller's services and the recipients' preview.
    struct Services : state::CampaignComposer::Services {
        std::function<QCoro::Task<void>(QWidget* from, AudienceFilters filters)> openPreview;
    };

    struct Deps {
        std::optional<models::AppUser> user;
        state::TenantController* tenant = nullptr; // null: no workspace loaded
        bool showBack = true;
        std::function<void()> onBack; // closes the page
        Params params;
        Services services; // empty members take the defaults
    };

    // What the screen's state amounts to, for the view rules (the controller's).
    using Facts = state::CampaignComposer::Facts;
    using View = state::CampaignComposer::View;

    explicit CampaignComposerScreen(Deps deps, QWidget* parent = nullptr);
    ~CampaignComposerScreen() override;

    // The trimmed text as a whole number; none when it is not one or is negative.
    static std::optional<int> days(const QString& text) { return state::CampaignComposer::days(text); }
    // The trimmed text as a whole number (300 when it is none), within 1..500.
    static int batchSize(const QString& text) { return state::CampaignComposer::batchSize(text); }
    static View viewFor(const Facts& facts) { return state::CampaignComposer::viewFor(facts); }

    Facts facts() const;
    QStringList offeredChannels() const;
    bool hasAudience() const;

    const QString& channel() const { return m_controller->channel(); }
    bool loading() const { return m_controller->loading(); }
    bool counting() const { return m_controller->counting(); }
    bool sending() const { return m_controller->campaign().sending(); }
    bool asking() const { return m_controller->asking(); }
    std::optional<QString> campaignId() const { return m_controller->campaign().campaignId(); }
    int remaining() const { return m_controller->campaign().remaining(); }
    int sentSoFar() const { return m_controller->campaign().sentSoFar(); }
    const QStringList& selectedStages() const { return m_controller->selectedStages(); }
    std::optional<data::AudienceCount> lastCount() const { return m_controller->count(); }
    QString errorText() const { return m_controller->error().value_or(QString()); }
    QString resumeNotice() const { return m_resumeNotice; }

    // Sends the next batch (the main button).
    void send();

private:
    void build();
    QWidget* buildForm();
    void rebuildStageChips();
    void fillBranches();
    void fillSenders();
    void fillTemplates();

    bool whatsappOn() const;
    void applyResume();
    // Puts the controller's choice back into the fields and boxes.
    void showChoice();
    void onListsLoaded();

    void changeAudience(const std::function<void()>& apply);
    void settleAudience();
    QCoro::Task<void> askNewCampaign();
    void onDaysChanged();
    void openPreview();
    // The variable fields' texts, trimmed, in the order {{1}}, {{2}}…
    QStringList variableValues() const;
    void onFinished(const state::CampaignSending::Issue& issue, bool email);
    QWidget* feedbackWindow();
    void closeScreen();
    void updateView();

    Deps m_deps;
    std::function<QCoro::Task<void>(QWidget* from, AudienceFilters filters)> m_openPreview;
    state::CampaignComposer* m_controller = nullptr;
    QString m_resumeNotice;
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
