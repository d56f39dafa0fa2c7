#pragma once

// "Importer depuis Excel": the template to download, the workbook (or CSV)
// to choose, what the import will write, then the writing in one go.

#include "catalogue/data/catalog_import.h"
#include "catalogue/data/catalog_repository.h"
#include "common/services/file_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class CatalogImportSheet : public QWidget {
    Q_OBJECT
public:
    // A chosen file: its content, or where to read it (off the UI thread).
    struct PickedFile {
        QString name;
        QByteArray bytes;
        QString path;
    };

    // Everything the sheet reaches outside itself, replaceable in tests.
    struct Services {
        // The chosen file with its content; none when cancelled.
        std::function<std::optional<PickedFile>(QWidget* parent)> pickFile;
        // The workspace's whole catalogue, by name, active or not.
        std::function<QCoro::Task<QList<models::CatalogItem>>()> loadCatalog;
        // Every category, withdrawn ones included.
        std::function<QCoro::Task<QList<models::ProductCategory>>()> loadCategories;
        // The save dialog and the write of the template.
        std::function<QCoro::Task<services::RangementFichier>(QByteArray bytes, QString nomPropose)> saveFile;
        std::function<QCoro::Task<data::ImportCounts>(data::PlanImport plan)> apply;
    };

    // Errors listed in the notice; the others are counted.
    static constexpr int kErreursMontrees = 10;

    CatalogImportSheet(Services services, std::function<void(bool written)> close, QWidget* parent = nullptr);

    // Opens the sheet for the repository's workspace; true when an import
    // was written (the sheet closes itself then), false when the user
    // closed it.
    static QCoro::Task<bool> ouvrir(QWidget* context, data::CatalogRepository repository);
    static QCoro::Task<bool> open(QWidget* context, Services services);
    static Services defaultServices(const data::CatalogRepository& repository);

    // "3 ajouté(s), 2 mis à jour, 1 catégorie(s) créée(s)."
    static QString resultText(const data::ImportCounts& counts, int nouvellesCategories);
    // "Importer", or "Importer {n} référence(s)" for a plan that writes.
    static QString importLabel(const std::optional<data::PlanImport>& plan);

    const std::optional<data::PlanImport>& plan() const { return m_plan; }
    const QString& fileName() const { return m_fileName; }
    const QString& errorText() const { return m_error; }
    bool busy() const { return m_busy; }

    QCoro::Task<void> telechargerModele();
    QCoro::Task<void> choisirFichier();
    QCoro::Task<void> importer();

private:
    void setBusy(bool busy);
    void refresh();
    void rebuildPlan();

    Services m_services;
    std::function<void(bool)> m_close;

    std::optional<data::PlanImport> m_plan;
    QString m_fileName;
    bool m_busy = false;
    QString m_error;

    QPushButton* m_templateButton = nullptr;
    QPushButton* m_fileButton = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_planBox = nullptr;
    QVBoxLayout* m_planLayout = nullptr;
    QPushButton* m_importButton = nullptr;
};

} // namespace zerya::ui
