#pragma once

// "File d'envoi": the cloud's queue of the daily extract, the next send
// marked, and a tap on any other send to restart the queue there.

#include "hr/data/rh_repository.h"
#include "hr/models/file_envoi.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace zerya::ui {

class FileEnvoiSheet : public QWidget {
    Q_OBJECT
public:
    explicit FileEnvoiSheet(data::RhRepository repo, QWidget* parent = nullptr);
    ~FileEnvoiSheet() override;

    // Opens the sheet over the context's window; ends once it is closed.
    static QCoro::Task<void> show(QWidget* context, data::RhRepository repo);

    // "<n> envois[ · <t> tour(s) complet(s)]. Touchez un envoi pour qu'il reparte le prochain."
    static QString ligneFile(const models::FileDEnvoi& file);

    bool chargement() const { return m_chargement; }
    bool occupe() const { return m_occupe; }
    const std::optional<models::FileDEnvoi>& file() const { return m_file; }

    // Loads the queue; on opening and after a move.
    QCoro::Task<void> charger();
    // Asks, then makes this send the next one.
    QCoro::Task<void> reprendre(models::EnvoiManuel envoi);

private:
    void montrer();
    void setOccupe(bool occupe);

    data::RhRepository m_repo;
    std::optional<models::FileDEnvoi> m_file;
    bool m_chargement = true;
    std::optional<QString> m_echec;
    bool m_occupe = false;

    QVBoxLayout* m_corps = nullptr;
};

} // namespace zerya::ui
