// The cash book's settings sheet and its report dialog.

#include "cash/ui/cash_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "cash/state/cash_report.h"
#include "catalogue/data/catalog_repository.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

// Builds one labelled switch and hands it back through out, because the caller needs the switch
// itself to read and lock it, while the returned row is what goes into the layout. Everything is
// parented to the row, so it goes when the row goes. The name lands on the switch, not on the row.
QWidget* cashReportSwitchRow(QWidget* parent, const QString& name, char16_t const* icon, const QString& title,
                             const QString& subtitle, bool on, ToggleSwitch** out)
{
    auto* row = new QWidget(parent);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    auto* glyph = new QLabel(row);
    // Keeps the raw icon pointer and draws from it again on a theme change, so icon must outlive
    // the row. Both callers pass a string literal, which does.
    theme::ZeryaTheme::follow(glyph, [glyph, icon] {
        glyph->setPixmap(icons::pixmap(QStringView(icon), theme::ZeryaTheme::current().hint, 22));
    });
    lay->addWidget(glyph, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* t = new QLabel(title, row);
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    texts->addWidget(t);
    auto* s = new QLabel(subtitle, row);
    s->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(s, theme::TextRole::hint);
    texts->addWidget(s);
    lay->addLayout(texts, 1);
    auto* sw = new ToggleSwitch(row);
    sw->setObjectName(name);
    sw->setChecked(on);
    lay->addWidget(sw, 0, Qt::AlignTop);
    *out = sw;
    return row;
}

// The wait while the report is made: neither Escape nor the window's
// close button ends it, only its "Annuler".
class CashReportProgress : public QDialog {
public:
    using QDialog::QDialog;
    // QDialog routes Escape and, while it is visible, its close event through reject(), so the
    // empty body leaves both without effect. It also means that close() called from code does not
    // end the dialog; CashReportProgressClose deletes it for that reason.
    void reject() override {}
};

// Closes the wait once the report is made, or when the screen goes first.
struct CashReportProgressClose {
    // The dialog is a child of the window, which may destroy it first; the QPointer then reads
    // null instead of dangling.
    QPointer<QDialog> dialog;
    void close() const
    {
        if (dialog)
            dialog->close();
        // Deleting is what really removes the wait, as its close() is swallowed by the empty
        // reject(). On a null pointer the delete does nothing, so close() may be called twice.
        delete dialog.data();
    }
    // rapport() holds this as a local, so leaving the coroutine by any path, or destroying its
    // frame while it is suspended, takes the wait down. After an explicit close() the pointer is
    // null and nothing is left to do here.
    ~CashReportProgressClose() { close(); }
};

} // namespace

// Reads the stored settings first, so that the switches open on the real values, then shows a
// sheet whose button writes both of them back in one go. The sheet's handlers work on copies and
// guarded pointers, since a write may end after the screen has gone.
QCoro::Task<void> CashScreen::ouvrirReglages()
{
    if (!m_book->repository())
        co_return;
    // A copy, used by the sheet's write later on, so that saving does not reach through the screen
    // or its book.
    const data::CashRepository repo = *m_book->repository();
    const Attempt<data::CashSettings> read = co_await attempt(this, repo.fetchSettings());
    if (!read)
        co_return; // unreadable settings: the sheet does not open
    const data::CashSettings settings = *read;
    QPointer<CashScreen> self(this);
    QPointer<state::AuthController> auth = m_deps.context.auth;
    // The company as it was when the sheet opened; the save compares it with the session of that
    // moment.
    const QString tenantId = m_book->tenantId();
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const SheetBuilder settingsSheet = [self, repo, settings, auth, tenantId](ZeryaSheet& sheet) {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("cashSettingsSheet"));
            auto* lay = new QVBoxLayout(box);
            lay->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
            auto* title = new QLabel(QStringLiteral("Réglages de la caisse"), box);
            QFont f = title->font();
            f.setBold(true);
            f.setPixelSize(theme::text::title);
            title->setFont(f);
            lay->addWidget(title);
            ToggleSwitch* approval = nullptr;
            ToggleSwitch* piece = nullptr;
            lay->addWidget(cashReportSwitchRow(
                box, QStringLiteral("cashSettingsApproval"), u"checklist",
                QStringLiteral("Valider les dépenses des agents"),
                QStringLiteral("Une dépense saisie par quelqu'un d'autre que vous n'entre PAS en caisse : elle attend "
                               "votre validation, et le solde ne bouge qu'à ce moment-là. Vos propres dépenses passent "
                               "toujours directement."),
                settings.expenseNeedsApproval, &approval));
            lay->addWidget(cashReportSwitchRow(
                box, QStringLiteral("cashSettingsPiece"), u"receipt_long",
                QStringLiteral("Pièce justificative obligatoire"),
                QStringLiteral("Le numéro du reçu ou de la souche devient exigé pour enregistrer une dépense. Coupé : "
                               "le champ reste proposé, mais facultatif."),
                settings.pieceRequired, &piece));
            auto* save = new QPushButton(QStringLiteral("Enregistrer"), box);
            save->setObjectName(QStringLiteral("cashSettingsSave"));
            theme::ZeryaTheme::makeRaised(save);
            lay->addWidget(save);
            auto* ring = new ProgressRing(18, 2, save);
            ring->setObjectName(QStringLiteral("cashSettingsBusy"));
            ring->move(12, 6);
            ring->hide();
            QPointer<ZeryaSheet> sheetPtr(&sheet);
            // Locks the switches as well as the button: what stays on view during the write is
            // what is being written, and a second click cannot start another write.
            const auto busy = [approval, piece, save, ring](bool on) {
                approval->setEnabled(!on);
                piece->setEnabled(!on);
                save->setEnabled(!on);
                ring->setVisible(on);
            };
            QObject::connect(save, &QPushButton::clicked, box, [=] {
                // The menu is offered to administrators only; the role is
                // read again here, as it may have changed since.
                const bool admin = auth && auth->user() && auth->user()->tenantId == tenantId
                                   && auth->user()->isAdmin();
                // Signed out, no longer an administrator, or administrator of another company:
                // each gives false. A sheet opened for company A, with the session since moved to
                // company B, is refused here even if the user administers B. The sheet stays open
                // with its switches as they were.
                if (!admin) {
                    SnackBar::failure(box, QStringLiteral("Enregistrement impossible : réservé aux administrateurs."));
                    return;
                }
                // Filled by position: the approval switch goes to the first field, the receipt
                // switch to the second. Changing the order of the fields in CashSettings would
                // swap the two settings.
                const data::CashSettings next{approval->isChecked(), piece->isChecked()};
                busy(true);
                // The repository and the settings come in as parameters, not captures: a
                // coroutine's parameters are copied into its frame, whereas a lambda's captures
                // die with the lambda, which is a local of the click handler.
                auto write = [](data::CashRepository r, data::CashSettings s) -> QCoro::Task<QString> {
                    try {
                        co_await r.saveSettings(s);
                    } catch (...) {
                        // An empty result means success to the callback below, so an error without
                        // a text must be given one; otherwise a failed write would close the sheet
                        // and announce that the settings were saved.
                        const QString why = errorText(std::current_exception());
                        co_return why.isEmpty() ? QStringLiteral("erreur inconnue") : why;
                    }
                    co_return QString();
                };
                // Bound to box: if the sheet's content is destroyed before the write ends, this
                // callback is not run.
                QCoro::connect(write(repo, next), box, [=](const QString& failure) {
                    if (failure.isEmpty()) {
                        if (sheetPtr)
                            sheetPtr->pop(true);
                        if (self)
                            SnackBar::showMessage(self, QStringLiteral("Réglages de la caisse enregistrés ✅"),
                                                  SnackKind::Success, 4000);
                        return;
                    }
                    // Reached on failure only, as the success path returns with the controls still
                    // locked. The switches keep the user's choice, so pressing the button again
                    // retries the same values.
                    busy(false);
                    SnackBar::failure(box, QStringLiteral("Enregistrement impossible : ") + failure);
                });
            });
            return box;
    };
    co_await showZeryaSheet(this, settingsSheet, options);
}

// Asks for the variant, then for the period, then builds the PDF behind a progress dialog and
// opens it. Giving up at either question leaves before anything is read for the report. The branch
// and the agent are not asked for: they are taken from the screen's current filters.
QCoro::Task<void> CashScreen::rapport()
{
    // The same three conditions under which redraw() enables the report button.
    if (!m_book->repository() || m_book->villes().isEmpty() || !m_book->seesTotals())
        co_return;

    // 1. The variant.
    SheetOptions variantOptions;
    variantOptions.showDragHandle = true;
    const SheetBuilder variantRows = [](ZeryaSheet& sheet) {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("cashReportVariantSheet"));
            auto* lay = new QVBoxLayout(box);
            lay->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::l);
            auto* title = new QLabel(QStringLiteral("Quel rapport de caisse ?"), box);
            title->setObjectName(QStringLiteral("cashReportVariantTitle"));
            QFont bold = title->font();
            bold.setBold(true);
            bold.setPixelSize(theme::text::title);
            title->setFont(bold);
            lay->addWidget(title);
            // The texts hold accents and go through fromUtf8 further down; the names are plain
            // ASCII, so Latin-1 is enough for them.
            const struct {
                const char* name;
                const char16_t* icon;
                const char* title;
                const char* subtitle;
                bool cashOnly;
            } rows[] = {
                {"cashReportCash", u"payments", "Espèces seulement",
                 "Le solde final doit correspondre au comptage du tiroir.", true},
                {"cashReportAll", u"account_balance", "Global, tous moyens", "Espèces, banque et monnaie mobile réunies.",
                 false},
            };
            for (const auto& r : rows) {
                auto* button = new QPushButton(icons::icon(QStringView(r.icon), theme::ZeryaTheme::current().hint, 22),
                                               QString::fromUtf8(r.title) + QLatin1Char('\n')
                                                   + QString::fromUtf8(r.subtitle),
                                               box);
                button->setObjectName(QString::fromLatin1(r.name));
                theme::ZeryaTheme::makeTextButton(button);
                // Copied out of the row, as r refers to an array that is gone by the time the
                // button is clicked.
                const bool cashOnly = r.cashOnly;
                QObject::connect(button, &QPushButton::clicked, box, [&sheet, cashOnly] { sheet.pop(cashOnly); });
                lay->addWidget(button);
            }
            return box;
    };
    const QVariant variant = co_await guarded(this, showZeryaSheet(this, variantRows, variantOptions));
    // Validity tells a dismissed sheet from an answer, not the value: the global report answers
    // false, which is still a valid QVariant. Testing toBool() here would take that choice for a
    // dismissal.
    if (!variant.isValid())
        co_return;
    const bool cashOnly = variant.toBool();

    // 2-3. The period, proposed from the screen's.
    const cash::Bornes proposed = bornesActuelles();
    // Held through shared pointers, as the click handlers and refresh each keep their own copy of
    // the captures: a day changed by one must be seen by the others, and by the request once the
    // dialog has closed.
    auto start = std::make_shared<QDate>(proposed.start.date());
    auto end = std::make_shared<QDate>(proposed.end.date());
    QDialog* dialog = alertDialog(this, QStringLiteral("cashReportPeriodDialog"),
                                  cashOnly ? QStringLiteral("Rapport espèces : période")
                                           : QStringLiteral("Rapport global : période"));
    {
        // The cast is unchecked: it relies on alertDialog() giving the dialog a QVBoxLayout.
        auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
        const QDate today = zerya::now().date();
        // The first of January three years back: on any day of 2025 the pickers start at 1 January
        // 2022. Today is their upper end.
        const QDate first(today.year() - 3, 1, 1);
        // A row: calendar icon and label on the left, the day in bold on the right.
        const auto dayRow = [dialog, lay](const QString& name, const QString& label) {
            auto* row = new QPushButton(dialog);
            row->setObjectName(name);
            theme::ZeryaTheme::makeTextButton(row);
            // The button has no text or icon of its own, and QPushButton takes its size from those
            // rather than from a layout placed inside it, so the height is set by hand.
            row->setMinimumHeight(40);
            auto* inside = new QHBoxLayout(row);
            inside->setContentsMargins(theme::space::s, 0, theme::space::s, 0);
            auto* icon = new QLabel(row);
            theme::ZeryaTheme::follow(icon, [icon] {
                icon->setPixmap(icons::pixmap(u"calendar_today", theme::ZeryaTheme::current().hint, 20));
            });
            inside->addWidget(icon);
            inside->addWidget(new QLabel(label, row));
            inside->addStretch(1);
            auto* day = new QLabel(row);
            day->setObjectName(name + QStringLiteral("Day"));
            QFont f = day->font();
            f.setBold(true);
            day->setFont(f);
            inside->addWidget(day);
            lay->addWidget(row);
            return std::pair{row, day};
        };
        const auto [startRow, startDay] = dayRow(QStringLiteral("cashReportStart"), QStringLiteral("Début"));
        const auto [endRow, endDayLabel] = dayRow(QStringLiteral("cashReportEnd"), QStringLiteral("Fin"));
        // Writes both rows at once, because picking one day may also move the other.
        const auto refresh = [=, startRow = startRow, startDay = startDay, endRow = endRow,
                              endDayLabel = endDayLabel] {
            startDay->setText(cash::jour(*start));
            endDayLabel->setText(cash::jour(*end));
            startRow->setProperty("day", *start);
            endRow->setProperty("day", *end);
        };
        refresh();
        // A cancelled picker returns nothing, and both days stay as they were.
        QObject::connect(startRow, &QPushButton::clicked, dialog, [=, start = start, end = end] {
            if (const auto d = pickDate(dialog, QStringLiteral("Début"), *start, first, today)) {
                *start = *d;
                // Keeps start <= end by dragging the end along. With 1 to 10 March on view,
                // picking 15 March as the start gives 15 to 15 March; picking 5 March leaves the
                // end on the 10th.
                if (*start > *end)
                    *end = *start;
                refresh();
            }
        });
        QObject::connect(endRow, &QPushButton::clicked, dialog, [=, start = start, end = end] {
            if (const auto d = pickDate(dialog, QStringLiteral("Fin"), *end, first, today)) {
                *end = *d;
                // The mirror case: with 10 to 20 March, picking 4 March as the end pulls the start
                // back to the 4th.
                if (*end < *start)
                    *start = *end;
                refresh();
            }
        });
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        auto* cancel = addDialogAction(actions, dialog, QStringLiteral("cashReportCancel"), QStringLiteral("Annuler"));
        auto* generate =
            addDialogAction(actions, dialog, QStringLiteral("cashReportGenerate"), QStringLiteral("Générer"));
        generate->setIcon(icons::icon(u"picture_as_pdf", theme::onBrandRed(), 18));
        theme::ZeryaTheme::makeFilled(generate);
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        QObject::connect(generate, &QPushButton::clicked, dialog, &QDialog::accept);
        lay->addLayout(actions);
    }
    // Left empty: the chosen days already sit in start and end, so nothing has to be fetched from
    // the dialog as it ends.
    const std::function<void(int)> cashNoRead;
    const int answer = co_await guarded(this, runAlertDialog(dialog, cashNoRead));
    if (answer != QDialog::Accepted)
        co_return;

    // 4. Progress that only its "Annuler" ends; it goes with the screen too.
    // A year of entries takes seconds: the bar follows the PDF's build.
    const auto building = std::make_shared<documents::PdfBuildProgress>();
    // Parented to the window and held by the closer from its first moment, so that no way out of
    // the coroutine leaves a modal dialog behind.
    const CashReportProgressClose progress{new CashReportProgress(window())};
    progress.dialog->setObjectName(QStringLiteral("cashReportProgress"));
    progress.dialog->setModal(true);
    progress.dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    {
        auto* lay = new QVBoxLayout(progress.dialog);
        auto* line = new QHBoxLayout;
        line->addWidget(new ProgressRing(24, 3, progress.dialog));
        line->addWidget(new QLabel(QStringLiteral("Génération du rapport…"), progress.dialog), 1);
        lay->addLayout(line);
        auto* bar = new QProgressBar(progress.dialog);
        bar->setObjectName(QStringLiteral("cashReportProgressBar"));
        // Counted in thousandths, which moves the bar more smoothly than whole percents: a
        // fraction of 0.425 becomes 425.
        bar->setRange(0, 1000);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setMinimumWidth(280);
        lay->addWidget(bar);
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        auto* stop = new QPushButton(QStringLiteral("Annuler"), progress.dialog);
        stop->setObjectName(QStringLiteral("cashReportProgressCancel"));
        theme::ZeryaTheme::makeTextButton(stop);
        actions->addWidget(stop);
        lay->addLayout(actions);
        // Read from the build's atomics: nothing crosses threads but numbers.
        auto* tick = new QTimer(progress.dialog);
        QObject::connect(tick, &QTimer::timeout, bar, [bar, building] {
            bar->setValue(static_cast<int>(building->fraction() * 1000));
        });
        // Ten readings a second. The timer is a child of the dialog and stops with it.
        tick->start(100);
        QDialog* wait = progress.dialog.data();
        // Cancelling only marks the build and hides the dialog. The coroutine is still waiting for
        // make() to end; it then deletes the dialog and finds the mark. A new report started
        // meanwhile has its own building object and is not touched by this one.
        QObject::connect(stop, &QPushButton::clicked, wait, [wait, building] {
            building->cancel();
            wait->hide();
        });
    }
    // show() rather than exec(): a nested event loop would hold the coroutine here, and the build
    // below would not start until the dialog had ended.
    progress.dialog->show();

    // Gathers all the report depends on before the build starts, so changing the branch or the
    // agent on the screen meanwhile does not alter a report in progress.
    cash::CashReportRequest request;
    request.cashOnly = cashOnly;
    request.start = *start;
    request.end = *end;
    request.city = m_ville;
    request.byUid = m_agentUid;
    request.queued = m_book->enFile();
    request.perimetre = this->perimetre();
    request.userName = m_book->name();
    request.progress = building;
    // A local of the coroutine, kept in its frame, so it lives until the await below is over.
    const data::CatalogRepository catalog(m_book->tenantId(), m_deps.documents);
    const Attempt<cash::CashReportDocument> made =
        co_await attempt(this, cash::CashReport::make(*m_book->repository(), catalog, std::move(request)));
    // Taken down before any outcome is shown, so that the modal wait does not cover or block the
    // failure message or the PDF.
    progress.close();
    // Cancelled: whatever the build came to, nothing is said or shown.
    if (building->cancelled())
        co_return;
    // Tested after the cancellation, so a build that ends in an error because it was cancelled is
    // not reported as a failure.
    if (!made) {
        SnackBar::showMessage(this, QStringLiteral("Rapport impossible : ") + errorText(made.error()),
                              SnackKind::Failure, 7000, true);
        co_return;
    }
    // Written to the temporary folder, then shown.
    co_await services::ouvrirPdf(this, made->bytes, made->name);
}

} // namespace zerya::ui
