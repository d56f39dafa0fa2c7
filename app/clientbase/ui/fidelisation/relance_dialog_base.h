#pragma once

// What the two relaunch dialogs share: the title, the audience note of a
// category, the batch field and its progress line, the error line, the two
// actions, and the loop that sends one batch per press while recipients
// remain.

#include "clientbase/data/fidelisation_repository.h"
#include "clientbase/ui/fidelisation/relance_dialogs.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class RelanceDialogBase : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLargeurMax = 560;

    // Sends the next batch, or again the one that failed; nothing while a
    // batch is in flight or when sending is not possible.
    QCoro::Task<void> envoyer();

    bool categorie() const { return m_options.category.has_value(); }
    bool enCours() const { return m_sending; }
    int total() const { return m_total; }
    int restants() const { return m_remaining; }
    const std::optional<QString>& campaignId() const { return m_campaignId; }
    const QString& erreur() const { return m_error; }
    QString texteBouton() const;

    void done(int result) override;

protected:
    RelanceDialogBase(QPointer<QWidget> context, data::FidelisationRepository repository, RelanceOptions options,
                      const QString& title, QWidget* parent);

    // Where a dialog adds its own fields, under the audience note.
    QVBoxLayout* champs() const { return m_champs; }
    // Once the dialog's own fields are in: the first view.
    void pret();
    void updateView();

    // The channel's part of the request.
    virtual data::DemandeEnvoi demande() const = 0;
    // What one reply adds to the running total.
    virtual int compte(const data::EnvoiFidelisation& reply) const = 0;
    // "✅ … — {remaining} restant(s)."
    virtual QString ligneProgression() const = 0;
    // The closing message after the last reply, and whether it is green.
    virtual std::pair<QString, bool> fin(const data::EnvoiFidelisation& last, int total) const = 0;
    virtual bool peutEnvoyer() const { return true; }

private:
    QPointer<QWidget> m_context;
    data::FidelisationRepository m_repository;
    RelanceOptions m_options;

    std::optional<QString> m_campaignId;
    int m_total = 0;
    int m_remaining = 0;
    bool m_sending = false;
    bool m_closed = false;
    QString m_error;

    QVBoxLayout* m_champs = nullptr;
    QLineEdit* m_lot = nullptr;
    QLabel* m_progression = nullptr;
    QLabel* m_erreur = nullptr;
    QPushButton* m_annuler = nullptr;
    QPushButton* m_envoyer = nullptr;
};

} // namespace zerya::ui
