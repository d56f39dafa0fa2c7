#pragma once

// Bringing one branch's Dosra sales for one period into the workspace, and
// re-deriving the categories of the recorded sales. Drives the two paged
// cloud loops, shows their progress and a summary, and remembers each
// branch's Dosra point of sale. Open to the operator's own administrators.

#include "settings/data/dosra_import_repository.h"

#include <QDate>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui::settings {

class NoticeBox;

class DosraImportScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        QString tenantId;
        bool allowed = false; // an administrator of the operator's workspace
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's
        data::CallableClient client;
        std::function<void()> onBack;
    };

    explicit DosraImportScreen(Deps deps, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    void chooseBranch(const QString& name);
    void setDu(const QDate& day);
    void setAu(const QDate& day);
    QCoro::Task<void> lancer();
    QCoro::Task<void> lancerCategories();

    QStringList branches() const { return m_branches; }
    QString chosenBranch() const { return m_branch; }
    QString pointDeVente() const;
    void setPointDeVente(const QString& text);
    QDate du() const { return m_du; }
    QDate au() const { return m_au; }
    bool running() const { return m_running; }
    QString progressText() const { return m_progressText; }
    std::optional<double> fraction() const { return m_fraction; }
    QString error() const { return m_error; }
    QString success() const { return m_success; }

signals:
    // After each change of the state shown.
    void changed();

private:
    // Returns false when the screen went away during the loop.
    QCoro::Task<void> boucleCategories();
    void pickDate(bool du);
    void refresh();
    void rebuildChips();

    Deps m_deps;
    std::optional<data::DosraImportRepository> m_repository;
    QStringList m_branches;
    QString m_branch;
    QMap<QString, QString> m_points;
    QDate m_du{2020, 1, 1};
    QDate m_au;
    bool m_running = false;
    QString m_progressText;
    std::optional<double> m_fraction;
    int m_importees = 0;
    int m_deja = 0;
    int m_natives = 0;
    int m_recategorisees = 0;
    QString m_error;
    QString m_success;

    QWidget* m_chips = nullptr;
    QHBoxLayout* m_chipsLayout = nullptr;
    QLabel* m_noBranch = nullptr;
    QLineEdit* m_point = nullptr;
    QPushButton* m_duTile = nullptr;
    QPushButton* m_auTile = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_progress = nullptr;
    NoticeBox* m_errorBox = nullptr;
    NoticeBox* m_successBox = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_categories = nullptr;
};

} // namespace zerya::ui::settings
