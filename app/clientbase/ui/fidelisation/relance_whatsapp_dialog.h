#pragma once

// The WhatsApp relaunch: an approved template, its body as edited, the
// "Se réabonner" button and, for a category, whether to remember the choice.

#include "clientbase/models/suivi_abonnement.h"
#include "clientbase/ui/fidelisation/relance_dialog_base.h"
#include "common/models/whatsapp_template.h"

#include <QList>

#include <optional>

class QCheckBox;
class QPlainTextEdit;

namespace zerya::ui {

class DropDown;
class ToggleSwitch;

class RelanceWhatsappDialog : public RelanceDialogBase {
    Q_OBJECT
public:
    // `approuves` is not empty; `memo`: the category's remembered choice.
    RelanceWhatsappDialog(QPointer<QWidget> context, data::FidelisationRepository repository, RelanceOptions options,
                          QList<models::WhatsAppTemplate> approuves, std::optional<models::RelancePrefs> memo,
                          QWidget* parent = nullptr);

    static QString titre(const RelanceOptions& options);

    int modeleChoisi() const { return m_choisi; }
    QString corps() const;
    bool avecBouton() const;
    bool memoriser() const;
    void choisirModele(int index);

protected:
    data::DemandeEnvoi demande() const override;
    int compte(const data::EnvoiFidelisation& reply) const override { return reply.recipients; }
    QString ligneProgression() const override;
    std::pair<QString, bool> fin(const data::EnvoiFidelisation& last, int total) const override;
    bool peutEnvoyer() const override { return m_choisi >= 0; }

private:
    QList<models::WhatsAppTemplate> m_approuves;
    int m_choisi = -1;
    DropDown* m_modele = nullptr;
    QPlainTextEdit* m_corps = nullptr;
    ToggleSwitch* m_bouton = nullptr;
    QCheckBox* m_memoriser = nullptr;
};

} // namespace zerya::ui
