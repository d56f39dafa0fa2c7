#pragma once

// The e-mail relaunch: the subject and message the server fills for each
// client, and the sender when the workspace has several addresses.

#include "clientbase/ui/fidelisation/relance_dialog_base.h"

#include <QStringList>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace zerya::ui {

class DropDown;

class RelanceEmailDialog : public RelanceDialogBase {
    Q_OBJECT
public:
    // `expediteurs`: the sender list, offered only with two addresses or more.
    RelanceEmailDialog(QPointer<QWidget> context, data::FidelisationRepository repository, RelanceOptions options,
                       QString prefsCategory, QStringList expediteurs, QWidget* parent = nullptr);

    static QString titre(const RelanceOptions& options);

    QString objet() const;
    QString message() const;
    const std::optional<QString>& expediteur() const { return m_expediteur; }

protected:
    data::DemandeEnvoi demande() const override;
    int compte(const data::EnvoiFidelisation& reply) const override { return reply.sent; }
    QString ligneProgression() const override;
    std::pair<QString, bool> fin(const data::EnvoiFidelisation& last, int total) const override;

private:
    QStringList m_expediteurs;
    std::optional<QString> m_expediteur;
    DropDown* m_depuis = nullptr;
    QLineEdit* m_objet = nullptr;
    QPlainTextEdit* m_message = nullptr;
};

} // namespace zerya::ui
