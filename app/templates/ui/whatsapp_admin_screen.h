#pragma once

// "Mon WhatsApp": the workspace's WhatsApp Business number for its
// administrator. Without a number it explains the connection and opens the
// maker's guide; with one it edits the business profile and its logo, the
// read receipts setting, shows what Meta still expects, and unlinks.

#include "templates/data/whatsapp_admin_repository.h"
#include "templates/data/whatsapp_receipts_repository.h"
#include "templates/models/whatsapp_state.h"
#include "templates/state/whatsapp_admin.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QUrl;
class QVBoxLayout;

namespace zerya::ui {

class ToggleSwitch;

class WhatsappAdminScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kLogoMaxBytes = state::WhatsappAdmin::kLogoMaxBytes;

    struct FichierChoisi {
        QString name;
        QByteArray bytes;
        // When set, the file on disk: measured first, read off the UI thread
        // once its size passes; bytes are then unused.
        QString path;
    };

    struct Services {
        // One jpg, jpeg or png file from the open dialog (its bytes or its
        // path); none when cancelled.
        std::function<std::optional<FichierChoisi>(QWidget* parent)> choisirFichier;
        // False when no browser can open the page.
        std::function<bool(const QUrl&)> ouvrirUrl;
    };

    struct Deps {
        std::optional<QString> tenantId; // none: nobody is signed in
        std::optional<data::WhatsappAdminRepository> repository; // none: the process's functions
        std::optional<data::AccusesLectureRepository> accuses;   // none: the process's documents
        QString metaBusinessSite; // Meta's business pages, no trailing '/'
        QString guideUrl;         // the maker's connection guide page
        bool showBack = true;
        std::function<void()> onBack; // also what a successful unlink does
        Services services;            // empty members: the system's
    };

    explicit WhatsappAdminScreen(Deps deps, QWidget* parent = nullptr);
    ~WhatsappAdminScreen() override;

    // Each starts its call; settled() tells when a call to the cloud ends.
    void charger();
    void enregistrer();
    void choisirLogo();
    void changerLesAccuses(bool actifs);
    void delier();

    bool busy() const { return m_flows->busy(); }
    bool loading() const { return m_flows->loading(); }
    const std::optional<QByteArray>& logo() const { return m_logo; }
    QString logoType() const { return m_logoType; }
    QString categorie() const { return m_categorie; }

signals:
    // Each time a call to the cloud ends (tests wait on it).
    void settled();

private:
    void demarrer();
    void lireLesAccuses();
    void ouvrir(const QString& url);
    void delie(const state::Deliaison& result);

    QWidget* buildError();
    QWidget* buildEdition();
    QWidget* buildApercu();
    QWidget* buildUnlinkZone(QWidget* parent);
    QLineEdit* champ(QVBoxLayout* into, QWidget* parent, const QString& name, const QString& label,
                     const QString& hint, int maxLength);

    void remplirFormulaire(const models::ProfilWhatsApp& profil);
    void refresh();
    void refreshState();
    void refreshBusy();
    void refreshLogo();
    void refreshAccuses();
    void refreshCategories();
    void refreshPreview();
    QWidget* avatar(int diameter, QWidget* parent) const;
    models::EtatWhatsApp etatAffiche() const;
    QString description() const;

    Deps m_deps;
    state::WhatsappAdmin* m_flows = nullptr;
    QString m_categorie;
    std::optional<QByteArray> m_logo;
    // The picked logo decoded once, off the UI thread; every avatar draws it.
    QImage m_logoImage;
    QString m_logoType;
    bool m_filling = false;

    QToolButton* m_refresh = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_body = nullptr;
    QStackedWidget* m_tabs = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_banner = nullptr;
    QVBoxLayout* m_bannerLayout = nullptr;
    QWidget* m_logoAvatarHost = nullptr;
    QPushButton* m_logoButton = nullptr;
    QLabel* m_logoNote = nullptr;
    QLineEdit* m_slogan = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_adresse = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_site = nullptr;
    QComboBox* m_categories = nullptr;
    QPushButton* m_save = nullptr;
    ToggleSwitch* m_accusesSwitch = nullptr;
    QLabel* m_accusesSubtitle = nullptr;
    QLabel* m_accusesNote = nullptr;
    QWidget* m_exigences = nullptr;
    QVBoxLayout* m_exigencesLayout = nullptr;
    QWidget* m_refus = nullptr;
    QVBoxLayout* m_refusLayout = nullptr;
    QPushButton* m_unlink = nullptr;
    QWidget* m_preview = nullptr;
    QVBoxLayout* m_previewLayout = nullptr;
};

} // namespace zerya::ui
