/*
 * Builds the screen of received ads as a column of cards and lets the user name an ad or attach it
 * to a branch. The widget keeps only the search query. The ads come from the controller, whose
 * changed signal makes rebuild discard and redraw the whole list, and setQuery redraws the same
 * data under another filter. Naming and attaching are coroutines that first ask through a dialog
 * or sheet, then pass the answer to the controller, whose outcome messages become snack bars. A
 * user who may not manage ads gets a refusal text and none of the list widgets, a state that
 * attach, renommer and rebuild test for.
 */
#include "ads/ui/ad_sources_screen.h"

#include "ads/models/ad_access.h"
#include "ads/models/ad_sources.h"
#include "ads/state/ad_sources_controller.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/subscription.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

using models::AdSourceCard;

namespace {

// How long the left button must stay down on a link before the press copies it instead of opening
// it.
constexpr qint64 kAdSourcesLongPressMs = 500;
// QDialog uses 0 for Rejected and 1 for Accepted, so 2 can be mistaken for neither when the result
// is read.
constexpr int kAdSourcesRemoveName = 2; // the rename dialog's "Retirer le nom"

QLabel* adSourcesGlyph(QStringView name, const QColor& colour, int size, QWidget* parent)
{
    return icons::glyphLabel(name, colour, size, parent);
}

QLabel* adSourcesText(const QString& text, const QString& name, QWidget* parent)
{
    return plainText(text, parent, name);
}

// With a parent, the row becomes that widget's own layout. Without one, the caller must add it to
// another layout, which then owns it and gives its widgets their parent.
QHBoxLayout* adSourcesRow(QWidget* parent = nullptr)
{
    auto* h = parent ? new QHBoxLayout(parent) : new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(theme::space::s);
    return h;
}

// A tinted, bordered box.
QFrame* adSourcesBox(const QString& name, const QColor& colour, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    // The #name selector keeps the fill and border on this frame alone. A QLabel is a QFrame too,
    // so a bare QFrame rule would also draw a border around each text inside the box.
    theme::ZeryaTheme::styleWith(box, [name, colour](const theme::ThemeData&) {
        QColor fill = colour;
        // One colour serves twice: at 8 % opacity for the fill and at 45 % for the edge, so
        // callers choose a single hue.
        fill.setAlphaF(0.08);
        QColor edge = colour;
        edge.setAlphaF(0.45);
        return QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
            .arg(name, theme::css(fill), theme::css(edge))
            .arg(theme::radius::l);
    });
    return box;
}

// The ad's text, cut after two lines.
class AdSourcesTwoLines : public QLabel {
public:
    // The uncut text stays in m_full because text() holds only what fits at the current width.
    // Each refit starts again from m_full, so widening the label brings back words that a narrower
    // width had cut.
    AdSourcesTwoLines(QString text, QWidget* parent) : QLabel(parent), m_full(std::move(text))
    {
        setObjectName(QStringLiteral("adSourceBody"));
        setTextFormat(Qt::PlainText);
        // Cut by hand: a wrapping label would change its height under resizeEvent.
        setToolTip(m_full);
        // Without this, the label's minimum width would follow the text it shows now, and a label
        // fitted to a wide window could not shrink again.
        setMinimumWidth(1);
        // A provisional width, so that the label has text and a plausible height before its first
        // resize gives the real one.
        fit(400);
    }

    QString full() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit(width());
    }

private:
    // Breaks the text into at most two lines: the first ends where the layout breaks it, the
    // second receives all that remains and is elided to the width. "Promo\nKolwezi\nLundi" becomes
    // "Promo" above "Kolwezi Lundi", the latter cut with an ellipsis if it is too wide.
    void fit(int width)
    {
        const int w = std::max(1, width);
        QString flowing = m_full;
        // QTextLayout breaks lines at the Unicode line separator, not at a newline. The
        // replacement is one character for one, so positions found in the layout are also valid in
        // m_full, which is cut with them below.
        flowing.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(flowing, font());
        layout.beginLayout();
        QStringList lines;
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(w);
            // The first pass takes exactly one laid-out line. The second takes everything from its
            // start to the end of the text, since eliding needs the overflow in order to show that
            // something was cut.
            lines << (lines.isEmpty() ? m_full.mid(line.textStart(), line.textLength()) : m_full.mid(line.textStart()));
        }
        layout.endLayout();
        // Used as it is when the text fills fewer than two lines; simplified() also strips leading
        // and trailing blanks.
        QString shown = m_full.simplified();
        if (lines.size() == 2)
            shown = lines[0].simplified() + u'\n'
                  + QFontMetrics(font()).elidedText(lines[1].simplified(), Qt::ElideRight, w);
        // Setting the text invalidates the label's geometry and can bring on another resize.
        // Skipping an unchanged text stops fit and resizeEvent from feeding each other.
        if (shown != text())
            setText(shown);
    }

    QString m_full;
};

// The ad's link: a tap opens it, a long press (or a right click) copies it.
class AdSourcesLink : public QLabel {
public:
    // The two callbacks have the same type, so their order matters: first what a tap does, then
    // what a long press or right click does.
    AdSourcesLink(const QString& link, std::function<void()> onTap, std::function<void()> onCopy, QWidget* parent)
        : QLabel(link, parent), m_onTap(std::move(onTap)), m_onCopy(std::move(onCopy))
    {
        setObjectName(QStringLiteral("adSourceLink"));
        // The link is text received from outside, so it is shown literally and not interpreted as
        // rich text.
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        setMinimumWidth(1);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::infoBlue())));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting the press makes this label the mouse grabber. If it were ignored, the press
        // would pass to the parent and the matching release would not come here.
        event->accept();
        m_copied = false;
        if (event->button() == Qt::RightButton) {
            m_copied = true;
            m_onCopy();
            return;
        }
        // The timer is held in m_press, so it lasts no longer than the press. If it fires while
        // the button is still down, the link is copied at once, without waiting for the release.
        if (event->button() == Qt::LeftButton)
            m_press = Clock::current().singleShot(kAdSourcesLongPressMs, [this] {
                m_copied = true;
                m_onCopy();
            });
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Dropping the timer first keeps a short press from copying later. Released after 200 ms,
        // the link opens; held for 600 ms, it is copied at 500 and the release does nothing more.
        m_press = {};
        // The label keeps the mouse while the button is down, so a release outside it arrives here
        // too. The position test lets the user cancel by sliding off the link.
        if (event->button() == Qt::LeftButton && !m_copied && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    std::function<void()> m_onCopy;
    Subscription m_press;
    // True once the current press has copied the link. Each new press resets it, and the release
    // reads it so that one gesture does not both copy and open.
    bool m_copied = false;
};

QString adSourcesConfirmText(const QString& city)
{
    return QStringLiteral("Les contacts déjà arrivés par cette publicité seront rattachés à %1, et ceux que personne ne "
                          "suit encore seront confiés à l'agent de garde.\n\nLes conversations déjà rattachées à une "
                          "succursale, ou déjà suivies par un collègue, ne sont pas touchées.")
        .arg(city);
}

// Asks before contacts already received are caught up.
QCoro::Task<bool> adSourcesConfirm(QWidget* from, int routed, QString city)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("adAttachDialog"),
                                  QStringLiteral("Rattacher %1 contact(s) ?").arg(routed));
    // The cast relies on alertDialog having installed a QVBoxLayout. With another kind of layout
    // it would compile just the same and be undefined behaviour.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* text = adSourcesText(adSourcesConfirmText(city), QStringLiteral("adAttachText"), dialog);
    text->setMaximumWidth(520);
    lay->addWidget(text);
    lay->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("adAttachCancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("adAttachConfirm"), QStringLiteral("Rattacher"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    const int result = co_await runAlertDialog(dialog);
    // Only an explicit confirmation gives true; cancelling or closing the dialog in another way
    // counts as a no.
    co_return result == QDialog::Accepted;
}

// The name typed, an empty text to remove it, none when cancelled.
QCoro::Task<std::optional<QString>> adSourcesNameDialog(QWidget* from, QString name, QString headline)
{
    // Decides the dialog's title and whether it offers removal: an ad without a name has nothing
    // to remove.
    const bool named = !name.isEmpty();
    QDialog* dialog = alertDialog(from, QStringLiteral("adRenameDialog"),
                                  named ? QStringLiteral("Renommer") : QStringLiteral("Nommer cette publicité"));
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    lay->addWidget(sheetCaption(QStringLiteral("Nom de la publicité"), dialog));
    auto* field = new QLineEdit(name, dialog);
    field->setObjectName(QStringLiteral("adRenameField"));
    field->setPlaceholderText(QStringLiteral("Vidéo boutique — Kolwezi"));
    field->setMinimumWidth(360);
    lay->addWidget(field);
    const QString hint = headline.isEmpty()
                             ? QStringLiteral("Ce nom servira aussi dans le rapport de rentabilité et dans la recherche "
                                              "ci-dessus.")
                             : QStringLiteral("Titre transmis par Meta : « %1 ». Il reste affiché sous le nom. Ce nom "
                                              "servira aussi dans le rapport de rentabilité et dans la recherche.")
                                   .arg(headline);
    auto* note = sheetHint(hint, dialog);
    note->setObjectName(QStringLiteral("adRenameHint"));
    note->setMaximumWidth(480);
    lay->addWidget(note);
    lay->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("adRenameCancel"), QStringLiteral("Annuler"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (named) {
        auto* remove =
            addDialogAction(actions, dialog, QStringLiteral("adRenameRemove"), QStringLiteral("Retirer le nom"));
        // Ends the dialog with its own code, so that removing the name can be told from both
        // saving and cancelling.
        QObject::connect(remove, &QPushButton::clicked, dialog, [dialog] { dialog->done(kAdSourcesRemoveName); });
    }
    auto* save = addDialogAction(actions, dialog, QStringLiteral("adRenameSave"), QStringLiteral("Enregistrer"));
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    // Enter in the field saves, just like the button.
    QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    lay->addLayout(actions);
    field->setFocus();

    // The text is copied out by the callback given to runAlertDialog, so that nothing after the
    // await touches the field, which belongs to the dialog. The shared pointer keeps the string
    // valid for the callback on its own account.
    auto typed = std::make_shared<QString>();
    std::function<void(int)> read = [typed, field](int) { *typed = field->text(); };
    const int result = co_await runAlertDialog(dialog, std::move(read));
    if (result == kAdSourcesRemoveName)
        co_return QString();
    // Saving an emptied field returns an empty string, the same answer as the removal button. Only
    // nullopt means that nothing was decided.
    if (result == QDialog::Accepted)
        co_return *typed;
    co_return std::nullopt;
}

} // namespace

// Builds the bar and the controller for everyone, then stops early on a refusal. Otherwise it
// connects the signals, creates the widgets that rebuild works on, draws once and starts the first
// load; this order matters because a load can make the controller signal a change.
AdSourcesScreen::AdSourcesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("adSourcesScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* bar = new ZeryaAppBar(QStringLiteral("Publicités reçues"), {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        // Calling an empty std::function throws, hence the test: the callback is optional.
        if (m_deps.onBack)
            m_deps.onBack();
    });
    if (m_deps.tenant)
        bar->followWorkspace(m_deps.tenant);
    lay->addWidget(bar);

    const models::AppUser* user = m_deps.user ? &*m_deps.user : nullptr;
    std::optional<data::AdCampaignRepository> repository; // none: refused
    // Reading user->tenantId here relies on adsMayManage being false for a null user. The campaign
    // repository exists only for a user who passes this check.
    if (models::adsMayManage(user))
        repository.emplace(user->tenantId, m_deps.documents,
                           m_deps.client ? *m_deps.client : data::CallableClient());
    // Created on a refusal too, with no repository, so the accessors below can forward to it
    // without testing for null. It is a child of this widget and is deleted with it.
    m_controller = new state::AdSourcesController(std::move(repository), user ? user->tenantId : QString(), this);
    if (!m_controller->allowed()) {
        auto* refused = adSourcesText(QStringLiteral("Accès refusé : réservé à l'administrateur."),
                                      QStringLiteral("adSourcesRefused"), this);
        refused->setAlignment(Qt::AlignCenter);
        refused->setMargin(theme::space::xl);
        lay->addWidget(refused, 1);
        // From here on a refused screen has no list, search field or refresh button, listens to no
        // controller signal and loads nothing.
        return;
    }
    // The question the controller puts to the user before contacts already received are caught up.
    // It is given the number of contacts and the branch's name, and answers with a task that
    // yields the user's choice.
    m_controller->setDemandes({
        .confirmerRattrapage = [this](int routed, QString city) { return adSourcesConfirm(this, routed, std::move(city)); },
    });
    connect(m_controller, &state::AdSourcesController::changed, this, &AdSourcesScreen::rebuild);
    connect(m_controller, &state::AdSourcesController::succeeded, this,
            [this](const QString& text) { SnackBar::success(this, text); });
    connect(m_controller, &state::AdSourcesController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });

    // No pull gesture on a desktop: the bar's button reloads.
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("adSourcesRefresh"));
    m_refresh->setFlat(true);
    m_refresh->setToolTip(QStringLiteral("Actualiser"));
    // The icon is drawn in a colour read from the current theme, so it has to be drawn again when
    // the theme changes; a style sheet alone would not recolour it.
    theme::ZeryaTheme::follow(m_refresh, [refresh = m_refresh] {
        refresh->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    // The completion callback is empty because the redraw comes from the controller's changed
    // signal, not from the end of the task.
    connect(m_refresh, &QPushButton::clicked, this, [this] { QCoro::connect(load(), this, [] {}); });
    bar->addActionWidget(m_refresh);

    m_search = new ZeryaSearchField([this](const QString& text) { setQuery(text); },
                                    QStringLiteral("Chercher un nom, un titre, une succursale…"),
                                    QMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s), {}, this);
    m_search->setObjectName(QStringLiteral("adSourcesSearch"));
    m_searchRow = readableColumn(m_search, this);
    // Hidden until rebuild finds ads to search in.
    m_searchRow->hide();
    lay->addWidget(m_searchRow);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_listBox = new QWidget(scroll);
    m_listBox->setObjectName(QStringLiteral("adSourcesList"));
    m_list = new QVBoxLayout(m_listBox);
    m_list->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::xl);
    m_list->setSpacing(theme::space::m);
    scroll->setWidget(readableColumn(m_listBox, scroll));
    lay->addWidget(scroll, 1);

    // Draws the controller's starting state at once, so the screen is not blank while the first
    // load runs.
    rebuild();
    QCoro::connect(load(), this, [] {});
}

AdSourcesScreen::~AdSourcesScreen() = default;

bool AdSourcesScreen::allowed() const
{
    return m_controller->allowed();
}

bool AdSourcesScreen::loading() const
{
    return m_controller->loading();
}

QString AdSourcesScreen::error() const
{
    return m_controller->error();
}

// The reference leads into the controller's own list. Code that waits before using it needs a
// copy, as a reload can replace the content.
const QList<QVariantMap>& AdSourcesScreen::sources() const
{
    return m_controller->sources();
}

const QList<QVariantMap>& AdSourcesScreen::cities() const
{
    return m_controller->cities();
}

// Empty when no ad is being changed. carte compares it with the identifier of its ad to choose the
// card that shows the ring.
QString AdSourcesScreen::busyId() const
{
    return m_controller->busyId();
}

QCoro::Task<void> AdSourcesScreen::load()
{
    return m_controller->load();
}

// Offers the branches in a sheet, then passes the choice to the controller. The ad is taken by
// value because the card that started this can be destroyed by a rebuild while the sheet is open.
QCoro::Task<void> AdSourcesScreen::attach(QVariantMap ad)
{
    if (!allowed())
        co_return;
    const QString id = models::adSourceId(ad);
    // A copy, since the sheet shows these branches across an await during which a reload may
    // change the controller's list.
    const QList<QVariantMap> cities = m_controller->cities();

    SheetBuilder builder = [cities](ZeryaSheet& sheet) -> QWidget* {
        ZeryaSheet* s = &sheet;
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("adCitySheet"));
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
        v->setSpacing(theme::space::xs);
        auto* heading = adSourcesText(QStringLiteral("Quelle succursale reçoit les contacts de cette publicité ?"),
                                      QStringLiteral("adCitySheetTitle"), content);
        QFont f = heading->font();
        f.setBold(true);
        f.setPixelSize(theme::text::subtitle);
        heading->setFont(f);
        v->addWidget(heading);
        v->addSpacing(theme::space::s);
        // Adds one choice to the sheet. The helper captures by reference because it is used only
        // while the sheet is being built, whereas onTap runs later and so captures the sheet
        // pointer and the value by copy.
        const auto addRow = [&](const QString& name, QStringView icon, const QString& title, const QString& detail,
                                const QString& value) {
            auto* row = new TapFrame(content);
            row->setObjectName(name);
            // The same value that a tap returns, readable on the row itself.
            row->setProperty("cityId", value);
            row->setCursor(Qt::PointingHandCursor);
            theme::ZeryaTheme::styleWith(row, [name](const theme::ThemeData& t) {
                return QStringLiteral("QFrame#%1{border-radius:%2px;}QFrame#%1:hover{background:%3;}")
                    .arg(name)
                    .arg(theme::radius::m)
                    .arg(theme::css(t.inputFill));
            });
            auto* h = adSourcesRow(row);
            h->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
            h->setSpacing(theme::space::m);
            h->addWidget(adSourcesGlyph(icon, {}, 22, row), 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(theme::space::xxs);
            texts->addWidget(adSourcesText(title, QStringLiteral("adCityName"), row));
            if (!detail.isEmpty()) {
                auto* d = adSourcesText(detail, QStringLiteral("adCityAgents"), row);
                theme::ZeryaTheme::setTextRole(d, theme::TextRole::hint);
                texts->addWidget(d);
            }
            h->addLayout(texts, 1);
            row->onTap = [s, value] { s->pop(value); };
            v->addWidget(row);
        };
        for (const QVariantMap& city : cities)
            addRow(QStringLiteral("adCityRow"), u"apartment", city.value(QStringLiteral("name")).toString(),
                   models::adCityAgentsText(city), city.value(QStringLiteral("id")).toString());
        v->addWidget(theme::ZeryaTheme::divider(content));
        addRow(QStringLiteral("adDetachRow"), u"link_off", QStringLiteral("Ne rattacher à aucune succursale"), {},
               QStringLiteral(""));
        v->addStretch(1);
        return content;
    };
    SheetOptions options;
    options.showDragHandle = true;
    options.isScrollControlled = true;
    // What follows uses m_controller, so it relies on guarded(this, ...) not resuming here once
    // the screen is gone.
    const QVariant picked = co_await guarded(this, showZeryaSheet(this, std::move(builder), options));
    // The type is tested, not the text: a sheet closed without a choice yields no string, while
    // the detach row does return one, and that choice must still reach the controller.
    if (picked.typeId() != QMetaType::QString)
        co_return;
    QCoro::Task<void> attached = m_controller->attach(id, picked.toString());
    co_await guarded(this, std::move(attached));
}

// Prefills the dialog with the current name and shows the ad's own headline in the hint, then
// hands the result to the controller.
QCoro::Task<void> AdSourcesScreen::renommer(QVariantMap ad)
{
    if (!allowed())
        co_return;
    const AdSourceCard card = AdSourceCard::of(ad);
    const std::optional<QString> typed =
        co_await guarded(this, adSourcesNameDialog(this, card.name, card.headline));
    // Only a cancel stops here. An empty name goes on to the controller, where it stands for
    // removing the name.
    if (!typed)
        co_return;
    QCoro::Task<void> renamed = m_controller->rename(card.id, *typed);
    co_await guarded(this, std::move(renamed));
}

void AdSourcesScreen::setQuery(const QString& text)
{
    // The query is kept in the form adSourcesQuery returns, which serves the filter, the no-match
    // message and the test below. Typed text that it reduces to nothing therefore counts as no
    // search.
    m_query = models::adSourcesQuery(text);
    m_search->setTrailing(false, !m_query.isEmpty());
    rebuild();
}

// Redraws everything from the controller's state. A load in progress shows only the ring;
// otherwise the introduction is followed by one of four things, tested in this order: the error,
// the empty page, the no-match message or the cards.
void AdSourcesScreen::rebuild()
{
    // The list does not exist on a refused screen.
    if (!m_list)
        return;
    const QList<QVariantMap>& sources = m_controller->sources();
    const bool loading = m_controller->loading();
    m_refresh->setEnabled(!loading);
    // Depends on all the ads, not on those that match: a query without results must leave the
    // field visible so that it can be changed.
    m_searchRow->setVisible(!loading && !sources.isEmpty());
    // The old widgets and stretches must go first, since everything below is appended to the
    // layout.
    clearLayout(m_list);
    if (loading) {
        m_list->addStretch(1);
        auto* ring = new ProgressRing(28, 3, m_listBox);
        ring->setObjectName(QStringLiteral("adSourcesLoading"));
        m_list->addWidget(ring, 0, Qt::AlignHCenter);
        m_list->addStretch(1);
        // Emitted on this early exit as well as at the end, so listeners hear of the loading state
        // too.
        emit changed();
        return;
    }
    auto* intro = adSourcesText(
        QStringLiteral("Les publicités par lesquelles des contacts sont réellement arrivés. Rattachez-en une à une "
                       "succursale : ses prochains contacts iront automatiquement à l'agent de garde de cette "
                       "succursale, et ceux déjà reçus seront rattrapés."),
        QStringLiteral("adSourcesIntro"), m_listBox);
    theme::ZeryaTheme::setTextRole(intro, theme::TextRole::hint);
    m_list->addWidget(intro);
    // Looks at the complete list, so a search that leaves a single lookalike on screen does not
    // remove the warning.
    if (models::adSourcesSosies(sources))
        m_list->addWidget(avertissementSosies(m_listBox));

    const QList<QVariantMap> shown = models::adSourcesFiltrees(sources, m_query);
    const QString error = m_controller->error();
    // Tested before the empty list, because a failed load may leave no ads and the empty page
    // would then wrongly say that no contact came. An error also takes the place of any cards.
    if (!error.isEmpty()) {
        QFrame* box = adSourcesBox(QStringLiteral("adSourcesError"), theme::brandRed(), m_listBox);
        auto* h = adSourcesRow(box);
        h->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        auto* text = adSourcesText(error, QStringLiteral("adSourcesErrorText"), box);
        text->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
        h->addWidget(text, 1);
        m_list->addWidget(box);
    } else if (sources.isEmpty()) {
        m_list->addWidget(vide(m_listBox));
    } else if (shown.isEmpty()) {
        auto* none = adSourcesText(QStringLiteral("Aucune publicité ne correspond à « %1 ».").arg(m_query),
                                   QStringLiteral("adSourcesNoMatch"), m_listBox);
        none->setAlignment(Qt::AlignCenter);
        none->setMargin(theme::space::xl);
        m_list->addWidget(none);
    } else {
        for (const QVariantMap& ad : shown)
            m_list->addWidget(carte(ad, m_listBox));
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    m_list->addStretch(1);
    emit changed();
}

QWidget* AdSourcesScreen::avertissementSosies(QWidget* parent)
{
    const QColor orange = theme::warningOrange();
    QFrame* box = adSourcesBox(QStringLiteral("adSourcesSosies"), orange, parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    v->setSpacing(theme::space::s);
    auto* head = adSourcesRow();
    head->addWidget(adSourcesGlyph(u"info_outline", orange, 20, box));
    auto* title = adSourcesText(QStringLiteral("Plusieurs annonces ont le même visuel"),
                                QStringLiteral("adSourcesSosiesTitle"), box);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    head->addWidget(title, 1);
    v->addLayout(head);
    const QString text =
        QStringLiteral("Même titre, même texte, même vidéo pour des audiences différentes : Meta ne nous transmet rien "
                       "d'autre. Une fois que vous savez laquelle est laquelle, DONNEZ-LEUR UN NOM (l'icône à droite "
                       "du titre) : ce nom les distingue ici, dans la recherche, et dans le rapport de rentabilité. "
                       "Pour savoir laquelle vise quelle succursale :\n\n"
                       "1. Gestionnaire de publicités → onglet Publicités → Colonnes → Personnaliser → cochez "
                       "« Identifiant de la publicité ». Chaque ligne montre alors son id à côté de son audience et de "
                       "son budget.\n"
                       "2. Recoupez avec le lien et le nombre de contacts ci-dessous : à budget plus élevé, plus de "
                       "contacts.\n\n"
                       "Plus sûr encore : donnez à chaque annonce un message prérempli différent (« …votre annonce à "
                       "Kolwezi »). Le mot-clé de la succursale suffit alors au routage, et il survit à la recréation "
                       "de l'annonce — ce que l'identifiant ne fait pas.");
    auto* body = adSourcesText(text, QStringLiteral("adSourcesSosiesText"), box);
    QFont small = body->font();
    small.setPixelSize(theme::text::label);
    body->setFont(small);
    v->addWidget(body);
    return box;
}

// Shown only when loading has ended without an error and there is no ad at all; a search without
// results has its own message in rebuild.
QWidget* AdSourcesScreen::vide(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("adSourcesEmpty"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::xl, theme::space::xxl, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::m);
    auto* icon = adSourcesGlyph(u"campaign", {}, 64, box);
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = adSourcesText(QStringLiteral("Aucun contact venu d'une publicité"),
                                QStringLiteral("adSourcesEmptyTitle"), box);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(theme::text::subtitle);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* text = adSourcesText(QStringLiteral("Les publicités « Cliquer pour discuter » de Meta transmettent leur "
                                              "identifiant avec le premier message du contact. Cette liste se "
                                              "remplira dès le premier clic sur une de vos annonces."),
                               QStringLiteral("adSourcesEmptyText"), box);
    text->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(text, theme::TextRole::hint);
    v->addWidget(text);
    return box;
}

// Builds one card from top to bottom, leaving out the rows whose data is missing. The card is a
// snapshot: a new name, branch or busy state appears because rebuild creates another card.
QWidget* AdSourcesScreen::carte(const QVariantMap& ad, QWidget* parent)
{
    const AdSourceCard c = AdSourceCard::of(ad);
    const QString busyId = m_controller->busyId();
    // The first test matters for an ad without an identifier: its empty id would equal the empty
    // busyId, and the card would show a ring while nothing is running.
    const bool busy = !busyId.isEmpty() && busyId == c.id;

    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("adSourceCard"));
    card->setProperty("sourceId", c.id);
    theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#adSourceCard{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::xl);
    });
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    v->setSpacing(theme::space::s);

    // 1. The title, its naming button and the count.
    auto* head = adSourcesRow();
    auto* title = new ElidedLabel(c.titre(), card);
    title->setObjectName(QStringLiteral("adSourceTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(theme::text::body + 1);
    title->setFont(bold);
    head->addWidget(title);
    auto* rename = new QToolButton(card);
    rename->setObjectName(QStringLiteral("adSourceRename"));
    rename->setAutoRaise(true);
    rename->setCursor(Qt::PointingHandCursor);
    // Also decides the icon, the tooltip and whether the row with Meta's title appears.
    const bool named = !c.name.isEmpty();
    rename->setToolTip(named ? QStringLiteral("Renommer cette publicité") : QStringLiteral("Nommer cette publicité"));
    theme::ZeryaTheme::follow(rename, [rename, named] {
        rename->setIcon(icons::icon(named ? u"edit" : u"label_outline", theme::ZeryaTheme::current().hint, 18));
    });
    // Blocks only the card whose ad is being changed; the others keep their buttons.
    rename->setEnabled(!busy);
    // The handler keeps its own copy of the ad, as the reference passed to carte points into the
    // list that rebuild is walking through.
    connect(rename, &QToolButton::clicked, this, [this, ad] { QCoro::connect(renommer(ad), this, [] {}); });
    head->addWidget(rename);
    // The stretch comes after the button, so the pencil stays beside the title while the count is
    // pushed to the right edge.
    head->addStretch(1);
    auto* badge = new QLabel(c.badge(), card);
    badge->setObjectName(QStringLiteral("adSourceBadge"));
    badge->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:%3px;padding:%4px %5px;font-size:%6px;"
                                        "font-weight:bold;")
                             .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                             .arg(theme::radius::m)
                             .arg(theme::space::xxs)
                             .arg(theme::space::s)
                             .arg(theme::text::hint));
    head->addWidget(badge);
    v->addLayout(head);

    // 2. Meta's title under the given name.
    if (named && !c.headline.isEmpty()) {
        auto* row = adSourcesRow();
        row->addWidget(adSourcesGlyph(u"campaign", {}, 16, card));
        auto* headline = new ElidedLabel(c.headline, card);
        headline->setObjectName(QStringLiteral("adSourceHeadline"));
        QFont italic = headline->font();
        italic.setItalic(true);
        headline->setFont(italic);
        theme::ZeryaTheme::setTextRole(headline, theme::TextRole::hint);
        row->addWidget(headline, 1);
        v->addLayout(row);
    }

    // 3. The ad's text.
    if (!c.body.isEmpty())
        v->addWidget(new AdSourcesTwoLines(c.body, card));

    // 4. The identifier, copied by a tap.
    auto* idRow = new TapFrame(card);
    idRow->setObjectName(QStringLiteral("adSourceIdRow"));
    idRow->setCursor(Qt::PointingHandCursor);
    idRow->setToolTip(QStringLiteral("Copier l'identifiant"));
    auto* ih = adSourcesRow(idRow);
    ih->addWidget(adSourcesGlyph(u"tag", {}, 16, idRow));
    auto* idText = new QLabel(c.id, idRow);
    idText->setObjectName(QStringLiteral("adSourceId"));
    idText->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::setTextRole(idText, theme::TextRole::hint);
    ih->addWidget(idText);
    ih->addWidget(adSourcesGlyph(u"content_copy", {}, 14, idRow));
    ih->addStretch(1);
    // The tap comes after carte has returned, so it needs a copy that does not depend on the local
    // c.
    const QString id = c.id;
    idRow->onTap = [this, id] { copier(id, QStringLiteral("Identifiant copié")); };
    v->addWidget(idRow);

    // 5. The link.
    if (!c.link.isEmpty()) {
        auto* row = adSourcesRow();
        row->addWidget(adSourcesGlyph(u"open_in_new", theme::infoBlue(), 16, card));
        const QString link = c.link;
        // A link that may not be opened still gets its row: it can be copied, and a tap explains
        // why it does not open.
        const bool ouvrable = c.lienOuvrable();
        auto* label = new AdSourcesLink(
            link, [this, link, ouvrable] { ouvrirLien(link, ouvrable); },
            [this, link] { copier(link, QStringLiteral("Lien copié")); }, card);
        row->addWidget(label, 1);
        v->addLayout(row);
    }

    // 6. When the contacts came.
    const QString reception = c.reception(ad);
    if (!reception.isEmpty()) {
        auto* row = adSourcesRow();
        row->addWidget(adSourcesGlyph(u"schedule", {}, 16, card));
        auto* when = adSourcesText(reception, QStringLiteral("adSourceReception"), card);
        theme::ZeryaTheme::setTextRole(when, theme::TextRole::hint);
        row->addWidget(when, 1);
        v->addLayout(row);
    }

    // 7. The branch, and what changes it.
    auto* branch = adSourcesRow();
    const bool attached = !c.city.isEmpty();
    branch->addWidget(attached ? adSourcesGlyph(u"check_circle", theme::successGreen(), 18, card)
                               : adSourcesGlyph(u"warning_amber", theme::warningOrange(), 18, card));
    auto* branchText = adSourcesText(c.branche(), QStringLiteral("adSourceBranch"), card);
    if (!attached)
        branchText->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::warningOrange())));
    branch->addWidget(branchText, 1);
    // The ring replaces the button, so a second attachment cannot be started from this card while
    // one is running.
    if (busy) {
        auto* ring = new ProgressRing(18, 2, card);
        ring->setObjectName(QStringLiteral("adSourceBusy"));
        branch->addWidget(ring);
    } else {
        auto* change = new QPushButton(attached ? QStringLiteral("Changer") : QStringLiteral("Rattacher"), card);
        change->setObjectName(QStringLiteral("adSourceAttach"));
        // The filled button stands out on ads still without a branch; an attached ad gets the
        // quieter outlined one.
        if (attached)
            theme::ZeryaTheme::makeOutlined(change);
        else
            theme::ZeryaTheme::makeFilled(change);
        connect(change, &QPushButton::clicked, this, [this, ad] { QCoro::connect(attach(ad), this, [] {}); });
        branch->addWidget(change);
    }
    v->addLayout(branch);
    return card;
}

void AdSourcesScreen::ouvrirLien(const QString& link, bool ouvrable)
{
    // A link comes from the ad's sender: only a web page is opened.
    if (!ouvrable) {
        SnackBar::failure(this, QStringLiteral("Ce lien ne s'ouvre pas : seuls les liens web (http, https) sont "
                                               "acceptés."));
        return;
    }
    bool opened = false;
    // This runs inside a mouse event handler, and Qt does not support exceptions leaving one. A
    // throw is therefore treated like a link that did not open and gets the same message.
    try {
        opened = InAppBrowser::openExternally(QUrl(link));
    } catch (...) {
        opened = false;
    }
    if (!opened)
        SnackBar::failure(this, QStringLiteral("Impossible d'ouvrir le lien."));
}

// Shared by the identifier row and the link; the caller supplies the message, which says what was
// copied.
void AdSourcesScreen::copier(const QString& text, const QString& message)
{
    // QGuiApplication may return no clipboard, hence the test before writing.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    SnackBar::showMessage(this, message, SnackKind::Info, 2000);
}

} // namespace zerya::ui
