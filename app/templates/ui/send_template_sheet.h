#pragma once

// Sends one approved template to many clients at once, or schedules it.
// The audience is the workspace's conversations (narrowed by stage, branch
// and age) or the numbers of a CSV / XLSX file. Sends go out in batches of
// one cloud call each; the campaign id of a running send is kept while the
// audience stays the same, so a recount never restarts the campaign and
// resends to the batches already served.

#include "base/subscription.h"
#include "common/models/app_user.h"
#include "session/app_context.h"
#include "templates/data/local_audience.h"
#include "templates/data/scheduled_message_repository.h"
#include "templates/data/template_repository.h"
#include "templates/state/template_broadcast.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class ToggleSwitch;

struct SendTemplateArgs {
    QString body;
    QStringList buttons;
    std::optional<QString> footer;
    std::optional<QString> header;
    QString language;
    QString name;
    QString tenantId;
    int variableCount = 0;
    std::optional<QString> initialStage;

    // From the parameters of the sheet opened by name (same keys as the
    // fields; "initialStage" empty or missing: none).
    static SendTemplateArgs fromParams(const QVariantMap& params);
};

class SendTemplateSheet : public QWidget {
    Q_OBJECT
public:
    // A chosen file: its content, or where to read it (off the UI thread).
    struct PickedFile {
        QString name;
        QByteArray bytes;
        QString path;
    };

    // What the audience preview dialog is asked for.
    struct AudienceQuery {
        bool all = false;
        QString city;
        std::optional<int> maxDaysOld;
        std::optional<int> minDaysOld;
        QStringList stages;
    };

    // Everything the sheet reaches outside itself, replaceable in tests.
    struct Services {
        std::function<data::TemplateRepository()> repository;
        std::function<QCoro::Task<QStringList>()> loadStages;
        std::function<QCoro::Task<QStringList>()> loadCities;
        std::function<QCoro::Task<QList<data::LocalRecipient>>(std::optional<QString> stage,
                                                                std::optional<QString> city)>
            recentRecipients;
        // None when cancelled.
        std::function<std::optional<PickedFile>(QWidget* parent)> pickFile;
        // A local date and time, opened on `initial`; none when cancelled.
        std::function<std::optional<QDateTime>(QWidget* parent, QDateTime initial)> pickDateTime;
        std::function<QCoro::Task<void>(data::ScheduledTemplate)> schedule;
        std::function<QCoro::Task<void>(QWidget* parent, AudienceQuery query)> previewAudience;
    };

    static constexpr int kDefaultBatch = 300;
    static constexpr int kMaxBatch = 500;
    static constexpr int kPreviewPageSize = 10;
    static constexpr int kAgeDebounceMs = 450;

    SendTemplateSheet(SendTemplateArgs args, std::optional<models::AppUser> user, Services services,
                      std::function<void()> close, QWidget* parent = nullptr);
    ~SendTemplateSheet() override;

    // Completes when the sheet closes. (Hides QWidget::show: call
    // QWidget::show() on an instance.)
    static QCoro::Task<void> show(QWidget* from, state::AppContext context, SendTemplateArgs args);
    static QCoro::Task<void> open(QWidget* from, SendTemplateArgs args, std::optional<models::AppUser> user,
                                  Services services);
    // A sales agent's previews list his own clients only.
    static Services defaultServices(const QString& tenantId, const std::optional<models::AppUser>& user = std::nullopt);

    // An age bound: the trimmed text as a whole number; none when it is not
    // one or is negative.
    static std::optional<int> ageBound(const QString& text);
    // The trimmed text as a number (300 when it is none), within 1..500.
    static int batchSize(const QString& text);
    // The first cell of 8 digits or more of each line, each number once.
    static QStringList numbersFromCsv(const QByteArray& bytes);
    // The same over every sheet of a workbook; throws when it is unreadable.
    static QStringList numbersFromXlsx(const QByteArray& bytes);

    // Where the closing snack bar shows (the sheet itself when unset).
    void setFeedbackContext(QWidget* context) { m_feedback = context; }

    QCoro::Task<void> refreshTargets();
    // Reads a picked file's numbers (off the UI thread) and counts them.
    QCoro::Task<void> readNumberFile(PickedFile file);
    QCoro::Task<void> send();

    bool counting() const { return m_flows->counting(); }
    bool sending() const { return m_flows->sending(); }
    int recipients() const { return m_flows->recipients(); }
    int net() const { return m_flows->net(); }
    bool fromFile() const { return m_flows->fromFile(); }
    const QStringList& importedNumbers() const { return m_flows->numbers(); }
    std::optional<QString> campaignId() const { return m_flows->campaignId(); }
    int remaining() const { return m_flows->remaining(); }
    int sentSoFar() const { return m_flows->sentSoFar(); }
    const QList<data::LocalRecipient>& previewRows() const { return m_flows->previewRows(); }

    // "Total : … → envoi à …", the counts' detail under the summary.
    QString breakdownLine() const { return m_flows->breakdownLine(); }
    QString mainButtonText() const;

private:
    void build();
    QComboBox* stageDropdown(const QString& noChoice, const QString& label, QVBoxLayout* into,
                             std::function<void(std::optional<QString>)> onChange);
    void fillDropdown(QComboBox* box, const QStringList& names, const std::optional<QString>& current);
    void startCount();
    void setSource(bool fromFile);
    void onDaysChanged();
    void pickFile();
    void pickSendTime();
    void openAudiencePreview();
    QStringList parameters() const;
    QWidget* feedbackContext();
    void updateView();
    void updatePreview();

    SendTemplateArgs m_args;
    std::optional<models::AppUser> m_user;
    Services m_services;
    std::function<void()> m_close;
    QPointer<QWidget> m_feedback;

    state::TemplateBroadcast* m_flows = nullptr;
    Subscription m_debounce;
    int m_page = 0;

    QPushButton* m_contactsSegment = nullptr;
    QPushButton* m_fileSegment = nullptr;
    QPushButton* m_fileButton = nullptr;
    QWidget* m_contactsPart = nullptr;
    QComboBox* m_stageBox = nullptr;
    QComboBox* m_cityBox = nullptr;
    QWidget* m_cityPart = nullptr;
    QLabel* m_noCityHint = nullptr;
    QLineEdit* m_minDays = nullptr;
    QLineEdit* m_maxDays = nullptr;
    QComboBox* m_tagBox = nullptr;
    QList<QLineEdit*> m_vars;
    QWidget* m_spinner = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_breakdown = nullptr;
    QWidget* m_previewPart = nullptr;
    QVBoxLayout* m_previewRows = nullptr;
    QPushButton* m_prev = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_next = nullptr;
    ToggleSwitch* m_scheduleSwitch = nullptr;
    QWidget* m_schedulePart = nullptr;
    QPushButton* m_timeButton = nullptr;
    QComboBox* m_repeatBox = nullptr;
    QLabel* m_scheduleWarning = nullptr;
    QWidget* m_batchPart = nullptr;
    QLineEdit* m_batchField = nullptr;
    QLabel* m_batchProgress = nullptr;
    QPushButton* m_sendButton = nullptr;
};

} // namespace zerya::ui
