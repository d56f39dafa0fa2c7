/*
 * Lists the workspace requests behind a strip of status filters and opens each one in a sheet
 * where its status and internal note are edited. The list keeps what it shows in members (filter,
 * rows, error, loading flag) and redraws chips and body from them in rebuild(), so a change of
 * state ends in a redraw. Each read goes through charger(), whether it comes from the first
 * display, the menu, the retry button, a filter chip or a saved sheet. The sheet works on its own
 * copy of a request and closes with true after a save, which is what makes the list load again.
 */
#include "operator/ui/workspace_requests_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAction>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

// Counted in QString units, that is UTF-16: a character outside the basic plane, such as most
// emoji, takes two of the 800.
constexpr int kRequestNoteMax = 800;

// The status's icon on a disc of its colour at 15 %.
class RequestStatusDot : public QWidget {
public:
    // Keeps a copy of the status, colour included, so a dot goes on painting the colour it was
    // built with until the list is rebuilt.
    RequestStatusDot(const WorkspaceRequestStatus& status, QWidget* parent) : QWidget(parent), m_status(status)
    {
        setObjectName(QStringLiteral("requestStatusDot"));
        setProperty("status", status.key);
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The alpha goes on a copy: m_status.colour stays opaque for the glyph drawn over the
        // disc.
        QColor fill = m_status.colour;
        fill.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        // Rendered for the screen's pixel ratio but placed in logical pixels: (36 - 18) / 2 puts
        // the glyph 9 pixels from the left and the top.
        const QPixmap glyph = icons::pixmap(m_status.icon, m_status.colour, 18, devicePixelRatioF());
        p.drawPixmap((width() - 18) / 2, (height() - 18) / 2, glyph);
    }

private:
    WorkspaceRequestStatus m_status;
};

// Shared by the filter strip and the sheet. A checkable button flips its own state on a click
// before clicked() is emitted, so both users set the check again from their own state. The key is
// kept as a property, from which the sheet finds the chip to check.
QPushButton* requestChip(const QString& label, const QString& name, const QString& key, QWidget* parent)
{
    auto* chip = new QPushButton(label, parent);
    chip->setObjectName(name);
    chip->setProperty("statusKey", key);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
    return chip;
}

// The centred block of an empty or unreadable list.
QWidget* requestEmpty(const QString& icon, const QString& title, const QString& text, QPushButton* button,
                      const QString& name, QWidget* parent)
{
    // The name is also the prefix of the two labels' names: "requestsEmpty" gives
    // "requestsEmptyTitle" and "requestsEmptyText".
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::s);
    // This stretch and the equal one at the end share the spare height, which centres the block
    // vertically.
    v->addStretch(1);
    QColor light = theme::ZeryaTheme::current().hint;
    light.setAlphaF(0.5);
    v->addWidget(icons::glyphLabel(icon, light, 48, box), 0, Qt::AlignHCenter);
    QLabel* head = boldText(title, box, name + QStringLiteral("Title"), theme::text::subtitle);
    head->setAlignment(Qt::AlignCenter);
    v->addWidget(head);
    QLabel* body = plainText(text, box, name + QStringLiteral("Text"));
    body->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(body, theme::TextRole::muted);
    v->addWidget(body);
    // The button is optional. The caller may create it without a parent, since the box adopts it
    // here and deletes it with itself.
    if (button) {
        button->setParent(box);
        v->addSpacing(theme::space::s);
        v->addWidget(button, 0, Qt::AlignHCenter);
    }
    v->addStretch(1);
    return box;
}

} // namespace

QList<WorkspaceRequestStatus> workspaceRequestStatuses()
{
    // Built anew at each call because the colour of "rejected" comes from the current theme; a
    // static list would keep the theme of the first call. The order counts twice: chips are laid
    // out in it, and the first entry is the fallback for unknown keys.
    return {
        {QStringLiteral("new"), QStringLiteral("Nouvelle"), theme::brandRed(), QStringLiteral("fiber_new")},
        {QStringLiteral("contacted"), QStringLiteral("Contactée"), theme::warningOrange(),
         QStringLiteral("phone_in_talk")},
        {QStringLiteral("converted"), QStringLiteral("Convertie"), theme::successGreen(), QStringLiteral("check")},
        {QStringLiteral("rejected"), QStringLiteral("Écartée"), theme::ZeryaTheme::current().hint,
         QStringLiteral("close")},
    };
}

WorkspaceRequestStatus workspaceRequestStatus(const QString& key)
{
    const QList<WorkspaceRequestStatus> all = workspaceRequestStatuses();
    for (const WorkspaceRequestStatus& s : all)
        if (s.key == key)
            return s;
    // first() needs a list that isn't empty, and "new" must stay at its head: a key such as
    // "archived" matches nothing and is shown as "Nouvelle".
    return all.first();
}

QString workspaceRequestDate(const std::optional<QDateTime>& when, const QString& none)
{
    if (!when)
        return none;
    // Shown in the machine's time zone: a request stored at 23:30 UTC reads 00:30 on the next day
    // for an operator at UTC+1.
    return models::dateAHeureDeuxPointsTexte(when->toLocalTime());
}

// The list.

WorkspaceRequestsScreen::WorkspaceRequestsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("workspaceRequestsScreen"));
    // Points into m_deps, as the deps parameter has been moved from by now; null when there is no
    // user.
    const models::AppUser* user = m_deps.user ? &*m_deps.user : nullptr;
    // Shared rather than owned alone: the coroutines and the open sheet each hold a reference of
    // their own.
    m_repository = std::make_shared<data::SuperAdminRepository>(
        user, m_deps.client ? *m_deps.client : data::CallableClient());

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* options = new QToolButton(this);
    options->setObjectName(QStringLiteral("requestsOptions"));
    options->setAutoRaise(true);
    options->setToolTip(QStringLiteral("Options"));
    options->setPopupMode(QToolButton::InstantPopup);
    options->setIconSize(QSize(22, 22));
    theme::ZeryaTheme::follow(options, [options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    auto* menu = new QMenu(options);
    menu->setObjectName(QStringLiteral("requestsOptionsMenu"));
    // Created before the follow() below, whose function reads m_refreshAction to set its icon.
    m_refreshAction = menu->addAction(QStringLiteral("Actualiser la liste"));
    m_refreshAction->setObjectName(QStringLiteral("requestsRefresh"));
    theme::ZeryaTheme::follow(menu, [this] {
        m_refreshAction->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().onSurface, 20));
    });
    // A QCoro task starts running when it is called, so charger() is already under way when
    // connect() receives it. The empty callback is there because the result is read from the
    // members, not from the task.
    connect(m_refreshAction, &QAction::triggered, this, [this] {
        if (!m_loading)
            QCoro::connect(charger(), this, [] {});
    });
    options->setMenu(menu);

    auto* bar = new ZeryaAppBar(QStringLiteral("Demandes d'espace"), {options}, nullptr, m_deps.args.showBack, this);
    // onBack may be unset, and calling an empty function would throw.
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.args.onBack)
            m_deps.args.onBack();
    });
    lay->addWidget(bar);

    // A layout of its own for the chips, so that rebuild() can empty it without touching the bar
    // or the divider.
    m_filterSlot = new QVBoxLayout;
    m_filterSlot->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(m_filterSlot);
    lay->addWidget(theme::ZeryaTheme::divider(this));

    // Parent of whatever the body shows; rebuild() finds it again through m_body->parentWidget().
    // The stretch of 1 gives it all the height left under the filters.
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("requestsBody"));
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    lay->addWidget(holder, 1);

    // Needs the refresh action and both layouts, so it comes after them. m_loading starts true,
    // hence the first drawing is the loading page and not the empty list.
    rebuild();
    QCoro::connect(charger(), this, [] {});
}

WorkspaceRequestsScreen::~WorkspaceRequestsScreen() = default;

QCoro::Task<void> WorkspaceRequestsScreen::charger()
{
    // Numbers the load so that a late answer can be told apart. If load 1 is waiting when a chip
    // starts load 2, m_loads becomes 2; when load 1 answers, 1 != 2 and its rows are dropped, so
    // they can't appear under the other filter.
    const int number = ++m_loads;
    m_loading = true;
    m_error.clear();
    rebuild();
    // The coroutine's own reference keeps the repository alive during the wait, even if the screen
    // goes away.
    const std::shared_ptr<data::SuperAdminRepository> repository = m_repository;
    const Attempt<QList<models::WorkspaceRequest>> read =
        co_await attempt(this, repository->listWorkspaceRequests(m_filter));
    // The loading flag and the body are left as they are, since they belong to the later load.
    if (number != m_loads)
        co_return; // a later load is under way
    // A failure leaves the former rows in m_requests. They aren't drawn while m_error is set, but
    // the count on the "new" chip is still taken from them.
    if (read)
        m_requests = *read;
    else
        m_error = failureText(read.error());
    m_loading = false;
    rebuild();
}

// The key is taken by value: charger() clears the strip holding the chip whose lambda owns the
// string, and the coroutine still needs one of its own.
QCoro::Task<void> WorkspaceRequestsScreen::choisirFiltre(QString key)
{
    m_filter = key;
    co_await charger();
}

QCoro::Task<void> WorkspaceRequestsScreen::ouvrirDemande(int index)
{
    // The index was fixed when the row was drawn, and the list may have become shorter since; out
    // of range does nothing.
    if (index < 0 || index >= m_requests.size())
        co_return;
    // A copy, because a load finishing while the sheet is open replaces m_requests and would leave
    // a reference dangling.
    const models::WorkspaceRequest request = m_requests.at(index);
    const std::shared_ptr<data::SuperAdminRepository> repository = m_repository;
    // What the sheet will hand to the page it opens: that page gets a back arrow, and none of the
    // parameters this screen was opened with.
    ScreenArgs args = m_deps.args;
    args.showBack = true;
    args.params.clear();
    // Captures values and not this, so the sheet can be built without reading the list screen.
    SheetBuilder builder = [repository, request, args](ZeryaSheet&) -> QWidget* {
        return new WorkspaceRequestSheet(repository, request, args);
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    // The sheet pops true after a save. An invalid QVariant converts to false, so a sheet closed
    // without a result leaves the list as it is.
    const QVariant saved = co_await guarded(this, showZeryaSheet(this, std::move(builder), options));
    if (saved.toBool())
        co_await charger();
}

// Built again at each rebuild(), because both the checked chip and the count depend on the last
// load.
QWidget* WorkspaceRequestsScreen::filters(QWidget* parent)
{
    auto* strip = new QScrollArea(parent);
    strip->setObjectName(QStringLiteral("requestsFilters"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setFixedHeight(50);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StripScroller::install(strip);
    auto* row = new QWidget(strip);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    h->setSpacing(theme::space::s);
    // Counts among the rows loaded, not among all requests. Three new rows give "Nouvelle (3)"; if
    // the current filter brought back none, the label stays plain "Nouvelle".
    const int fresh = int(std::count_if(m_requests.begin(), m_requests.end(),
                                        [](const models::WorkspaceRequest& r) { return r.isNew(); }));
    // The null key goes with "Toutes". m_filter starts out null as well, so this chip is the one
    // checked at first.
    QList<std::pair<QString, QString>> keys{{QString(), QStringLiteral("Toutes")}};
    for (const WorkspaceRequestStatus& s : workspaceRequestStatuses())
        keys.append({s.key, s.key == u"new" && fresh > 0 ? QStringLiteral("%1 (%2)").arg(s.label).arg(fresh)
                                                          : s.label});
    for (const auto& [key, label] : keys) {
        QPushButton* chip = requestChip(label, QStringLiteral("requestsFilter"), key, row);
        chip->setChecked(key == m_filter);
        // The key is copied into the lambda, as the binding refers to a list that ends with this
        // function.
        connect(chip, &QPushButton::clicked, this, [this, chip, k = key] {
            // Undoes the button's own flip: a tap on the selected chip would otherwise uncheck it.
            // It must come before choisirFiltre(), whose load clears the strip and this chip with
            // it.
            chip->setChecked(k == m_filter);
            QCoro::connect(choisirFiltre(k), this, [] {});
        });
        h->addWidget(chip);
    }
    // Takes the spare width, so the chips stay packed on the left.
    h->addStretch(1);
    strip->setWidget(row);
    return strip;
}

// The index is the request's place in m_requests and is what a tap passes on. It holds for the
// rows of this drawing, which is why each new list is drawn with new tiles.
QWidget* WorkspaceRequestsScreen::tile(const models::WorkspaceRequest& r, int index, QWidget* parent)
{
    auto* row = new TapFrame(parent);
    row->setObjectName(QStringLiteral("requestRow"));
    row->setProperty("requestId", r.id);
    row->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    h->setSpacing(theme::space::m);
    h->addWidget(new RequestStatusDot(workspaceRequestStatus(r.status), row), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* company = new ElidedLabel(r.company, row);
    company->setObjectName(QStringLiteral("requestCompany"));
    QFont f = company->font();
    f.setWeight(QFont::DemiBold);
    company->setFont(f);
    texts->addWidget(company);
    auto* who = new ElidedLabel(r.contactName + QStringLiteral(" · ") + r.phone, row);
    who->setObjectName(QStringLiteral("requestContact"));
    texts->addWidget(who);
    // The empty replacement text is never used, since createdAt has just been tested.
    auto* when = plainText(r.createdAt ? QStringLiteral("Demandé le ") + workspaceRequestDate(r.createdAt, {})
                                       : QStringLiteral("Date inconnue"),
                           row, QStringLiteral("requestDate"));
    theme::ZeryaTheme::setTextRole(when, theme::TextRole::hint);
    texts->addWidget(when);
    h->addLayout(texts, 1);
    // A form sent once, or with no count, gets the plain chevron; from the second sending the row
    // shows "×2" and so on.
    if (r.attempts <= 1) {
        h->addWidget(icons::glyphLabel(u"chevron_right", QColor(), 22, row));
    } else {
        auto* times = new QLabel(QStringLiteral("×%1").arg(r.attempts), row);
        times->setObjectName(QStringLiteral("requestAttempts"));
        // Chained arg() calls each fill the lowest number left, so they must stay in the order
        // colour, radius, font size.
        theme::ZeryaTheme::styleWith(times, [](const theme::ThemeData& t) {
            return QStringLiteral("QLabel{border:1px solid %1;border-radius:%2px;padding:2px 8px;font-size:%3px;}")
                .arg(theme::css(t.divider))
                .arg(theme::radius::pill)
                .arg(theme::text::hint);
        });
        h->addWidget(times, 0, Qt::AlignVCenter);
    }
    row->onTap = [this, index] { QCoro::connect(ouvrirDemande(index), this, [] {}); };
    return row;
}

// Throws away the chips and the body and builds them again from the members. The order of the
// tests matters: rows of the previous load are still there during a load and after a failure, so
// loading is tested first, then the error, and only then the rows.
void WorkspaceRequestsScreen::rebuild()
{
    m_refreshAction->setEnabled(!m_loading);
    clearLayout(m_filterSlot);
    m_filterSlot->addWidget(filters(this));
    clearLayout(m_body);
    QWidget* holder = m_body->parentWidget();
    if (m_loading) {
        m_body->addWidget(loadingPage(holder, QStringLiteral("requestsLoading")));
    } else if (!m_error.isEmpty()) {
        // Has no parent yet: requestEmpty() puts it in its box.
        auto* retry = new QPushButton(QStringLiteral("Réessayer"));
        retry->setObjectName(QStringLiteral("requestsRetry"));
        theme::ZeryaTheme::makeFilled(retry);
        // Needs no test of m_loading, as this button is only built when no load is running.
        connect(retry, &QPushButton::clicked, this, [this] { QCoro::connect(charger(), this, [] {}); });
        m_body->addWidget(requestEmpty(QStringLiteral("error_outline"), QStringLiteral("Lecture impossible"), m_error,
                                       retry, QStringLiteral("requestsFailure"), holder));
    } else if (m_requests.isEmpty()) {
        // Also what a filter without any match shows.
        m_body->addWidget(requestEmpty(QStringLiteral("inbox"), QStringLiteral("Aucune demande"),
                                       QStringLiteral("Les entreprises qui remplissent « Demander mon espace » depuis "
                                                      "l'écran de connexion apparaissent ici."),
                                       nullptr, QStringLiteral("requestsEmpty"), holder));
    } else {
        auto* scroll = new QScrollArea(holder);
        scroll->setObjectName(QStringLiteral("requestsList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget(scroll);
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        // Dividers go between rows only: three rows get two.
        for (int i = 0; i < m_requests.size(); ++i) {
            if (i > 0)
                v->addWidget(theme::ZeryaTheme::divider(content));
            v->addWidget(tile(m_requests.at(i), i, content));
        }
        // Keeps a short list at the top instead of spreading its rows over the height.
        v->addStretch(1);
        scroll->setWidget(readableColumn(content, scroll));
        m_body->addWidget(scroll);
    }
    // Comes last, so a listener finds the body in agreement with requests() and error(). A load
    // that isn't overtaken emits twice: at its start with loading() true, and at its end with
    // false.
    emit changed();
}

// The sheet of one request.

WorkspaceRequestSheet::WorkspaceRequestSheet(std::shared_ptr<data::SuperAdminRepository> repository,
                                             models::WorkspaceRequest request, ScreenArgs args, QWidget* parent)
    : QWidget(parent), m_repository(std::move(repository)), m_request(std::move(request)), m_args(std::move(args)),
      m_status(m_request.status)
{
    // m_status is initialised from m_request and not from the parameter, which has been moved
    // from. This relies on m_request being declared before m_status in the class.
    setObjectName(QStringLiteral("workspaceRequestSheet"));
    const models::WorkspaceRequest& r = m_request;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::s);
    v->addWidget(boldText(r.company, this, QStringLiteral("requestSheetCompany"), theme::text::title));
    v->addSpacing(theme::space::xs);

    // The flag after the value asks row() for a "Copier" button; the e-mail and the phone numbers
    // have one.
    v->addWidget(row(QStringLiteral("person"), QStringLiteral("Contact"), r.contactName, false,
                     QStringLiteral("requestContactRow"), this));
    v->addWidget(row(QStringLiteral("email"), QStringLiteral("E-mail"), r.email, true,
                     QStringLiteral("requestEmailRow"), this));
    v->addWidget(row(QStringLiteral("phone"), QStringLiteral("Téléphone"), r.phone, true,
                     QStringLiteral("requestPhoneRow"), this));
    if (!r.whatsappNumber.isEmpty())
        v->addWidget(row(QStringLiteral("chat"), QStringLiteral("Numéro WhatsApp"), r.whatsappNumber, true,
                         QStringLiteral("requestWhatsAppRow"), this));
    // This row stays when the date is missing, with a dash as its value.
    v->addWidget(row(QStringLiteral("event"), QStringLiteral("Demandé le"),
                     workspaceRequestDate(r.createdAt, QStringLiteral("—")), false, QStringLiteral("requestDateRow"),
                     this));
    // Same threshold as the list's "×" mark: nothing for a single sending, "3 envois du
    // formulaire" for three.
    if (r.attempts > 1)
        v->addWidget(row(QStringLiteral("repeat"), QStringLiteral("Relances"),
                         QStringLiteral("%1 envois du formulaire").arg(r.attempts), false,
                         QStringLiteral("requestAttemptsRow"), this));
    v->addWidget(row(r.acceptedTerms ? QStringLiteral("verified_user") : QStringLiteral("remove_moderator"),
                     QStringLiteral("Conditions"),
                     r.acceptedTerms ? QStringLiteral("Acceptées à la demande")
                                     : QStringLiteral("NON acceptées (anomalie)"),
                     false, QStringLiteral("requestTermsRow"), this));
    if (r.handledByEmail)
        v->addWidget(row(QStringLiteral("badge"), QStringLiteral("Traité par"), *r.handledByEmail, false,
                         QStringLiteral("requestHandledRow"), this));

    if (!r.note.isEmpty()) {
        v->addSpacing(theme::space::s);
        v->addWidget(boldText(QStringLiteral("Message du demandeur"), this, QStringLiteral("requestNoteTitle"),
                              theme::text::label));
        auto* box = new QFrame(this);
        box->setObjectName(QStringLiteral("requestNoteBox"));
        // The selector names the box because QLabel derives from QFrame: a bare QFrame rule would
        // also give the note's label the background and the rounded corners.
        theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
            return QStringLiteral("QFrame#requestNoteBox{background:%1;border-radius:%2px;}")
                .arg(theme::css(t.surfaceHighest))
                .arg(theme::radius::l);
        });
        auto* bv = new QVBoxLayout(box);
        bv->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        bv->addWidget(plainText(r.note, box, QStringLiteral("requestNote")));
        v->addWidget(box);
    }

    v->addSpacing(theme::space::s);
    v->addWidget(boldText(QStringLiteral("Où en est cette demande ?"), this, QStringLiteral("requestStatusTitle"),
                          theme::text::label));
    auto* chips = new QWidget(this);
    auto* flow = new FlowLayout(chips, theme::space::s);
    flow->setContentsMargins(0, 0, 0, 0);
    // No chip is checked here; the refresh() at the end of the constructor does it for all of
    // them.
    for (const WorkspaceRequestStatus& s : workspaceRequestStatuses()) {
        QPushButton* chip = requestChip(s.label, QStringLiteral("requestStatusChip"), s.key, chips);
        connect(chip, &QPushButton::clicked, this, [this, k = s.key] { choisirStatut(k); });
        flow->addWidget(chip);
        m_chips << chip;
    }
    v->addWidget(chips);

    auto* noteLabel = plainText(QStringLiteral("Note interne"), this, QStringLiteral("requestInternalNoteLabel"));
    theme::ZeryaTheme::setTextRole(noteLabel, theme::TextRole::hint);
    v->addWidget(noteLabel);
    m_note = new QPlainTextEdit(r.internalNote, this);
    m_note->setObjectName(QStringLiteral("requestInternalNote"));
    m_note->setPlaceholderText(QStringLiteral("Visible de nous seuls (jamais du client)."));
    growWithLines(m_note, 2, 3, 2 * theme::space::m);
    v->addWidget(m_note);
    auto* counter = plainText({}, this, QStringLiteral("requestInternalNoteCount"));
    counter->setAlignment(Qt::AlignRight);
    theme::ZeryaTheme::setTextRole(counter, theme::TextRole::hint);
    // Holds the note to its maximum after each change: a paste that makes 900 units is cut to the
    // first 800 and the cursor goes to the end. setPlainText() also drops the undo history, so it
    // is called only when there is something to cut.
    const auto limit = [this, counter] {
        const QString text = m_note->toPlainText();
        if (text.size() > kRequestNoteMax) {
            // Without the blocker, setPlainText() would emit textChanged and enter this function
            // again.
            const QSignalBlocker block(m_note);
            m_note->setPlainText(text.left(kRequestNoteMax));
            m_note->moveCursor(QTextCursor::End);
        }
        // Reads the editor again, as the text may just have been cut: the counter then shows
        // 800/800.
        counter->setText(QStringLiteral("%1/%2").arg(m_note->toPlainText().size()).arg(kRequestNoteMax));
    };
    connect(m_note, &QPlainTextEdit::textChanged, this, limit);
    // Run once by hand for the text given at construction, which was set before the connection
    // existed: it fills the counter and cuts a stored note that is too long.
    limit();
    v->addWidget(counter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(theme::space::m);
    m_create = new QPushButton(QStringLiteral("Créer l'entreprise"), this);
    m_create->setObjectName(QStringLiteral("requestCreateWorkspace"));
    theme::ZeryaTheme::makeOutlined(m_create);
    theme::ZeryaTheme::follow(m_create, [b = m_create] {
        b->setIcon(icons::icon(u"business", theme::brandRed(), 18));
    });
    // Passes on the arguments prepared by the list and nothing of the request. A status or note
    // just changed is sent by the save button alone.
    connect(m_create, &QPushButton::clicked, this,
            [this] { openPage(QStringLiteral("OnboardingScreen"), m_args, this); });
    buttons->addWidget(m_create, 1);
    m_save = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_save->setObjectName(QStringLiteral("requestSave"));
    theme::ZeryaTheme::makeFilled(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    buttons->addWidget(m_save, 1);
    v->addLayout(buttons);
    v->addStretch(1);
    // Must come last: it reaches the chips, the note and both buttons.
    refresh();
}

WorkspaceRequestSheet::~WorkspaceRequestSheet() = default;

QWidget* WorkspaceRequestSheet::row(const QString& icon, const QString& label, const QString& value, bool copy,
                                    const QString& name, QWidget* parent)
{
    // The name is the prefix of the children's names, and the raw value is also kept as a property
    // of the line.
    auto* line = new QWidget(parent);
    line->setObjectName(name);
    line->setProperty("value", value);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    h->setSpacing(theme::space::s);
    h->addWidget(icons::glyphLabel(icon, QColor(), 18, line), 0, Qt::AlignVCenter);
    QLabel* l = plainText(label, line, name + QStringLiteral("Label"));
    // Each row has its own layout, so a fixed label width is what lines the values up from one row
    // to the next.
    l->setFixedWidth(108);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    h->addWidget(l, 0, Qt::AlignVCenter);
    QLabel* val = plainText(value, line, name + QStringLiteral("Value"));
    val->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(val, 1, Qt::AlignVCenter);
    if (copy) {
        auto* button = new QPushButton(QStringLiteral("Copier"), line);
        button->setObjectName(name + QStringLiteral("Copy"));
        theme::ZeryaTheme::makeTextButton(button);
        // The value is captured by copy, because the parameter is a reference that ends with this
        // call.
        connect(button, &QPushButton::clicked, this, [this, value] {
            QGuiApplication::clipboard()->setText(value);
            SnackBar::showMessage(this, QStringLiteral("Copié"), SnackKind::Info, 4000);
        });
        h->addWidget(button, 0, Qt::AlignVCenter);
    }
    return line;
}

void WorkspaceRequestSheet::choisirStatut(const QString& key)
{
    // The chips are disabled during a save, but this method is public too: the status shown must
    // remain the one being sent.
    if (m_saving)
        return;
    // Changes the sheet only; nothing is sent before enregistrer().
    m_status = key;
    refresh();
}

QCoro::Task<void> WorkspaceRequestSheet::enregistrer()
{
    if (m_saving)
        co_return;
    // Set before the first wait, so a second call during the save returns at once instead of
    // sending the request twice.
    m_saving = true;
    refresh();
    const std::shared_ptr<data::SuperAdminRepository> repository = m_repository;
    // Status and note are read here, before the wait. The note is within the maximum already, and
    // trimming can only shorten it.
    const Attempt<void> saved = co_await attempt(
        this, repository->updateWorkspaceRequest(m_request.id, m_status, m_note->toPlainText().trimmed()));
    if (saved) {
        if (ZeryaSheet* sheet = ZeryaSheet::of(this)) {
            // The list's ouvrirDemande() waits for this value. m_saving stays true, so the
            // controls remain disabled while the sheet closes, and no member is touched after the
            // pop.
            sheet->pop(true);
            co_return;
        }
        // Shown outside a sheet there is nothing to close, so the form becomes editable again.
        m_saving = false;
        refresh();
        co_return;
    }
    // The chosen status and the note are kept, so the operator can press save again without
    // retyping.
    m_saving = false;
    refresh();
    SnackBar::failure(this, failureText(saved.error()));
}

void WorkspaceRequestSheet::refresh()
{
    // The one place that checks the chips. A stored status that is none of the four checks no
    // chip, although the list draws it as new, and it is sent back unchanged unless a chip is
    // chosen.
    for (QPushButton* chip : m_chips) {
        chip->setChecked(chip->property("statusKey").toString() == m_status);
        chip->setEnabled(!m_saving);
    }
    // Read-only rather than disabled: the text can still be selected during the save.
    m_note->setReadOnly(m_saving);
    m_create->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving);
    if (m_saving)
        m_save->setIcon(QIcon(ProgressRing::frame(16, 2, theme::onBrandRed(), 0)));
    else
        m_save->setIcon(icons::icon(u"check", theme::onBrandRed(), 18));
    emit changed();
}

QWidget* creerWorkspaceRequestsScreen(const ScreenArgs& args, QWidget* parent)
{
    WorkspaceRequestsScreen::Deps deps;
    // The user is taken once, when the page is created, and there is none without an auth
    // controller. The client is left unset, so the constructor makes a default one.
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.args = args;
    return new WorkspaceRequestsScreen(std::move(deps), parent);
}

} // namespace zerya::ui
