#include "subscribers/ui/facture_abo_sheet.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/cloud/storage_media.h"
#include "common/services/print_service.h"
#include "common/theme/zerya_theme.h"
#include "subscribers/services/abo_invoice_pdf.h"
#include "sync/data/firestore_chat_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kFactureAboLignesMontrees = 6;

QLabel* factureAboTexte(const QString& text, QWidget* parent, const QString& name, double px, bool bold = false,
                        const QColor& color = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(int(px + 0.5));
    f.setBold(bold);
    label->setFont(f);
    if (color.isValid())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(color)));
    return label;
}

// In the grey of the theme of the moment.
QLabel* factureAboGris(QLabel* label)
{
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

FactureAboSheet::Services factureAboParDefaut(FactureAboSheet::Services s)
{
    if (!s.reglages) {
        s.reglages = [](QString tenantId) -> QCoro::Task<models::InvoiceSettings> {
            const data::CatalogRepository catalogue(tenantId);
            co_return co_await catalogue.fetchInvoice();
        };
    }
    if (!s.document)
        s.document = &services::AboInvoicePdf::build;
    if (!s.imprimer) {
        s.imprimer = [](QByteArray bytes, QString job) -> QCoro::Task<bool> {
            co_return co_await services::PrintService::instance().printPdfBytes(std::move(bytes), std::move(job));
        };
    }
    if (!s.ranger)
        s.ranger = &services::rangerFichier;
    if (!s.envoyer) {
        s.envoyer = [](QString tenantId, QString conversationId, QByteArray bytes, QString fileName,
                       QString caption) -> QCoro::Task<void> {
            const QString url = co_await services::uploadConfigMedia(bytes, fileName, QStringLiteral("invoices"),
                                                                     QStringLiteral("application/pdf"), tenantId);
            data::FirestoreChatRepository chat(tenantId, QString());
            co_await chat.sendMediaUrl(conversationId, caption, fileName, url, QStringLiteral("application/pdf"),
                                       models::MessageType::Document);
        };
    }
    return s;
}

} // namespace

QString FactureAboSheet::legende(const models::FactureAbo& f)
{
    if (f.netAPayer > 0.009)
        return QStringLiteral("Votre facture ") + f.numero + QStringLiteral(" — ") +
               models::montantAbo(f.devise, f.netAPayer) + QStringLiteral(" à régler.");
    return QStringLiteral("Votre facture ") + f.numero + QLatin1Char('.');
}

FactureAboSheet::FactureAboSheet(Entree entree, Services services, QWidget* page, QWidget* parent)
    : QWidget(parent), m_entree(std::move(entree)), m_services(factureAboParDefaut(std::move(services))), m_page(page)
{
    setObjectName(QStringLiteral("factureAboSheet"));
    const QDateTime maintenant = m_entree.maintenant.isValid() ? m_entree.maintenant : zerya::now().toLocalTime();
    m_facture = models::composerFacture(m_entree.abonne, m_entree.etat, m_entree.formule, maintenant,
                                        m_entree.prestations);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, theme::space::l);
    lay->addWidget(new SheetHeader(QStringLiteral("Facture d'abonnement"), {}, {}, SheetHeader::standardInsets(), this));
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    lay->addLayout(corps);

    // The summary.
    auto* resume = new QFrame(this);
    resume->setObjectName(QStringLiteral("factureAboResume"));
    theme::ZeryaTheme::styleWith(resume, [](const theme::ThemeData& th) {
        QColor teinte = th.onSurface;
        teinte.setAlphaF(0.04);
        return QStringLiteral("#factureAboResume { background: %1; border-radius: %2px; }")
            .arg(theme::css(teinte))
            .arg(theme::radius::l);
    });
    auto* rl = new QVBoxLayout(resume);
    rl->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    auto* tete = new QHBoxLayout;
    tete->addWidget(
        factureAboTexte(m_facture.numero, resume, QStringLiteral("factureAboNumero"), theme::text::body, true), 1);
    tete->addWidget(factureAboGris(
        factureAboTexte(m_facture.periode, resume, QStringLiteral("factureAboPeriode"), theme::text::hint, false)));
    rl->addLayout(tete);
    rl->addWidget(theme::ZeryaTheme::divider(resume));
    for (qsizetype i = 0; i < std::min<qsizetype>(kFactureAboLignesMontrees, m_facture.lignes.size()); ++i) {
        const models::LigneFacture& l = m_facture.lignes.at(i);
        auto* ligne = new QHBoxLayout;
        const QString texte = l.detail.isEmpty() ? l.libelle : l.libelle + QStringLiteral(" · ") + l.detail;
        auto* libelle = factureAboTexte(texte, resume, QStringLiteral("factureAboLigne"), theme::text::hint);
        libelle->setMinimumWidth(0);
        libelle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        libelle->setToolTip(texte);
        ligne->addWidget(libelle, 1);
        ligne->addWidget(factureAboTexte(models::montantAbo(m_facture.devise, l.montant()), resume,
                                         QStringLiteral("factureAboLigneMontant"), theme::text::hint));
        rl->addLayout(ligne);
    }
    if (m_facture.lignes.size() > kFactureAboLignesMontrees) {
        rl->addWidget(factureAboGris(factureAboTexte(
            QStringLiteral("… et %1 autre(s) ligne(s)").arg(m_facture.lignes.size() - kFactureAboLignesMontrees),
            resume, QStringLiteral("factureAboPlus"), theme::text::caption, false)));
    }
    rl->addWidget(theme::ZeryaTheme::divider(resume));
    auto* pied = new QHBoxLayout;
    const bool du = !m_facture.estSoldee();
    pied->addWidget(factureAboTexte(du ? QStringLiteral("Net à payer") : QStringLiteral("Soldé"), resume,
                                    QStringLiteral("factureAboNetLabel"), theme::text::label, true),
                    1);
    auto* net = factureAboTexte(
        models::montantAbo(m_facture.devise, m_facture.netAPayer), resume, QStringLiteral("factureAboNet"),
        theme::text::title, true,
        QColor::fromRgb(models::couleurStatut(du ? models::StatutAbo::expire : models::StatutAbo::aJour)));
    QFont lourd = net->font();
    lourd.setWeight(QFont::Black);
    net->setFont(lourd);
    pied->addWidget(net);
    rl->addLayout(pied);
    corps->addWidget(resume);
    corps->addSpacing(theme::space::l);

    m_preparation = new ProgressRing(24, 2, this);
    m_preparation->setObjectName(QStringLiteral("factureAboPreparation"));
    corps->addSpacing(0);
    corps->addWidget(m_preparation, 0, Qt::AlignHCenter);

    m_actions = new QWidget(this);
    m_actions->setObjectName(QStringLiteral("factureAboActions"));
    auto* al = new QVBoxLayout(m_actions);
    al->setContentsMargins(0, 0, 0, 0);
    corps->addWidget(m_actions);
    const bool numero = !m_entree.abonne.telephone.trimmed().isEmpty();
    m_rangees << ajouterRangee(QStringLiteral("apercu"), QStringLiteral("picture_as_pdf"),
                               QStringLiteral("Aperçu et impression"),
                               QStringLiteral("Ouvre le sélecteur d'imprimante du système."));
    m_rangees << ajouterRangee(QStringLiteral("fichier"), QStringLiteral("save"),
                               QStringLiteral("Enregistrer ou partager"),
                               QStringLiteral("Le fichier PDF, à envoyer par le moyen de votre choix."));
    m_rangees << ajouterRangee(
        QStringLiteral("envoi"), QStringLiteral("send"), QStringLiteral("Envoyer sur WhatsApp"),
        numero ? QStringLiteral("Le PDF part sur son fil. WhatsApp n'accepte un document que dans les 24 h qui suivent "
                                "SON dernier message — au-delà, il faut un modèle approuvé, et le message le dira.")
               : QStringLiteral("Cet abonné n'a pas de numéro."));
    connect(m_rangees[0].bouton, &QPushButton::clicked, this, [this] { QCoro::connect(imprimer(), this, [] {}); });
    connect(m_rangees[1].bouton, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    connect(m_rangees[2].bouton, &QPushButton::clicked, this, [this] { QCoro::connect(envoyer(), this, [] {}); });
    lay->addStretch(1);
    rafraichir();
}

FactureAboSheet::Rangee FactureAboSheet::ajouterRangee(const QString& cle, const QString& icone, const QString& titre,
                                                      const QString& sousTitre)
{
    Rangee r;
    r.cle = cle;
    r.bouton = new QPushButton(m_actions);
    r.bouton->setObjectName(QStringLiteral("factureAbo_") + cle);
    r.bouton->setFlat(true);
    r.bouton->setCursor(Qt::PointingHandCursor);
    auto* rl = new QHBoxLayout(r.bouton);
    rl->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
    r.icone = new QLabel(r.bouton);
    theme::ZeryaTheme::follow(r.icone, [label = r.icone, icone] {
        icons::setGlyph(label, icone, theme::ZeryaTheme::current().onSurface, 22);
    });
    rl->addWidget(r.icone, 0, Qt::AlignVCenter);
    r.anneau = new ProgressRing(20, 2, r.bouton);
    r.anneau->setObjectName(QStringLiteral("factureAboAnneau_") + cle);
    rl->addWidget(r.anneau, 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(factureAboTexte(titre, r.bouton, QStringLiteral("factureAboTitre_") + cle, theme::text::body));
    auto* sous = factureAboGris(
        factureAboTexte(sousTitre, r.bouton, QStringLiteral("factureAboSous_") + cle, theme::text::caption, false));
    sous->setWordWrap(true);
    textes->addWidget(sous);
    rl->addLayout(textes, 1);
    r.bouton->setMinimumHeight(64);
    m_actions->layout()->addWidget(r.bouton);
    return r;
}

void FactureAboSheet::rafraichir()
{
    m_preparation->setVisible(m_enPreparation);
    m_actions->setVisible(!m_enPreparation);
    const bool libre = m_action.isEmpty();
    const bool numero = !m_entree.abonne.telephone.trimmed().isEmpty();
    for (Rangee& r : m_rangees) {
        const bool enCours = m_action == r.cle;
        r.icone->setVisible(!enCours);
        r.anneau->setVisible(enCours);
        r.bouton->setEnabled(libre && (r.cle != QLatin1String("envoi") || numero));
    }
}

void FactureAboSheet::annoncer(const QString& message)
{
    SnackBar::showMessage(m_page ? m_page.data() : this, message, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

QCoro::Task<void> FactureAboSheet::preparer()
{
    QPointer<FactureAboSheet> self(this);
    const Services s = m_services;
    const Entree e = m_entree;
    const models::FactureAbo f = m_facture;
    QByteArray pdf;
    QString echec;
    try {
        const models::InvoiceSettings reglages = co_await s.reglages(e.tenantId);
        pdf = co_await s.document(e.abonne, f, e.formule, reglages);
    } catch (...) {
        echec = errorText(std::current_exception());
    }
    endIfGone(self); // closed meanwhile: nothing to show
    m_pdf = pdf;
    m_enPreparation = false;
    rafraichir();
    if (!echec.isEmpty())
        annoncer(QStringLiteral("La facture n'a pas pu être composée : ") + echec);
}

QCoro::Task<void> FactureAboSheet::imprimer()
{
    if (m_pdf.isEmpty() || !m_action.isEmpty())
        co_return;
    co_await m_services.imprimer(m_pdf, services::AboInvoicePdf::fileName(m_facture));
}

QCoro::Task<void> FactureAboSheet::enregistrer()
{
    if (m_pdf.isEmpty() || !m_action.isEmpty())
        co_return;
    m_action = QStringLiteral("fichier");
    rafraichir();
    const Services s = m_services;
    QCoro::Task<services::RangementFichier> rangement = s.ranger(m_pdf, services::AboInvoicePdf::fileName(m_facture));
    const Attempt<services::RangementFichier> r = co_await attempt(this, std::move(rangement));
    m_action.clear();
    rafraichir();
    if (!r)
        annoncer(QStringLiteral("La facture n'a pas pu être enregistrée : ") + errorText(r.error()));
    else if (r->ok)
        annoncer(QStringLiteral("Facture enregistrée."));
}

QCoro::Task<void> FactureAboSheet::envoyer()
{
    if (m_pdf.isEmpty() || !m_action.isEmpty() || m_entree.abonne.telephone.trimmed().isEmpty())
        co_return;
    m_action = QStringLiteral("envoi");
    rafraichir();
    const Services s = m_services;
    QCoro::Task<void> envoi = s.envoyer(m_entree.tenantId, m_entree.abonne.id, m_pdf,
                                        services::AboInvoicePdf::fileName(m_facture), legende(m_facture));
    const Attempt<void> envoye = co_await attempt(this, std::move(envoi));
    m_action.clear();
    rafraichir();
    if (!envoye) {
        annoncer(QStringLiteral("L'envoi a échoué : ") + errorText(envoye.error()));
        co_return;
    }
    annoncer(QStringLiteral("Facture envoyée sur WhatsApp."));
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop();
}

QCoro::Task<void> FactureAboSheet::show(QWidget* context, models::Abonne abonne, models::EtatAbonne etat,
                                        std::optional<models::FormuleAbo> formule,
                                        QList<models::Prestation> prestations, QString tenantId, Services services)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.closeButton = false; // the header has its own
    QPointer<QWidget> page(context);
    Entree entree{std::move(abonne), std::move(etat), std::move(formule), std::move(prestations), std::move(tenantId), {}};
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [entree = std::move(entree), services = std::move(services),
                                  page](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new FactureAboSheet(entree, services, page, &sheet);
        QCoro::connect(contenu->preparer(), contenu, [] {});
        return contenu;
    };
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
