#include "activity/ui/activity_reports_menu.h"

#include "activity/data/sales_results_repository.h"
#include "activity/ui/ad_tracking_section.h"
#include "activity/ui/collections_section.h"
#include "activity/ui/contracts_section.h"
#include "activity/ui/my_performance_screen.h"
#include "agent/data/ai_handoff_repository.h"
#include "base/background.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "clientbase/data/product_followup_repository.h"
#include "common/documents/logo_cache.h"
#include "common/models/date_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "debts/data/debt_repository.h"
#include "hr/data/rh_repository.h"
#include "hr/services/fiche_poste_pdf.h"
#include "hr/services/manuel_pdf.h"
#include "operations/data/intervention_repository.h"
#include "operations/data/operation_repository.h"
#include "pay/data/commercial_repository.h"
#include "session/section_registry.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int armPlainteMs = 7000;

// A modal veil over the window: neither Escape nor the window's close
// takes it away, only its owner.
class ArmVoile : public QDialog {
public:
    ArmVoile(QWidget* ecran, const QString& text) : QDialog(ecran ? ecran->window() : nullptr)
    {
        setObjectName(QStringLiteral("activityVeil"));
        setModal(true);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        row->setSpacing(theme::space::l);
        row->addWidget(new ProgressRing(24, 3, this));
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("activityVeilText"));
        row->addWidget(label);
    }
    void fermer()
    {
        m_closing = true;
        close();
        deleteLater();
    }
    void reject() override
    {
        if (m_closing)
            QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (m_closing)
            QDialog::closeEvent(event);
        else
            event->ignore();
    }

private:
    bool m_closing = false;
};

QPushButton* armDayRow(const QString& label, QLabel*& value, QWidget* parent, const QString& name)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(name);
    theme::ZeryaTheme::makeTextButton(row);
    row->setMinimumHeight(44);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(theme::space::s, 0, theme::space::s, 0);
    lay->setSpacing(theme::space::m);
    lay->addWidget(icons::glyphLabel(u"event", theme::brandRed(), 20, row));
    auto* text = new QLabel(label, row);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    lay->addWidget(text, 1);
    value = new QLabel(row);
    value->setObjectName(name + QStringLiteral("Value"));
    value->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = value->font();
    f.setBold(true);
    value->setFont(f);
    lay->addWidget(value);
    return row;
}

models::ChiffreRapport armChiffre(int valeur, bool echec, bool plafonne)
{
    models::ChiffreRapport c;
    c.valeur = valeur;
    c.echec = echec;
    c.plafonne = plafonne;
    return c;
}


QCoro::Task<void> armNothing()
{
    co_return;
}

// The job description linked to the user, or why there is none.
QCoro::Task<MyPerformanceScreen::DocumentSorti> armFichePoste(data::RhRepository rh, data::CatalogRepository catalog,
                                                              QString uid)
{
    MyPerformanceScreen::DocumentSorti out;
    QCoro::Task<std::optional<data::RhRepository::MonPoste>> read = rh.monPoste(uid);
    const std::optional<data::RhRepository::MonPoste> mine = co_await std::move(read);
    if (!mine) {
        out.notice = QStringLiteral("Aucune fiche de poste ne vous est rattachée. Demandez à l'administration de relier "
                                    "votre compte à un poste dans Ressources humaines.");
        co_return out;
    }
    if (mine->poste.fiche.trimmed().isEmpty()) {
        out.notice = QStringLiteral("Le poste « ") + mine->poste.titre
                     + QStringLiteral(" » vous est bien rattaché, mais sa fiche n'a pas encore été rédigée.");
        co_return out;
    }
    QCoro::Task<models::InvoiceSettings> settingsRead = catalog.fetchInvoice();
    const models::InvoiceSettings settings = co_await std::move(settingsRead);
    QCoro::Task<QByteArray> build = hr::FichePostePdf::build(mine->poste, settings);
    out.bytes = co_await std::move(build);
    out.name = hr::FichePostePdf::fileName(mine->poste);
    co_return out;
}

// The workspace's manual, or why there is none.
QCoro::Task<MyPerformanceScreen::DocumentSorti> armManuel(data::RhRepository rh, data::CatalogRepository catalog)
{
    MyPerformanceScreen::DocumentSorti out;
    QCoro::Task<QList<models::ArticleProcedure>> read = rh.fetchManuel();
    const QList<models::ArticleProcedure> articles = co_await std::move(read);
    if (articles.isEmpty()) {
        out.notice = QStringLiteral("Le manuel de votre entreprise est vide.");
        co_return out;
    }
    QCoro::Task<models::InvoiceSettings> settingsRead = catalog.fetchInvoice();
    const models::InvoiceSettings settings = co_await std::move(settingsRead);
    QCoro::Task<QByteArray> build = services::ManuelPdf::build(articles, settings);
    out.bytes = co_await std::move(build);
    out.name = QStringLiteral("Manuel-des-procedures.pdf");
    co_return out;
}

} // namespace

QList<ReportMenuEntry> reportMenuEntries(bool cashier, bool stockAllowed)
{
    QList<ReportMenuEntry> entries;
    entries << ReportMenuEntry{QStringLiteral("pdf"), QStringLiteral("Rapport d'activité"),
                               QStringLiteral("Encaissements, contrats, interventions, objectifs")};
    if (cashier)
        entries << ReportMenuEntry{QStringLiteral("caisse"), QStringLiteral("Rapport de caisse"),
                                   QStringLiteral("Entrées, sorties, soldes par devise")};
    if (stockAllowed)
        entries << ReportMenuEntry{QStringLiteral("stock"), QStringLiteral("Rapport de stock"),
                                   QStringLiteral("Situation par produit et par agent")};
    entries << ReportMenuEntry{};
    entries << ReportMenuEntry{QStringLiteral("poste"), QStringLiteral("Ma fiche de poste"),
                               QStringLiteral("Mission, activités, ce qu'on attend de moi")};
    entries << ReportMenuEntry{QStringLiteral("manuel"), QStringLiteral("Le manuel de procédures"),
                               QStringLiteral("À jour, corrections et ajouts compris")};
    return entries;
}

std::optional<activity::LignePresenceRapport> lignePresenceDe(const data::JourneeEquipe& jour,
                                                              const QString& travailleurId)
{
    if (travailleurId.isEmpty())
        return std::nullopt;
    for (const models::LigneJournee& l : jour.lignes) {
        if (l.travailleurId != travailleurId)
            continue;
        activity::LignePresenceRapport r;
        r.pointe = l.situation.pointe;
        r.ouvre = jour.ouvre;
        r.ferie = jour.ferie;
        r.arriveeMin = l.arriveeReelleMin ? l.arriveeReelleMin : l.arriveeMin;
        r.sortieMin = l.sortieMin;
        r.retardMin = l.situation.retardMin;
        r.travailMin = l.situation.travailMin;
        r.heuresSupMin = l.situation.heuresSupMin;
        return r;
    }
    return std::nullopt;
}

ReportPeriodDialog::ReportPeriodDialog(QDate today, QWidget* parent, DatePicker picker)
    : QDialog(parent), m_today(today), m_debut(today), m_fin(today), m_picker(std::move(picker))
{
    setObjectName(QStringLiteral("activityReportPeriod"));
    setWindowTitle(QStringLiteral("Rapport PDF de la période"));
    if (!m_picker)
        m_picker = [](QWidget* p, const QString& title, QDate initial, QDate first, QDate last) {
            return pickDate(p, title, initial, first, last);
        };
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::m);
    auto* heading = new QLabel(QStringLiteral("Rapport PDF de la période"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(theme::text::title);
    heading->setFont(f);
    lay->addWidget(heading);
    m_debutRow = armDayRow(QStringLiteral("Début"), m_debutValue, this, QStringLiteral("activityReportStart"));
    m_finRow = armDayRow(QStringLiteral("Fin"), m_finValue, this, QStringLiteral("activityReportEnd"));
    lay->addWidget(m_debutRow);
    lay->addWidget(m_finRow);
    connect(m_debutRow, &QPushButton::clicked, this, &ReportPeriodDialog::pickDebut);
    connect(m_finRow, &QPushButton::clicked, this, &ReportPeriodDialog::pickFin);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_annuler = addDialogAction(actions, this, QStringLiteral("activityReportCancel"), QStringLiteral("Annuler"));
    m_generer = addDialogAction(actions, this, QStringLiteral("activityReportGenerate"), QStringLiteral("Générer"));
    m_generer->setIcon(icons::icon(u"picture_as_pdf", theme::brandRed(), 18));
    connect(m_annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_generer, &QPushButton::clicked, this, &QDialog::accept);
    lay->addLayout(actions);
    setMinimumWidth(340);
    refresh();
}

void ReportPeriodDialog::choisirDebut(QDate day)
{
    if (!day.isValid())
        return;
    m_debut = day;
    if (m_fin < m_debut)
        m_fin = m_debut;
    refresh();
}

void ReportPeriodDialog::choisirFin(QDate day)
{
    if (!day.isValid())
        return;
    m_fin = day;
    if (m_debut > m_fin)
        m_debut = m_fin;
    refresh();
}

void ReportPeriodDialog::pickDebut()
{
    const std::optional<QDate> day = m_picker(this, QStringLiteral("Début"), m_debut, premierJour(), dernierJour());
    if (day)
        choisirDebut(*day);
}

void ReportPeriodDialog::pickFin()
{
    const std::optional<QDate> day = m_picker(this, QStringLiteral("Fin"), m_fin, premierJour(), dernierJour());
    if (day)
        choisirFin(*day);
}

void ReportPeriodDialog::refresh()
{
    m_debutValue->setText(models::dateTexte(m_debut));
    m_finValue->setText(models::dateTexte(m_fin));
}

// ---- The screen's report actions ----

void MyPerformanceScreen::plainte(const QString& text)
{
    SnackBar::showMessage(this, text, SnackKind::Failure, armPlainteMs, true);
}

std::function<void()> MyPerformanceScreen::voile(const QString& text)
{
    QPointer<ArmVoile> veil = new ArmVoile(this, text);
    holdOverWindow(veil);
    veil->show();
    // Stands over the window, not the screen: it goes with the screen.
    connect(this, &QObject::destroyed, veil.data(), [veil] {
        if (veil)
            veil->fermer();
    });
    auto closed = std::make_shared<bool>(false);
    return [veil, closed] {
        if (*closed)
            return;
        *closed = true;
        if (veil)
            veil->fermer();
    };
}

QCoro::Task<void> MyPerformanceScreen::openViewer(QString path, QString title)
{
    if (m_deps.viewer) {
        QCoro::Task<void> shown = m_deps.viewer(this, path, title);
        co_await std::move(shown);
        co_return;
    }
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    args.params = {{QStringLiteral("path"), path},
                   {QStringLiteral("title"), title},
                   {QStringLiteral("mimeType"), QStringLiteral("application/pdf")}};
    const QString viewer = QStringLiteral("AttachmentViewerScreen");
    co_await openSheet(viewer, std::move(args), QPointer<QWidget>(this));
}

QCoro::Task<void> MyPerformanceScreen::lire(QByteArray bytes, QString name)
{
    QCoro::Task<QString> write = services::ecrireTemporaire(std::move(bytes), name);
    const QString path = co_await guarded(this, std::move(write));
    QCoro::Task<void> shown = openViewer(path, name);
    co_await std::move(shown);
}

QCoro::Task<void> MyPerformanceScreen::reportDialog()
{
    if (!m_identity)
        co_return;
    QPointer<MyPerformanceScreen> self(this);
    std::optional<std::pair<QDate, QDate>> period;
    if (m_deps.pickPeriod) {
        QCoro::Task<std::optional<std::pair<QDate, QDate>>> ask = m_deps.pickPeriod(this);
        period = co_await std::move(ask);
    } else {
        auto* dialog = new ReportPeriodDialog(zerya::now().toLocalTime().date(), window());
        const QPointer<ReportPeriodDialog> guard(dialog);
        auto chosen = std::make_shared<std::pair<QDate, QDate>>();
        std::function<void(int)> read = [guard, chosen](int) {
            if (guard)
                *chosen = {guard->debut(), guard->fin()};
        };
        const int result = co_await runAlertDialog(dialog, std::move(read));
        if (result == QDialog::Accepted)
            period = *chosen;
    }
    endIfGone(self);
    if (!period)
        co_return;
    QCoro::Task<void> report = generateReport(period->first, period->second);
    co_await std::move(report);
}

QCoro::Task<void> MyPerformanceScreen::generateReport(QDate start, QDate end)
{
    if (!m_identity)
        co_return;
    QPointer<MyPerformanceScreen> self(this);
    const ActivityIdentity id = *m_identity;
    std::function<void()> close = voile(QStringLiteral("Génération du rapport…"));
    const QDateTime from(start, QTime(0, 0));
    const QDateTime to(end, QTime(23, 59, 59));
    // The follow-up counts exclude their end: the next midnight keeps the last second.
    const QDateTime nextMidnight(end.addDays(1), QTime(0, 0));

    activity::ActivityReportInput input;
    input.agentName = id.displayName;
    input.from = from;
    input.to = to;
    // What the screen holds now.
    input.targets = m_targets;
    input.indicators = m_indicators;
    input.results = m_results;
    input.performances = m_performances;
    if (m_collections) {
        input.stock = m_collections->stockLeft().quantites;
        input.stockNames = m_collections->stockLeft().noms;
    }
    input.withInterventions = id.isHome;
    input.withDemos = id.isHome;
    QList<models::City> followed;
    QString selected;
    models::AdProduct product;
    if (m_ad && m_ad->isRelationAgent()) {
        followed = m_ad->branches();
        selected = m_ad->selectedBranch();
        product = m_ad->adProduct();
        input.cityName = selected;
        if (m_ad->branchTotals()) {
            input.cityGenerated = m_ad->branchTotals()->generated;
            input.citySigned = m_ad->branchTotals()->signed_;
        }
    }
    const std::optional<models::ReglagesPresence> reglages = m_reglages;

    QString failure;
    QString path;
    QString name;
    try {
        // Operations, interventions and the invoice settings together.
        const data::OperationRepository ops(id.tenantId, m_documents, m_client);
        const data::InterventionRepository interventions(id.tenantId, m_documents);
        const data::CatalogRepository catalog(id.tenantId, m_documents, m_client);
        QCoro::Task<data::OperationsLues> opsRead = ops.fetchForAgent(id.uid, from, to);
        std::optional<QCoro::Task<data::InterventionPeriod>> intRead;
        if (id.isHome)
            intRead.emplace(interventions.fetchMine(id.uid, from, to));
        QCoro::Task<models::InvoiceSettings> invoiceRead = catalog.fetchInvoice();
        const data::OperationsLues opsLues = co_await std::move(opsRead);
        input.operations = opsLues.operations;
        input.operationsTronquees = opsLues.tronque;
        if (intRead) {
            const data::InterventionPeriod period = co_await std::move(*intRead);
            input.interventions = period.items;
            input.interventionsTronquees = period.tronque;
        }
        input.invoiceSettings = co_await std::move(invoiceRead);

        // The period's contracts (newest first) and the all-time counts.
        const data::ContractRepository contracts(id.tenantId, m_documents, m_client);
        QCoro::Task<data::ContratsLus> ctRead = contracts.fetchMineRecent(id.uid, from, to);
        QCoro::Task<std::optional<data::ContractTotals>> totalsRead =
            ContractsSection::fetchContractTotals(contracts, id.uid);
        const data::ContratsLus lus = co_await std::move(ctRead);
        input.contracts = lus.contracts;
        input.contratsTronques = lus.tronque;
        const std::optional<data::ContractTotals> totals = co_await std::move(totalsRead);
        if (totals) {
            input.ctGenerated = totals->generated;
            input.ctSigned = totals->signed_;
        }

        // The parts a failure only leaves out.
        if (!followed.isEmpty() && !selected.isEmpty()) {
            const std::optional<data::CityAdRequest> request =
                AdTrackingSection::adRequest(id, followed, selected, product, from, to);
            if (request) {
                try {
                    const data::CityAdRepository ads(m_client);
                    QCoro::Task<models::CityAdReport> adRead = ads.fetch(*request);
                    input.adReport = co_await std::move(adRead);
                } catch (...) {
                }
            }
        }
        try {
            const data::SalesResultsRepository results(id.tenantId, m_documents, m_client);
            QCoro::Task<models::SalesResult> resultRead = results.resultFor(id.uid, id.displayName, from, to);
            input.periodResult = co_await std::move(resultRead);
        } catch (...) {
        }
        if (id.mayHandoffs) {
            try {
                QStringList villes;
                for (const models::City& c : followed)
                    villes << c.name;
                const data::AiHandoffRepository handoffs(id.tenantId, m_documents, m_client);
                QCoro::Task<models::ChiffresRapport> handoffRead =
                    handoffs.chiffresRapport(nextMidnight, from, id.uid, villes);
                const models::ChiffresRapport h = co_await std::move(handoffRead);
                const data::ProductFollowupRepository followups(id.tenantId, id.user, m_documents, m_client);
                QCoro::Task<data::ChiffresSuivi> followRead = followups.chiffresRapport(from, nextMidnight, id.uid);
                const data::ChiffresSuivi s = co_await std::move(followRead);
                activity::RelationRapport relation;
                relation.enAttente = h.enAttente;
                relation.iaMuette = h.iaMuette;
                relation.resolusParMoi = h.resolusParMoi;
                relation.aRevoir = armChiffre(s.aRevoir, s.echec, s.plafonne);
                relation.notesSurPeriode = armChiffre(s.notesSurPeriode, s.echec, s.plafonne);
                input.relation = relation;
            } catch (...) {
            }
        }
        if (id.mayManageDebts) {
            try {
                const data::DebtRepository debts(id.user, m_client, m_documents);
                QCoro::Task<models::DebtReport> debtRead = debts.fetch();
                const models::DebtReport report = co_await std::move(debtRead);
                input.debts = activity::CreancesRapport{report.du, report.paye, report.reste,
                                                        int(report.clients.size())};
            } catch (...) {
            }
        }
        try {
            // Today's line of the worker linked to this account.
            const data::PresenceRepository presence(id.tenantId, m_documents, m_client);
            QCoro::Task<std::optional<models::Travailleur>> ficheRead = presence.maFiche(id.uid);
            const std::optional<models::Travailleur> fiche = co_await std::move(ficheRead);
            if (fiche) {
                QCoro::Task<data::JourneeEquipe> dayRead = presence.journee();
                const data::JourneeEquipe day = co_await std::move(dayRead);
                input.presence = lignePresenceDe(day, fiche->id);
            }
        } catch (...) {
        }
        QCoro::Task<std::optional<QByteArray>> logoRead = documents::fetchLogo(input.invoiceSettings.logoUrl);
        input.logo = co_await std::move(logoRead);
        if (reglages)
            input.joursOuvrables = models::JoursOuvrables::entre(*reglages, from, to, to);
        if (id.isCommercial()) {
            try {
                const data::CommercialRepository pay(id.tenantId, m_documents, m_client);
                QCoro::Task<models::ResultatDecomptes> payRead = pay.decompte(cleJour(from), cleJour(to), id.uid);
                const models::ResultatDecomptes reply = co_await std::move(payRead);
                if (!reply.agents.isEmpty())
                    input.decompte = reply.agents.first();
            } catch (...) {
            }
        }

        auto build = [input] { return activity::ActivityReportPdf::build(input); };
        QCoro::Task<QByteArray> built = inBackground(std::move(build));
        QByteArray bytes = co_await std::move(built);
        name = activity::ActivityReportPdf::fileName(start, end);
        QCoro::Task<QString> write = services::ecrireTemporaire(std::move(bytes), name);
        path = co_await std::move(write);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    endIfGone(self);
    if (failure.isEmpty()) {
        close();
        QCoro::Task<void> shown = openViewer(path, name);
        const Attempt<void> opened = co_await attempt(this, std::move(shown));
        if (!opened)
            failure = errorText(opened.error());
    }
    close();
    if (!failure.isEmpty())
        plainte(QStringLiteral("Rapport impossible à générer : ") + failure);
}

QCoro::Task<void> MyPerformanceScreen::sortir(QString veil, QString failurePrefix,
                                              std::function<QCoro::Task<DocumentSorti>()> compose)
{
    std::function<void()> close = voile(veil);
    QString failure;
    QString notice;
    QCoro::Task<DocumentSorti> composing = compose();
    Attempt<DocumentSorti> doc = co_await attempt(this, std::move(composing));
    if (!doc) {
        failure = errorText(doc.error());
    } else {
        notice = doc->notice;
        if (notice.isEmpty()) {
            close();
            QCoro::Task<void> shown = lire(std::move(doc->bytes), doc->name);
            const Attempt<void> read = co_await attempt(this, std::move(shown));
            if (!read)
                failure = errorText(read.error());
        }
    }
    close();
    if (!notice.isEmpty())
        plainte(notice);
    else if (!failure.isEmpty())
        plainte(failurePrefix + failure);
}

QCoro::Task<void> MyPerformanceScreen::maFicheDePoste()
{
    if (!m_identity || m_identity->tenantId.isEmpty())
        return armNothing();
    const data::RhRepository rh(m_identity->tenantId, m_documents, m_client);
    const data::CatalogRepository catalog(m_identity->tenantId, m_documents, m_client);
    const QString uid = m_identity->uid;
    return sortir(QStringLiteral("Composition de la fiche…"), QStringLiteral("Fiche impossible à sortir : "),
                  [rh, catalog, uid] { return armFichePoste(rh, catalog, uid); });
}

QCoro::Task<void> MyPerformanceScreen::leManuel()
{
    if (!m_identity || m_identity->tenantId.isEmpty())
        return armNothing();
    const data::RhRepository rh(m_identity->tenantId, m_documents, m_client);
    const data::CatalogRepository catalog(m_identity->tenantId, m_documents, m_client);
    return sortir(QStringLiteral("Composition du manuel…"), QStringLiteral("Manuel impossible à sortir : "),
                  [rh, catalog] { return armManuel(rh, catalog); });
}

} // namespace zerya::ui
