#pragma once

// The cover page sheet: the three models side by side as live previews that
// follow the typing, the title, subtitle and mention, and the button that
// closes it with the choice. And the whole flow of the HR screen's menu
// entry "Page de garde": settings, sheet, PDF, viewer.

#include "common/models/invoice_settings.h"
#include "hr/models/page_garde.h"
#include "hr/services/page_garde_pdf.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVariantAnimation;

namespace zerya::ui::rh {

// One model drawn on a white box 148 wide, in the proportions of an A4 page.
class ApercuPageGarde : public QWidget {
public:
    static constexpr double kLargeur = 148;
    static constexpr double kHauteur = 148 * 297.0 / 210;

    explicit ApercuPageGarde(services::ContenuPageGarde contenu, QWidget* parent = nullptr);
    void setContenu(services::ContenuPageGarde contenu);
    const services::ContenuPageGarde& contenu() const { return m_contenu; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    services::ContenuPageGarde m_contenu;
};

// A model's card: its preview in a frame, a radio mark and its name.
class CartePageGarde : public QWidget {
    Q_OBJECT
public:
    CartePageGarde(const models::ModelePageGarde& modele, QColor couleur, QWidget* parent = nullptr);
    ApercuPageGarde* apercu() const { return m_apercu; }
    void setChoisie(bool choisie);
    bool choisie() const { return m_choisie; }

signals:
    void touchee();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rafraichir();

    QColor m_couleur;
    bool m_choisie = false;
    double m_avance = 0; // 0: plain frame, 1: chosen frame
    QVariantAnimation* m_animation = nullptr;
    QWidget* m_cadre = nullptr;
    ApercuPageGarde* m_apercu = nullptr;
    QLabel* m_radio = nullptr;
    QLabel* m_nom = nullptr;
};

class PageGardeSheet : public QWidget {
    Q_OBJECT
public:
    PageGardeSheet(QColor couleur, std::optional<QByteArray> logo, models::InvoiceSettings reglages,
                   QWidget* parent = nullptr);

    // Opens the sheet over the context's window; the choice, or none when it
    // is dismissed.
    static QCoro::Task<std::optional<models::PageDeGarde>> ouvrir(QWidget* context, QColor couleur,
                                                                  std::optional<QByteArray> logo,
                                                                  models::InvoiceSettings reglages);

    // The three texts trimmed and the chosen key.
    models::PageDeGarde resultat() const;
    QString modele() const { return m_modele; }

signals:
    void generee(const models::PageDeGarde& choix);

private:
    void choisir(const QString& cle);
    void rafraichir();

    QColor m_couleur;
    QImage m_logo;
    models::InvoiceSettings m_reglages;
    QString m_modele = QStringLiteral("filet");
    QList<CartePageGarde*> m_cartes;
    QLabel* m_description = nullptr;
    QLineEdit* m_titre = nullptr;
    QLineEdit* m_sousTitre = nullptr;
    QPlainTextEdit* m_mention = nullptr;
    QPushButton* m_generer = nullptr;
};

// What the cover page flow asks of the screen it runs from.
struct FluxPageDeGarde {
    QString tenantId;
    std::optional<QColor> couleurMarque; // the workspace's brand colour
    std::function<bool()> occupe;        // the screen's busy mark
    std::function<void(bool)> marquerOccupe;
    std::function<void(QString)> echec; // a failure's text, for the screen's wording
};

// The HR screen's "Page de garde": nothing while the screen is busy; reads
// the invoice settings and the logo, opens the sheet, builds the PDF and
// shows it. Stops without a word when the screen closes; the busy mark is
// cleared whatever happens.
QCoro::Task<void> pageDeGarde(QWidget* ecran, FluxPageDeGarde flux);

} // namespace zerya::ui::rh
