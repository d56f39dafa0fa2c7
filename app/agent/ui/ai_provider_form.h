#pragma once

// The three sheets around the AI providers screen: the catalogue picker,
// the guide to obtain a preset's key, and the declaration form.

#include "agent/data/ai_provider_repository.h"
#include "agent/models/ai_provider.h"
#include "agent/models/ai_provider_presets.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class DropDown;
class ProgressRing;

// The preset picked (null when the sheet closed without one); presets whose
// identifier is among `declared` read "déjà déclaré".
QCoro::Task<const models::AiProviderPreset*> choisirPresetIa(QWidget* from, QSet<QString> declared);

// The guide of a preset. With `puisFormulaire`, true only when closed by
// "J'ai ma clé, continuer".
QCoro::Task<bool> montrerGuideIa(QWidget* from, const models::AiProviderPreset& preset, bool puisFormulaire);

// The declaration form; true when a save went through.
QCoro::Task<bool> ouvrirFormulaireIa(QWidget* from, data::AiProviderRepository repository,
                                     const models::AiProviderPreset* preset,
                                     std::optional<models::AiProvider> existant);

// The form's content. The key goes once with the save and the field is
// emptied as it is sent: it is kept nowhere on this computer.
class AiProviderForm : public QWidget {
    Q_OBJECT
public:
    AiProviderForm(data::AiProviderRepository repository, const models::AiProviderPreset* preset,
                   std::optional<models::AiProvider> existant, QWidget* parent = nullptr);

    // The models text's lines, trimmed, blank ones dropped, in order.
    QStringList listeModeles() const;
    QString family() const { return m_family; }
    QString usage() const { return m_usage; }
    QString model() const { return m_model; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }

    QCoro::Task<void> enregistrer();

signals:
    // With true after a save, false when cancelled.
    void finished(bool saved);

private:
    void setUsage(const QString& usage);
    void fillFamilies();
    void refresh();

    data::AiProviderRepository m_repository;
    std::optional<models::AiProvider> m_existant;
    QString m_presetId;
    QString m_family;
    QString m_usage;
    QString m_model;
    bool m_saving = false;
    QString m_error;
    bool m_filling = false;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_baseUrl = nullptr;
    QLineEdit* m_key = nullptr;
    QPlainTextEdit* m_models = nullptr;
    DropDown* m_usageChoice = nullptr;
    DropDown* m_familyChoice = nullptr;
    DropDown* m_modelChoice = nullptr;
    QLabel* m_familyHelp = nullptr;
    QLabel* m_videoWarning = nullptr;
    QLabel* m_baseUrlHelp = nullptr;
    QLabel* m_noModel = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    ProgressRing* m_ring = nullptr;
};

} // namespace zerya::ui
