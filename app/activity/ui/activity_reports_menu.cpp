/*
 * Builds the entries of the reports menu, the dialog that chooses a period, and the screen's
 * coroutines that produce a document and show it. The activity report goes from the chosen period
 * to a request filled with what the sections hold, then to the reports controller, which returns a
 * path for the viewer. The job description and the manual arrive as bytes, are written out first
 * and then reach the same viewer. A modal veil covers each composition and is taken down before
 * the viewer opens or a message is shown.
 */
#include "activity/ui/activity_reports_menu.h"

#include "activity/ui/ad_tracking_section.h"
#include "activity/ui/collections_section.h"
#include "activity/ui/my_performance_screen.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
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
    // The parent is the screen's top-level window, so the veil is centred on and blocks the whole
    // window rather than one screen in it. Without a screen it is a dialog with no parent.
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
    // The one way out. The flag goes up before close(), because closeEvent() ignores the event
    // while it is down. deleteLater() leaves the object alive until control is back in the event
    // loop, so handlers still running on it can finish.
    void fermer()
    {
        m_closing = true;
        close();
        deleteLater();
    }
    // QDialog turns Escape into reject(), so swallowing it here keeps the veil up.
    // QDialog::closeEvent() also goes through reject(), which is why both overrides test the same
    // flag: were one of them to stay shut, fermer() could not hide the veil.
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

// The button has no text of its own: an icon, the label and the value sit in a layout inside it.
// The value label comes back through the reference, so that refresh() can rewrite it later.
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
    // Both labels let the mouse through, so a click anywhere on the row reaches the button
    // beneath.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    lay->addWidget(text, 1);
    value = new QLabel(row);
    // Derived from the row's name: activityReportStart gives activityReportStartValue.
    value->setObjectName(name + QStringLiteral("Value"));
    value->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = value->font();
    f.setBold(true);
    value->setFont(f);
    lay->addWidget(value);
    return row;
}

// A task that finishes at once. It gives plain functions that must return a task something to hand
// back when there is nothing to do, so their callers can await the result in either case.
QCoro::Task<void> armNothing()
{
    co_return;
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

ReportPeriodDialog::ReportPeriodDialog(QDate today, QWidget* parent, DatePicker picker)
    : QDialog(parent), m_today(today), m_debut(today), m_fin(today), m_picker(std::move(picker))
{
    setObjectName(QStringLiteral("activityReportPeriod"));
    setWindowTitle(QStringLiteral("Rapport PDF de la période"));
    // An empty std::function throws when called, so the default is set here, once, and pickDebut()
    // and pickFin() can call the picker without testing it.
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
    // Accepting needs no check of the dates: both start on the same day, and choisirDebut() and
    // choisirFin() keep the start on or before the end.
    connect(m_generer, &QPushButton::clicked, this, &QDialog::accept);
    lay->addLayout(actions);
    setMinimumWidth(340);
    refresh();
}

// The start wins over the end. With a period from the 10th to the 12th, choosing the 15th moves
// the end as well and leaves the single day of the 15th. An invalid date changes nothing.
void ReportPeriodDialog::choisirDebut(QDate day)
{
    if (!day.isValid())
        return;
    m_debut = day;
    if (m_fin < m_debut)
        m_fin = m_debut;
    refresh();
}

// The mirror case, where the end wins: with the 10th to the 12th, choosing the 8th brings the
// start back to the 8th.
void ReportPeriodDialog::choisirFin(QDate day)
{
    if (!day.isValid())
        return;
    m_fin = day;
    if (m_debut > m_fin)
        m_debut = m_fin;
    refresh();
}

// The bounds limit only what the picker offers; choisirDebut() does not test them again. With
// today in 2025 the first day offered is 1 January 2022. The current end is not a bound, since a
// later start simply pushes it.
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

// The labels do not follow the dates by themselves, so every change of m_debut or m_fin has to end
// here.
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

// Puts the veil up and returns the function that takes it down. The caller must run that function
// on each path; a second call does nothing, so it can be called early on success and again at the
// common end.
std::function<void()> MyPerformanceScreen::voile(const QString& text)
{
    QPointer<ArmVoile> veil = new ArmVoile(this, text);
    holdOverWindow(veil);
    veil->show();
    // Stands over the window, not the screen: it goes with the screen.
    connect(this, &QObject::destroyed, veil.data(), [veil] {
        // The veil may already have been closed and deleted by then; the QPointer is null in that
        // case.
        if (veil)
            veil->fermer();
    });
    // Shared rather than captured by value: std::function can be copied, and all copies must agree
    // that the veil is closed.
    auto closed = std::make_shared<bool>(false);
    return [veil, closed] {
        if (*closed)
            return;
        *closed = true;
        if (veil)
            veil->fermer();
    };
}

// The path and title are taken by value because the coroutine's frame has to own them across its
// suspensions. A viewer supplied in m_deps replaces the sheet entirely.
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

// The viewer takes a path, not bytes, so the document is written first. Its name also serves as
// the viewer's title. An error here is not handled on the spot: it travels to the attempt() in
// sortir().
QCoro::Task<void> MyPerformanceScreen::lire(QByteArray bytes, QString name)
{
    QCoro::Task<QString> write = m_reports->ecrire(std::move(bytes), name);
    const QString path = co_await guarded(this, std::move(write));
    QCoro::Task<void> shown = openViewer(path, name);
    co_await std::move(shown);
}

QCoro::Task<void> MyPerformanceScreen::reportDialog()
{
    if (!m_identity)
        co_return;
    // Taken before the first suspension, so that the check after the choice reads this pointer and
    // not a screen that may have been destroyed meanwhile.
    QPointer<MyPerformanceScreen> self(this);
    std::optional<std::pair<QDate, QDate>> period;
    if (m_deps.pickPeriod) {
        QCoro::Task<std::optional<std::pair<QDate, QDate>>> ask = m_deps.pickPeriod(this);
        period = co_await std::move(ask);
    } else {
        auto* dialog = new ReportPeriodDialog(zerya::now().toLocalTime().date(), window());
        const QPointer<ReportPeriodDialog> guard(dialog);
        auto chosen = std::make_shared<std::pair<QDate, QDate>>();
        // Copies the days out while the dialog still exists. They are kept in shared storage, so
        // using them after the await does not depend on the dialog's life.
        std::function<void(int)> read = [guard, chosen](int) {
            if (guard)
                *chosen = {guard->debut(), guard->fin()};
        };
        const int result = co_await runAlertDialog(dialog, std::move(read));
        // The days may have been copied on a cancel too; only an accepted result turns them into a
        // period.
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
    const ActivityIdentity id = *m_identity;
    std::function<void()> close = voile(QStringLiteral("Génération du rapport…"));
    // These bounds serve the ad request alone; the report request itself carries the plain start
    // and end days.
    const auto [from, to] = state::ActivityReportsController::bornes(start, end);

    state::RapportDemande demande;
    demande.start = start;
    demande.end = end;
    // What the screen holds now.
    demande.shown.targets = m_performance->targets();
    demande.shown.indicators = m_performance->indicators();
    demande.shown.results = m_performance->results();
    demande.shown.performances = m_performance->performances();
    // The collections and ad sections may be absent, and what they would have supplied then keeps
    // its default value in the request.
    if (m_collections) {
        demande.shown.stock = m_collections->stockLeft().quantites;
        demande.shown.stockNames = m_collections->stockLeft().noms;
    }
    if (m_ad && m_ad->isRelationAgent()) {
        const QList<models::City>& followed = m_ad->branches();
        const QString& selected = m_ad->selectedBranch();
        demande.shown.cityName = selected;
        // Without totals for the selected branch, the two city figures are left at their defaults
        // while its name is still passed on.
        if (m_ad->branchTotals()) {
            demande.shown.cityGenerated = m_ad->branchTotals()->generated;
            demande.shown.citySigned = m_ad->branchTotals()->signed_;
        }
        for (const models::City& c : followed)
            demande.villes << c.name;
        // An ad request needs both a list of followed cities and a selected one; otherwise the
        // request goes out with none set.
        if (!followed.isEmpty() && !selected.isEmpty())
            demande.adRequest = AdTrackingSection::adRequest(id, followed, selected, m_ad->adProduct(), from, to);
    }
    demande.reglages = m_performance->reglages();

    QString failure;
    QCoro::Task<state::RapportEcrit> composing = m_reports->rapport(std::move(demande));
    // attempt() hands an error back as a value, so the lines below still run after a failure and
    // the veil comes down.
    const Attempt<state::RapportEcrit> written = co_await attempt(this, std::move(composing));
    if (!written) {
        failure = errorText(written.error());
    } else {
        // The veil is modal and would block the viewer if it were still up. The close() further
        // down then has no effect.
        close();
        QCoro::Task<void> shown = openViewer(written->path, written->name);
        const Attempt<void> opened = co_await attempt(this, std::move(shown));
        if (!opened)
            failure = errorText(opened.error());
    }
    // Takes the veil down when composing failed. The message comes after it, so that it is not
    // shown beneath a modal window.
    close();
    if (!failure.isEmpty())
        plainte(QStringLiteral("Rapport impossible à générer : ") + failure);
}

// The common course of the two composed documents. It ends in one of three ways: the document is
// shown, its notice is shown, or the prefix followed by the error is shown.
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
        // A notice takes the place of the document: the bytes are not opened, and the text appears
        // as it is, without the failure prefix.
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

// Not a coroutine itself: it passes on the task of sortir(), or an already empty one when there is
// no identity or the controller cannot produce documents now.
QCoro::Task<void> MyPerformanceScreen::maFicheDePoste()
{
    if (!m_identity || !m_reports->peutSortir())
        return armNothing();
    return sortir(QStringLiteral("Composition de la fiche…"), QStringLiteral("Fiche impossible à sortir : "),
                  [this] { return m_reports->ficheDePoste(); });
}

QCoro::Task<void> MyPerformanceScreen::leManuel()
{
    if (!m_identity || !m_reports->peutSortir())
        return armNothing();
    // The lambda only forwards the controller's task, and sortir() calls it once the veil is up.
    return sortir(QStringLiteral("Composition du manuel…"), QStringLiteral("Manuel impossible à sortir : "),
                  [this] { return m_reports->manuel(); });
}

} // namespace zerya::ui
