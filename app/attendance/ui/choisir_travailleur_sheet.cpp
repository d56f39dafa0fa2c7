#include "attendance/ui/choisir_travailleur_sheet.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zerya::ui {

ChoisirTravailleurSheet::ChoisirTravailleurSheet(QList<models::Travailleur> travailleurs, const QString& sens,
                                                 QWidget* parent)
    : QWidget(parent), m_travailleurs(std::move(travailleurs))
{
    setObjectName(QStringLiteral("choisirTravailleur"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, theme::space::s);
    racine->setSpacing(0);
    const QString titre = sens == u"sortie" ? QStringLiteral("Qui part ?") : QStringLiteral("Qui arrive ?");
    auto* entete = new SheetHeader(titre, {}, {}, SheetHeader::standardInsets(), this);
    entete->setObjectName(QStringLiteral("choisirTravailleurTitre"));
    racine->addWidget(entete);

    m_recherche = new ZeryaSearchField([this](const QString& texte) { afficher(texte); },
                                       QStringLiteral("Un nom…"), ZeryaSearchField::standardInsets(), {}, this);
    m_recherche->setObjectName(QStringLiteral("choisirTravailleurRecherche"));
    racine->addWidget(m_recherche);

    auto* defile = new QScrollArea(this);
    defile->setObjectName(QStringLiteral("choisirTravailleurDefile"));
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->viewport()->setAutoFillBackground(false);
    auto* liste = new QWidget(defile);
    m_lignes = new QVBoxLayout(liste);
    m_lignes->setContentsMargins(0, 0, 0, 0);
    m_lignes->setSpacing(0);
    defile->setWidget(liste);
    liste->setAutoFillBackground(false); // on the sheet's surface (setWidget turned it on)
    racine->addWidget(defile, 1);
    afficher({});
}

void ChoisirTravailleurSheet::afficher(const QString& requete)
{
    clearLayout(m_lignes);
    QWidget* liste = m_lignes->parentWidget();
    const QString cherche = requete.trimmed().toLower();
    for (int i = 0; i < m_travailleurs.size(); ++i) {
        const models::Travailleur& t = m_travailleurs.at(i);
        if (!t.nom.toLower().contains(cherche))
            continue;
        auto* ligne = new TapFrame(liste);
        ligne->setObjectName(QStringLiteral("choisirTravailleurLigne"));
        ligne->setCursor(Qt::PointingHandCursor);
        auto* lay = new QVBoxLayout(ligne);
        lay->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
        lay->setSpacing(0);
        auto* nom = new QLabel(t.nom, ligne);
        nom->setObjectName(QStringLiteral("choisirTravailleurNom"));
        lay->addWidget(nom);
        if (!t.posteNom.isEmpty()) {
            auto* poste = new QLabel(t.posteNom, ligne);
            poste->setObjectName(QStringLiteral("choisirTravailleurPoste"));
            theme::ZeryaTheme::setTextRole(poste, theme::TextRole::hint);
            lay->addWidget(poste);
        }
        ligne->onTap = [this, i] { emit choisi(i); };
        m_lignes->addWidget(ligne);
    }
    m_lignes->addStretch(1);
}

void ChoisirTravailleurSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, m_recherche->lineEdit(), [field = m_recherche->lineEdit()] { field->setFocus(); });
}

QCoro::Task<std::optional<models::Travailleur>> ChoisirTravailleurSheet::choisir(QWidget* from,
                                                                                 QList<models::Travailleur> travailleurs,
                                                                                 QString sens)
{
    SheetBuilder builder = [travailleurs, sens](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new ChoisirTravailleurSheet(travailleurs, sens, &sheet);
        QObject::connect(contenu, &ChoisirTravailleurSheet::choisi, &sheet, [&sheet](int index) { sheet.pop(index); });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    const QVariant fermee = co_await showZeryaSheet(from, builder, options);
    bool ok = false;
    const int index = fermee.toInt(&ok);
    if (!fermee.isValid() || !ok || index < 0 || index >= travailleurs.size())
        co_return std::nullopt;
    co_return travailleurs.at(index);
}

} // namespace zerya::ui
