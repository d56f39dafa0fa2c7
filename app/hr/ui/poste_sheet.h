#pragma once

// The post sheet: a job post's title, description and job description, the
// AI drafting of the latter, its PDF, the open switch, saving and deleting.

#include "hr/models/poste.h"
#include "hr/ui/rh_onglet.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace zerya::ui {

class BoutonIA;
class ProgressRing;
class ToggleSwitch;

class PosteSheet : public QWidget {
    Q_OBJECT
public:
    PosteSheet(RhOnglet onglet, std::optional<models::Poste> poste, QWidget* parent = nullptr);
    ~PosteSheet() override;

    using QWidget::show;
    // Opens the sheet over the context's window for the post, or for a new
    // one; completes when it closes, and once the PDF it built is read.
    static QCoro::Task<void> show(QWidget* context, RhOnglet onglet, std::optional<models::Poste> poste = std::nullopt);

    // The post as the sheet stands: the fields trimmed, the switch.
    models::Poste courant() const;
    // Empty until the post is first saved.
    const QString& identifiant() const { return m_id; }
    bool redaction() const { return m_redaction; }
    bool pdfEnCours() const { return m_pdf; }

private:
    // A PDF built in the sheet, shown from the context once the sheet has
    // closed: a viewer opened from a sheet would stand beneath it.
    struct PdfPret {
        QByteArray octets;
        QString nom;
    };

    // False when the save is refused (no title); the refusal is shown.
    bool enregistrer(bool fermer = true);
    QCoro::Task<void> genererLaFiche();
    QCoro::Task<void> ouvrirLePdf();
    QCoro::Task<void> supprimer();
    void rafraichir();
    void dire(const QString& texte);
    void fermer();
    bool ouverte() const { return !m_fermee; }

    RhOnglet m_onglet;
    models::Poste m_poste; // the given post, or the empty one
    QString m_id;
    bool m_redaction = false;
    bool m_pdf = false;
    bool m_fermee = false;
    std::shared_ptr<std::optional<PdfPret>> m_pdfPret = std::make_shared<std::optional<PdfPret>>();

    QLineEdit* m_titre = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QTextEdit* m_fiche = nullptr;
    BoutonIA* m_rediger = nullptr;
    QToolButton* m_ouvrirPdf = nullptr;
    ProgressRing* m_anneauPdf = nullptr;
    ToggleSwitch* m_actif = nullptr;
    QPushButton* m_enregistrer = nullptr;
};

} // namespace zerya::ui
