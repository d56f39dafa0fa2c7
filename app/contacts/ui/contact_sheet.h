#pragma once

// The record of one conversation's contact, as a sheet: who the contact is,
// the company behind it, its sector, branch and stage, its numbers and legal
// identifiers. Editable with the right to edit contacts; every change goes
// through the inbox controller.

#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "session/app_context.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QUrl;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {
class ContactSheetController;
}

namespace zerya::ui {

class ContactSheet : public QWidget {
    Q_OBJECT
public:
    // What the sheet talks to; the defaults are the process's.
    struct Services {
        // The signed-in user, read at each redraw; none: nobody.
        std::function<std::optional<models::AppUser>()> user;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        // The platform operator's own workspace (empty: none).
        QString operatorTenantId;
        std::function<std::optional<QDate>(QWidget* parent, QString title, QDate initial, QDate first, QDate last)>
            pickDate;
        std::function<bool(const QUrl&)> openUrl;
    };

    // The updated conversation when saved; nothing when closed without
    // saving, or at once when nobody is signed in.
    static QCoro::Task<std::optional<models::Conversation>> show(QWidget* context, state::AppContext app,
                                                                 models::Conversation conversation);
    // The same over explicit services, for the workspace `tenantId`.
    static QCoro::Task<std::optional<models::Conversation>> open(QWidget* context, state::AppContext app,
                                                                 models::Conversation conversation, QString tenantId,
                                                                 Services services);
    static Services defaultServices(state::AppContext app);

    // `messenger`: where the outcome of a save shows once the sheet is closed.
    ContactSheet(state::AppContext app, models::Conversation conversation, QString tenantId, Services services,
                 QWidget* messenger, QWidget* parent = nullptr);
    ~ContactSheet() override;

    // Called with the updated conversation when a save closes the sheet.
    std::function<void(const models::Conversation&)> onSaved;

    bool isEditable() const { return m_editable; }
    QStringList sectorChoices() const;
    QStringList cityChoices() const; // "— Aucune —" first
    // Submit ("Enregistrer").
    void submit();
    // Redraws with the rights of the user signed in now.
    void refresh();

    // The end-of-subscription picker's range and initial date for a field's
    // text, on the given day.
    struct DateRange {
        QDate first;
        QDate last;
        QDate initial;
    };
    static DateRange endDateRange(const QString& fieldText, const QDate& today);
    // The amount field's text for a stored amount: "", "12" or "12,50".
    static QString amountText(const std::optional<double>& amount);
    // The amount stored for the field's text: "12,5" gives 12.5; none for
    // an empty text or not a number.
    static std::optional<double> amountOf(const QString& text);
    // The mail program's link to an address, with no header taken from it.
    static QUrl mailtoUrl(const QString& address);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QWidget* parent);
    QWidget* buildReadOnly();
    QWidget* buildForm();
    QWidget* stageField(bool immediate, QWidget* parent);
    void refreshStageFields();
    void refreshChoices();
    void refreshDateButton();
    void refreshDigestLine();
    QCoro::Task<void> pickStage(bool immediate);
    void pickEndDate();
    void openLink(const QUrl& url);
    void openDigestNumbers();
    void writeEmail(const QString& address);
    models::ClientDetails newDetails() const;

    state::AppContext m_app;
    models::Conversation m_conversation;
    QString m_tenantId;
    Services m_services;
    QPointer<QWidget> m_messenger;
    bool m_homeTenant = false;
    bool m_editable = false;
    bool m_built = false;

    // Form state.
    QString m_secteur;
    QString m_city;
    QString m_stage;
    std::optional<QString> m_stageNote;
    std::optional<QString> m_lostReason;
    bool m_won = false;
    bool m_stageChanged = false;

    QWidget* m_readOnly = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_formSeparator = nullptr;
    QWidget* m_stageSetter = nullptr; // the read-only sheet's stage field
    struct StageFieldParts {
        QLabel* icon;
        QLabel* text;
    };
    QList<StageFieldParts> m_stageFields;
    QLabel* m_noteBox = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_nameError = nullptr;
    QLineEdit* m_entreprise = nullptr;
    QComboBox* m_secteurBox = nullptr;
    QComboBox* m_cityBox = nullptr;
    QLineEdit* m_telAppel = nullptr;
    QLineEdit* m_telWhatsapp = nullptr;
    QLineEdit* m_email = nullptr;
    QPlainTextEdit* m_adresse = nullptr;
    QLineEdit* m_rccm = nullptr;
    QLineEdit* m_idNat = nullptr;
    QLineEdit* m_numImpot = nullptr;
    QLineEdit* m_idmClient = nullptr;
    QLineEdit* m_finAbonnement = nullptr;
    QToolButton* m_dateButton = nullptr;
    QLineEdit* m_montantAbo = nullptr;
    QCheckBox* m_workerSwitch = nullptr;
    QCheckBox* m_brevloSwitch = nullptr;
    QCheckBox* m_digestSwitch = nullptr;
    QLabel* m_digestLine = nullptr;
    QWidget* m_digestNumbers = nullptr;
    bool m_hasBrevlo = false;
    bool m_digest = true;
    bool m_isWorker = false;
    state::ContactSheetController* m_controleur = nullptr;
};

} // namespace zerya::ui
