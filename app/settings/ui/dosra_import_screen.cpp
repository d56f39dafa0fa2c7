/*
 * Builds the import form once, then drives two paged server loops from it, one bringing in sales
 * and one correcting categories. Methods change the member fields and call refresh(), which copies
 * them to the widgets and emits changed(). load() supplies the branches and their points of sale;
 * the constructor doesn't start it, so the owner has to. m_running is the lock shared by both
 * loops: while one runs, a call to start either returns at once. Without permission neither the
 * repository nor the form is created, and the public methods test for that.
 */
#include "settings/ui/dosra_import_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "settings/ui/settings_parts.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/date_picker.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace zerya::ui::settings {

namespace {

const QString kDayFormat = QStringLiteral("dd/MM/yyyy");

QLabel* dosraHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Taken in local time, so just after midnight in a zone ahead of UTC this is already the new day.
QDate dosraToday()
{
    return zerya::now().toLocalTime().date();
}

} // namespace

// The period ends today by default, while its start has a fixed default in the class. refresh()
// tests only m_import before writing to the other widgets, so it must not run until the last one
// exists.
DosraImportScreen::DosraImportScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_au(dosraToday())
{
    setObjectName(QStringLiteral("dosraImportScreen"));
    QVBoxLayout* body = nullptr;
    settingsPage(QStringLiteral("Reprise des ventes"), m_deps.onBack, this, &body);
    // Returning here leaves m_repository empty, so load() and both loops do nothing, and refresh()
    // only emits changed().
    if (!m_deps.allowed) {
        body->addWidget(
            centredNotice(QStringLiteral("Cette reprise n'est ouverte qu'à l'administrateur de Groupe Tesoru."), this),
            1);
        return;
    }

    QWidget* content = nullptr;
    QVBoxLayout* v = scrollingColumn(this, body, &content);

    v->addWidget(hintLabel(QStringLiteral("Reprend dans Zerya les ventes déjà enregistrées dans Dosra, pour que le "
                                          "tableau de bord montre toute l'histoire et pas seulement depuis le "
                                          "branchement."),
                           content));
    v->addWidget(dosraHeading(QStringLiteral("Succursale"), content));
    m_chips = new QWidget(content);
    m_chipsLayout = new QHBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_chips);
    m_noBranch = new QLabel(QStringLiteral("Aucune succursale. Créez-en une dans Réglages → Succursales."), content);
    m_noBranch->setObjectName(QStringLiteral("noBranch"));
    m_noBranch->setWordWrap(true);
    v->addWidget(m_noBranch);

    v->addWidget(new QLabel(QStringLiteral("Point de vente Dosra (id_suc)"), content));
    m_point = new QLineEdit(content);
    m_point->setObjectName(QStringLiteral("pointDeVenteField"));
    // Blanks are allowed around the digits so that a pasted " 268 " is accepted; lancer() trims
    // it. The validator filters typing and pasting, not setText(), which setPointDeVente() uses.
    m_point->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*\\d*\\s*")), m_point));
    v->addWidget(m_point);
    v->addWidget(hintLabel(QStringLiteral("Kinshasa 268 · Lubumbashi 2729 · Kolwezi 212611264"), content));

    v->addWidget(dosraHeading(QStringLiteral("Période des dates d'opération"), content));
    auto* dates = new QHBoxLayout;
    m_duTile = new QPushButton(content);
    m_duTile->setObjectName(QStringLiteral("duTile"));
    m_auTile = new QPushButton(content);
    m_auTile->setObjectName(QStringLiteral("auTile"));
    theme::ZeryaTheme::makeOutlined(m_duTile);
    theme::ZeryaTheme::makeOutlined(m_auTile);
    dates->addWidget(m_duTile);
    dates->addWidget(m_auTile);
    v->addLayout(dates);
    connect(m_duTile, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_auTile, &QPushButton::clicked, this, [this] { pickDate(false); });

    auto* explain = new QFrame(content);
    explain->setObjectName(QStringLiteral("dosraExplain"));
    // The selector names this frame because QLabel derives from QFrame: a plain QFrame rule would
    // also draw the border round each line of text.
    theme::ZeryaTheme::styleWith(explain, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#dosraExplain{border:1px solid %1;border-radius:%2px;}")
            .arg(theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* ev = new QVBoxLayout(explain);
    ev->addWidget(dosraHeading(QStringLiteral("Ce que fait exactement la reprise"), explain));
    for (const char* line :
         {"• Elle LIT chez Dosra, elle n'y écrit rien et ne touche pas au stock.",
          "• Les ventes annulées chez Dosra ne sont pas reprises.",
          "• Les ventes nées dans Zerya sont écartées : elles y sont déjà.",
          "• Chaque vente garde SA date : le tableau de bord la range dans son mois d'origine.",
          "• Rien n'entre en caisse — cet argent n'est jamais passé par la caisse Zerya, et le solde des tiroirs doit "
          "rester rapprochable d'un comptage.",
          "• Une vente reprise ne pourra plus être supprimée : la supprimer rendrait à votre stock une marchandise "
          "vendue il y a des années."}) {
        auto* l = new QLabel(QString::fromUtf8(line), explain);
        l->setWordWrap(true);
        ev->addWidget(l);
    }
    v->addWidget(explain);

    m_bar = new QProgressBar(content);
    m_bar->setObjectName(QStringLiteral("dosraProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(6);
    v->addWidget(m_bar);
    m_progress = new QLabel(content);
    m_progress->setObjectName(QStringLiteral("dosraProgressText"));
    v->addWidget(m_progress);
    m_errorBox = new NoticeBox(QStringLiteral("error_outline"), theme::brandRed(), {}, content);
    m_errorBox->setProperty("role", QStringLiteral("dosraError"));
    v->addWidget(m_errorBox);
    m_successBox = new NoticeBox(QStringLiteral("check_circle"), theme::successGreen(), {}, content);
    m_successBox->setProperty("role", QStringLiteral("dosraSuccess"));
    v->addWidget(m_successBox);

    m_import = new QPushButton(content);
    m_import->setObjectName(QStringLiteral("importButton"));
    m_import->setIcon(icons::icon(QStringLiteral("download"), theme::onBrandRed(), 18));
    theme::ZeryaTheme::makeRaised(m_import);
    v->addWidget(m_import);
    v->addWidget(hintLabel(QStringLiteral("Vous pouvez relancer autant de fois que nécessaire : une vente déjà "
                                          "reprise n'est jamais reprise deux fois. Si la reprise s'interrompt, "
                                          "relancez-la — elle repart d'où elle s'est arrêtée."),
                           content));
    v->addWidget(theme::ZeryaTheme::divider(content));
    m_categories = new QPushButton(QStringLiteral("Mettre à jour les catégories seulement"), content);
    m_categories->setObjectName(QStringLiteral("categoriesButton"));
    theme::ZeryaTheme::makeOutlined(m_categories);
    v->addWidget(m_categories);
    v->addWidget(hintLabel(QStringLiteral("Reprend la catégorie de chaque encaissement déjà enregistré d'après votre "
                                          "catalogue. À relancer après chaque rangement de références : le tableau "
                                          "de bord suit aussitôt. Aucune vente n'est importée, aucun montant n'est "
                                          "touché."),
                           content));
    v->addStretch(1);
    connect(m_import, &QPushButton::clicked, this, [this] { lancer(); });
    connect(m_categories, &QPushButton::clicked, this, [this] { lancerCategories(); });

    // An empty m_repository marks a refused screen, so this has to stay after the early return.
    m_repository.emplace(m_deps.tenantId, m_deps.documents, m_deps.client);
    rebuildChips();
    refresh();
}

QString DosraImportScreen::pointDeVente() const
{
    return m_point ? m_point->text() : QString();
}

void DosraImportScreen::setPointDeVente(const QString& text)
{
    if (m_point)
        m_point->setText(text);
}

// Replaces m_branches and m_points only once both reads have succeeded. If either fails, the
// former lists stay and the error is shown; the second read isn't tried after a failed first one.
QCoro::Task<void> DosraImportScreen::load()
{
    if (!m_repository)
        co_return;
    // The copy lives in the coroutine's frame, so the awaited call doesn't work through the
    // screen's member.
    const data::DosraImportRepository repository = *m_repository;
    const data::CityRepository cities(m_deps.tenantId, m_deps.documents);
    const Attempt<QList<models::City>> list = co_await attempt(this, cities.fetch());
    std::exception_ptr failure = list.error();
    if (list) {
        const Attempt<QMap<QString, QString>> remembered = co_await attempt(this, repository.pointsDeVente());
        failure = remembered.error();
        if (remembered) {
            m_branches.clear();
            m_points.clear();
            // Two sources fill m_points and the order decides which wins: the city's own idSuc
            // goes in first, then a remembered value overwrites it. A city carrying 268 with 300
            // remembered ends at 300. Cities with a blank name are left out.
            for (const models::City& city : *list) {
                const QString name = city.name.trimmed();
                if (name.isEmpty())
                    continue;
                m_branches << name;
                if (!city.idSuc.trimmed().isEmpty())
                    m_points.insert(name, city.idSuc.trimmed());
            }
            for (auto it = remembered->cbegin(); it != remembered->cend(); ++it)
                m_points.insert(it.key(), it.value());
        }
    }
    if (failure)
        m_error = errorText(failure);
    rebuildChips();
    refresh();
}

// Takes each chip's checked state from m_branch. A click toggles the checkable button by itself,
// so this rebuild is what unchecks the branch chosen before.
void DosraImportScreen::rebuildChips()
{
    if (!m_chipsLayout)
        return;
    while (auto* item = m_chipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& name : m_branches) {
        auto* chip = new QPushButton(name, m_chips);
        chip->setObjectName(QStringLiteral("branchChip"));
        chip->setCheckable(true);
        chip->setChecked(name == m_branch);
        connect(chip, &QPushButton::clicked, this, [this, name] { chooseBranch(name); });
        m_chipsLayout->addWidget(chip);
    }
    m_chipsLayout->addStretch(1);
}

// Ignored during a run. A branch with no known point gets an empty string, which clears the field
// so that the previous branch's number isn't used for this one.
void DosraImportScreen::chooseBranch(const QString& name)
{
    if (m_running)
        return;
    m_branch = name;
    setPointDeVente(m_points.value(name));
    rebuildChips();
    refresh();
}

// Moving one end past the other drags the other along: with an end of 10 March 2021, a start of 1
// May makes both 1 May. setAu() mirrors this.
void DosraImportScreen::setDu(const QDate& day)
{
    m_du = day;
    if (m_au < day)
        m_au = day;
    refresh();
}

void DosraImportScreen::setAu(const QDate& day)
{
    m_au = day;
    if (m_du > day)
        m_du = day;
    refresh();
}

void DosraImportScreen::pickDate(bool du)
{
    const std::optional<QDate> day =
        ui::pickDate(this, du ? QStringLiteral("Du") : QStringLiteral("Au"), du ? m_du : m_au, QDate(2015, 1, 1),
                     dosraToday());
    if (!day)
        return;
    if (du)
        setDu(*day);
    else
        setAu(*day);
}

// Three stages: store the point of sale, read the sales pages, correct the categories. A failure
// in any of them ends the run through fail(), so the summary appears only when all three
// succeeded.
QCoro::Task<void> DosraImportScreen::lancer()
{
    if (!m_repository || m_running)
        co_return;
    const QString point = pointDeVente().trimmed();
    if (m_branch.isEmpty() || point.isEmpty()) {
        m_error = QStringLiteral("Choisissez la succursale et saisissez son point de vente (id_suc).");
        refresh();
        co_return;
    }
    const data::DosraImportRepository repository = *m_repository;
    // Copied before the first await because setDu() and setAu() still work during a run; the
    // copies keep each page request on the same branch and period.
    const QString branch = m_branch;
    const QDate du = m_du;
    const QDate au = m_au;
    m_running = true;
    m_error.clear();
    m_success.clear();
    m_importees = m_deja = m_natives = m_recategorisees = 0;
    m_fraction.reset();
    m_progressText = QStringLiteral("Lecture des ventes chez Dosra…");
    refresh();
    const auto fail = [this](const std::exception_ptr& error) {
        m_running = false;
        m_progressText.clear();
        m_error = errorText(error);
        refresh();
    };
    // Done first, so a point that can't be stored stops the run before any sale is requested.
    // m_points follows only after success.
    const Attempt<void> kept = co_await attempt(this, repository.memoriserPointDeVente(branch, point));
    if (!kept) {
        fail(kept.error());
        co_return;
    }
    m_points.insert(branch, point);
    int index = 0;
    std::optional<int> total;
    int read = 0;
    for (;;) {
        const Attempt<data::DosraImportPage> page =
            co_await attempt(this, repository.importerPage(branch, du, point, index, au));
        if (!page) {
            fail(page.error());
            co_return;
        }
        // The first total a page gives stays the denominator, so the bar doesn't shift if a later
        // page reports another.
        if (!total)
            total = page->total;
        // Sales already present or set aside count as read too, otherwise a repeated import would
        // hardly move the bar. With a total of 200, a page of 90, 8 and 2 gives 100 read and a
        // fraction of 0.5.
        read += page->importees + page->deja + page->natives;
        m_importees += page->importees;
        m_deja += page->deja;
        m_natives += page->natives;
        // A total of 0, or none, gives no fraction, which avoids dividing by zero. The clamp holds
        // the bar at full when more is read than announced: 210 of 200 gives 1.0.
        if (total && *total >= 1) {
            m_fraction = std::clamp(static_cast<double>(read) / *total, 0.0, 1.0);
            m_progressText = QStringLiteral("%1 sur %2 vente(s)…").arg(read).arg(*total);
        } else {
            m_fraction.reset();
            m_progressText = total ? QStringLiteral("%1 sur %2 vente(s)…").arg(read).arg(*total)
                                   : QStringLiteral("%1 vente(s) lues…").arg(read);
        }
        refresh();
        ++index;
        if (page->fini)
            break;
    }
    const Attempt<void> recategorised = co_await attempt(this, boucleCategories());
    if (!recategorised) {
        fail(recategorised.error());
        co_return;
    }
    m_running = false;
    m_progressText.clear();
    m_success = QStringLiteral("%1 vente(s) reprises, %2 déjà présentes, %3 écartées (nées dans Zerya). "
                               "%4 opération(s) recatégorisées.")
                    .arg(m_importees)
                    .arg(m_deja)
                    .arg(m_natives)
                    .arg(m_recategorisees);
    refresh();
}

// Callers must check m_repository, set m_running and zero m_recategorisees first; nothing here
// does. A failed page leaves guarded() as an exception and travels out of this task to the
// caller's attempt().
QCoro::Task<void> DosraImportScreen::boucleCategories()
{
    const data::DosraImportRepository repository = *m_repository;
    m_progressText = QStringLiteral("Mise à jour des catégories…");
    m_fraction.reset();
    refresh();
    QString cursor;
    for (;;) {
        const data::RecategorizePage page = co_await guarded(this, repository.recategoriserPage(cursor));
        m_recategorisees += page.corrigees;
        m_progressText = QStringLiteral("Catégories : %1 opération(s) corrigée(s)…").arg(m_recategorisees);
        refresh();
        // An empty cursor is what requests the first page, so an empty page.after must end the
        // loop too: passing it on would start again from the beginning.
        if (page.fini || page.after.isEmpty())
            break;
        cursor = page.after;
    }
}

// Needs no branch, point or period. Both messages are cleared first and just one is set at the
// end.
QCoro::Task<void> DosraImportScreen::lancerCategories()
{
    if (!m_repository || m_running)
        co_return;
    m_running = true;
    m_error.clear();
    m_success.clear();
    m_recategorisees = 0;
    refresh();
    const Attempt<void> recategorised = co_await attempt(this, boucleCategories());
    m_running = false;
    m_progressText.clear();
    if (recategorised)
        m_success = QStringLiteral("%1 opération(s) recatégorisées.").arg(m_recategorisees);
    else
        m_error = errorText(recategorised.error());
    refresh();
}

void DosraImportScreen::refresh()
{
    if (m_import) {
        m_noBranch->setVisible(m_branches.isEmpty());
        m_chips->setEnabled(!m_running);
        m_point->setEnabled(!m_running);
        m_duTile->setEnabled(!m_running);
        m_auTile->setEnabled(!m_running);
        m_duTile->setText(QStringLiteral("Du\n") + m_du.toString(kDayFormat));
        m_auTile->setText(QStringLiteral("Au\n") + m_au.toString(kDayFormat));
        m_bar->setVisible(m_running);
        m_progress->setVisible(m_running);
        // The bar counts in thousandths, so 0.5 becomes 500. Qt draws a range of 0 to 0 as a busy
        // bar with no level, used while no fraction is known.
        if (m_fraction) {
            m_bar->setRange(0, 1000);
            m_bar->setValue(static_cast<int>(*m_fraction * 1000));
        } else {
            m_bar->setRange(0, 0);
        }
        m_progress->setText(m_progressText);
        m_errorBox->setText(m_error);
        m_successBox->setText(m_success);
        m_import->setText(m_running ? QStringLiteral("Reprise en cours…") : QStringLiteral("Reprendre l'historique"));
        m_import->setEnabled(!m_running);
        m_categories->setEnabled(!m_running);
    }
    // Outside the test above, so listeners are notified on a refused screen too.
    emit changed();
}

} // namespace zerya::ui::settings
