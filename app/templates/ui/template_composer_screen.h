#pragma once

// The full page in which a template is written, edited or copied, then
// submitted to Meta's review. The form is on the left (or under the
// "Création" tab on a narrow window), the live preview on the right (or
// under "Aperçu"); the rules panel follows every keystroke.

#include "common/models/whatsapp_template.h"
#include "session/app_context.h"
#include "templates/data/modele_partage_repository.h"
#include "templates/data/template_repository.h"
#include "templates/models/template_components.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QVBoxLayout;

namespace zerya::state {
class TenantController;
}

namespace zerya::ui {

class ProgressRing;
class TemplatePreview;
class ZeryaAppBar;

class TemplateComposerScreen : public QWidget {
    Q_OBJECT
public:
    // A media sample as picked: its content and file name.
    struct Echantillon {
        QByteArray bytes;
        QString name;
    };

    struct Deps {
        std::optional<models::WhatsAppTemplate> existing; // set: edit mode
        std::optional<models::WhatsAppTemplate> copie;
        QString tenantId; // the signed-in user's workspace; empty without
        bool superAdmin = false;
        std::optional<data::TemplateRepository> repository; // none: the process's functions
        std::optional<data::ModelePartageRepository> library; // none: the process's cloud
        // None: the system's file dialog.
        std::function<QCoro::Task<std::optional<Echantillon>>(QWidget* parent, models::TypeEnTete kind)> pickSample;
        // None: the project's object storage.
        std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName, QString contentType, QString tenantId)>
            uploadSample;
        state::TenantController* tenant = nullptr;
        bool showBack = true;
        std::function<void()> onBack;
    };

    explicit TemplateComposerScreen(Deps deps, QWidget* parent = nullptr);

    // With `existing` the page edits it; with only `copie` it starts a new
    // template filled from it. True when a template was submitted; none when
    // the page was left without.
    static QCoro::Task<std::optional<bool>> open(QWidget* from, state::AppContext context,
                                                 std::optional<models::WhatsAppTemplate> existing = std::nullopt,
                                                 std::optional<models::WhatsAppTemplate> copie = std::nullopt);

    bool isEdit() const { return m_deps.existing.has_value(); }
    const models::FormulaireModele& form() const { return m_form; }
    // The rules check of the form as it stands.
    QList<models::ProblemeModele> problemes() const;
    QCoro::Task<void> submit();
    QCoro::Task<void> pickSample();

signals:
    // A template was created or edited; the page closes next.
    void submitted();
    // Each time a submission ends, whatever its outcome (tests wait on it).
    void settled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // template_composer_screen.cpp: the frame, the preview, the submission.
    void buildFrame();
    void updateLayout();
    void refresh();
    void refreshBar();
    QCoro::Task<void> loadShortcut();
    QCoro::Task<QString> uploadSample();
    void leave(bool submittedTemplate);

    // template_composer_blocks.cpp: the form.
    QWidget* buildForm();
    QWidget* buildCategorySelector();
    QWidget* buildSharingBlock();
    QWidget* buildStandardBlock();
    QWidget* buildAuthBlock();
    QWidget* buildButtonRow(int index);
    void rebuildButtonRows();
    void refreshForm();
    void refreshRulesPanel(const QList<models::ProblemeModele>& problems);

    Deps m_deps;
    data::TemplateRepository m_repository;
    models::FormulaireModele m_form;
    std::optional<Echantillon> m_sample;
    QString m_sampleMime;
    bool m_categoryCorrection = true;
    bool m_busy = false;
    bool m_share = false;
    QString m_shareFamily = QStringLiteral("autre");

    ZeryaAppBar* m_bar = nullptr;
    QPushButton* m_submit = nullptr;
    ProgressRing* m_spinner = nullptr;
    QTabBar* m_tabs = nullptr;
    QScrollArea* m_formScroll = nullptr;
    QFrame* m_divider = nullptr;
    QWidget* m_previewPane = nullptr;
    TemplatePreview* m_preview = nullptr;

    QList<QPushButton*> m_categories;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_language = nullptr;
    QLineEdit* m_shortcut = nullptr;
    QWidget* m_sharingBlock = nullptr;
    QCheckBox* m_shareSwitch = nullptr;
    QWidget* m_shareFields = nullptr;
    QLineEdit* m_shareTitle = nullptr;
    QPlainTextEdit* m_shareUsage = nullptr;
    QComboBox* m_shareFamilyBox = nullptr;

    QWidget* m_standardBlock = nullptr;
    QComboBox* m_headerType = nullptr;
    QWidget* m_headerTextBlock = nullptr;
    QLineEdit* m_headerText = nullptr;
    QWidget* m_headerExampleBlock = nullptr;
    QLineEdit* m_headerExample = nullptr;
    QLabel* m_locationNote = nullptr;
    QWidget* m_sampleBlock = nullptr;
    QPushButton* m_sampleButton = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QWidget* m_bodyExamplesBlock = nullptr;
    QLabel* m_bodyExamplesLabel = nullptr;
    QLineEdit* m_bodyExamples = nullptr;
    QLineEdit* m_footer = nullptr;
    QVBoxLayout* m_buttonRows = nullptr;
    QPushButton* m_addButton = nullptr;

    QWidget* m_authBlock = nullptr;
    QComboBox* m_otpType = nullptr;
    QWidget* m_packageBlock = nullptr;
    QLineEdit* m_package = nullptr;
    QLineEdit* m_signature = nullptr;
    QCheckBox* m_zeroTapTerms = nullptr;
    QCheckBox* m_security = nullptr;
    QLineEdit* m_expiry = nullptr;

    QFrame* m_rulesPanel = nullptr;
    QWidget* m_correctionRow = nullptr;
};

} // namespace zerya::ui
