#pragma once

// The two account forms of the users screen, each in its own sheet: a new
// account, and the changes of an existing one. They send through
// AdminRepository and close; the list shows the result once the server has
// written it.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/city.h"
#include "users/models/droits_compte.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ProgressRing;
class ToggleSwitch;

struct UserFormDeps {
    std::optional<models::AppUser> user;             // the signed-in administrator
    std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
    std::function<data::CallableClient()> client;    // none: a client of the process
    QString operatorTenantId;                        // the operator's own workspace (empty: none)

    bool espaceOperateur() const
    {
        return user && !operatorTenantId.isEmpty() && user->tenantId == operatorTenantId;
    }
};

class UserAccountForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kExplicationOnglets = QStringLiteral(
        "Ce que CE compte verra en bas de son écran — sa barre à lui, quelle que soit celle de l'entreprise. Le "
        "changement arrive sur son appareil en quelques secondes, sans qu'il redémarre, et y reste jusqu'à ce que "
        "vous en changiez. Le PREMIER écran est celui qui s'ouvre au lancement ; quatre au maximum, « Réglages » "
        "occupant la cinquième place à droite.");

    // The create form without a row, the edit form with one. `messenger`
    // shows the snack bars once the sheet has closed.
    UserAccountForm(UserFormDeps deps, std::optional<models::UserRow> row, QWidget* messenger,
                    QWidget* parent = nullptr);

    bool edition() const { return m_row.has_value(); }
    const models::EtatCompte& etat() const { return m_etat; }
    bool saving() const { return m_saving; }

    void choisirRole(const QString& role);
    void poserDroit(const QString& key, bool on);
    void setCities(QList<models::City> cities);

    QCoro::Task<void> loadCities();
    QCoro::Task<void> submit();
    QCoro::Task<void> choisirOnglets();

signals:
    // The form is done: its sheet closes.
    void finished();
    // After every refresh of the switches.
    void changed();

private:
    bool validate();
    void setSaving(bool saving);
    void refresh();
    void buildRoleList(QVBoxLayout* column);
    QWidget* buildTerrain();
    QWidget* buildAutorisations();
    QWidget* switchTile(const QString& key, const QString& title, const QString& description, QWidget* parent);

    UserFormDeps m_deps;
    std::optional<models::UserRow> m_row;
    QPointer<QWidget> m_messenger;
    models::EtatCompte m_etat;
    QList<models::City> m_cities;
    bool m_saving = false;

    QComboBox* m_civility = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_nameError = nullptr;
    QLabel* m_preview = nullptr;
    QLineEdit* m_email = nullptr;
    QLabel* m_emailError = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_passwordError = nullptr;
    QComboBox* m_role = nullptr;
    QLabel* m_roleHint = nullptr;
    QLineEdit* m_idSuc = nullptr;
    QWidget* m_cityBox = nullptr;
    QComboBox* m_city = nullptr;
    QLabel* m_tabsLine = nullptr;
    QMap<QString, ToggleSwitch*> m_switches;
    QMap<QString, QWidget*> m_tiles;
    ToggleSwitch* m_mineFirst = nullptr;
    QPushButton* m_submit = nullptr;
    ProgressRing* m_ring = nullptr;
};

// Opens the form in a sheet over `context`; completes when it closes.
QCoro::Task<void> ouvrirFormulaireCompte(QWidget* context, UserFormDeps deps, std::optional<models::UserRow> row);

} // namespace zerya::ui
