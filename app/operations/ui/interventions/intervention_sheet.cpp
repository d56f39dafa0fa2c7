/*
 * Records an intervention made for the client of a conversation, then assigns that conversation to
 * the technician and notifies the client if the settings ask for it. The form opens at once and
 * loads its suggestions and settings in two independent reads, each of which may fail without
 * blocking entry. save() copies what it needs from the form before its first wait, because the
 * work continues if the sheet is closed meanwhile. Its order is fixed: the record, the assignment
 * if needed, the notice, then the saved signal. InterventionSheet::show() turns that signal into a
 * true result.
 */
#include "operations/ui/interventions/intervention_sheet.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "sync/data/collaboration_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {


// The first letter of each sentence in capitals, as the user types.
QString intervFormSentenceCase(const QString& text)
{
    // Works on a copy and replaces characters one for one, so the text keeps its length. The
    // caller relies on this to put the cursor back where it was.
    QString out = text;
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter()) {
            c = c.toUpper();
            start = false;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?')) {
            start = true;
        } else if (!c.isSpace()) {
            // Spaces leave the flag alone, so "ok. fin" becomes "Ok. Fin". Any other character
            // that is not a letter uses it up: in "v2.5 mis" the dot raises the flag, the 5 lowers
            // it, and "mis" stays in small letters.
            start = false;
        }
    }
    return out;
}

// The first arg() call fills %1 to %4 with colours in a single pass; the next two fill the lowest
// marker left, so the vertical padding must come before the horizontal one.
QString intervFormSegmentStyle(const theme::ThemeData& t)
{
    return QStringLiteral("QPushButton{border:1px solid %1;padding:%5px %6px;color:%2;background:transparent;}"
                          "QPushButton:checked{border-color:%3;color:%3;background:%4;}")
        .arg(theme::css(t.divider), theme::css(t.onSurface), theme::css(theme::brandRed()),
             theme::css(theme::brandRed(0.12)))
        .arg(theme::space::s)
        .arg(theme::space::m);
}

} // namespace

// Matches the typed text anywhere in a suggestion, ignoring case and outer spaces, and keeps the
// order of the list. Typing " POSE" finds "Dépose du câble" as well as "Pose du routeur". Blank
// input returns the whole list. Accents count: "cable" does not find "câble".
QStringList interventionSuggestions(const QStringList& all, const QString& typed)
{
    const QString needle = typed.trimmed().toLower();
    if (needle.isEmpty())
        return all;
    QStringList out;
    for (const QString& s : all)
        if (s.toLower().contains(needle))
            out << s;
    return out;
}

// Any mode other than the remote one reads as "sur place", the same rule that redraw() applies to
// the two buttons. The three values are inserted by one arg() call, so a percent sign followed by
// a digit in a name is not taken for a marker.
QString interventionNoticeText(const QString& mode, const QString& technicianName, const QDate& day)
{
    const QString modeText =
        mode == QLatin1String(models::Intervention::kDistance) ? QStringLiteral("à distance") : QStringLiteral("sur place");
    return QStringLiteral("Bonjour, votre assistance du %1 (%2) a bien été enregistrée par %3. Si vous avez d'autres "
                          "questions ou une difficulté, n'hésitez pas à nous écrire ici. Merci !")
        .arg(models::dateTexte(day), modeText, technicianName);
}

// m_repository is initialised from m_deps, so m_deps has to stay declared before it in the class.
// The mode starts as on site.
InterventionForm::InterventionForm(InterventionFormDeps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_repository(m_deps.tenantId, m_deps.documents)
    , m_mode(QString::fromLatin1(models::Intervention::kSurPlace))
{
    setObjectName(QStringLiteral("interventionForm"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    root->setSpacing(theme::space::m);

    auto* title = new QLabel(QStringLiteral("Enregistrer une intervention"), this);
    title->setObjectName(QStringLiteral("interventionFormTitle"));
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    root->addWidget(title);
    const models::Conversation& c = m_deps.conversation;
    // A name made of spaces counts as missing. With phone "123", an unnamed contact shows as
    // "+123" and one named "Client A" as "Client A · +123".
    const QString who = c.contactName.trimmed().isEmpty() ? QStringLiteral("+") + c.phone
                                                          : c.contactName + QStringLiteral(" · +") + c.phone;
    auto* client = new QLabel(who, this);
    client->setObjectName(QStringLiteral("interventionFormClient"));
    // Contact names are data: without this, QLabel could detect markup in one and render it
    // instead of showing its characters.
    client->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::styleWith(client, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(t.hint)).arg(theme::text::label);
    });
    root->addWidget(client);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The group is exclusive by default, so checking one segment unchecks the other.
    auto* group = new QButtonGroup(this);
    // Builds one segment. The inner callbacks outlive this call, so they copy what they use: the
    // icon's name as a QString, since the parameter is a view, and the mode as a value. The outer
    // captures by reference serve during the constructor alone.
    const auto segment = [&](const QString& name, const QString& label, QStringView icon, const QString& value) {
        auto* b = new QPushButton(label, this);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::follow(b, [b, glyph = icon.toString()] {
            b->setIcon(icons::icon(glyph, theme::ZeryaTheme::current().onSurface, 18));
        });
        theme::ZeryaTheme::styleWith(b, intervFormSegmentStyle);
        group->addButton(b);
        segments->addWidget(b, 1);
        connect(b, &QPushButton::clicked, this, [this, value] { setMode(value); });
        return b;
    };
    m_onSite = segment(QStringLiteral("interventionModeSurPlace"), QStringLiteral("Sur place"), u"store",
                       QString::fromLatin1(models::Intervention::kSurPlace));
    m_remote = segment(QStringLiteral("interventionModeDistance"), QStringLiteral("À distance"), u"headset_mic",
                       QString::fromLatin1(models::Intervention::kDistance));
    root->addLayout(segments);

    auto* label = new QLabel(QStringLiteral("Description *"), this);
    root->addWidget(label);
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("interventionDescription"));
    m_description->setPlaceholderText(QStringLiteral("Ce qui a été fait chez le client"));
    m_description->setAccessibleName(QStringLiteral("Description *"));
    label->setBuddy(m_description);
    root->addWidget(m_description);
    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    // The popup shows the model as it is. The filtering is done beforehand by
    // interventionSuggestions(), which matches inside the text, whereas the completer's default is
    // to match its beginning.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->popup()->setObjectName(QStringLiteral("interventionSuggestions"));
    m_completer->popup()->setMaximumSize(420, 220);
    m_completer->popup()->setTextElideMode(Qt::ElideRight);
    m_description->setCompleter(m_completer);
    // textEdited is emitted for the user's typing and not for setText(), so correcting the
    // capitals in this handler does not call it again.
    connect(m_description, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString cased = intervFormSentenceCase(text);
        // The field is rewritten when a capital has really changed, since setText() also clears
        // the undo history and moves the cursor to the end.
        if (cased != text) {
            const int at = m_description->cursorPosition();
            m_description->setText(cased);
            m_description->setCursorPosition(at);
        }
        m_model->setStringList(interventionSuggestions(m_suggestions, cased));
        // With no match the model is empty and the popup is not asked to open.
        if (m_model->rowCount() > 0)
            m_completer->complete();
    });

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("interventionDescriptionError"));
    theme::ZeryaTheme::setTextRole(m_error, theme::TextRole::error);
    m_error->hide();
    root->addWidget(m_error);

    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("interventionNotice"));
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    auto* info = new QLabel(m_notice);
    theme::ZeryaTheme::follow(info, [info] {
        info->setPixmap(icons::pixmap(u"info_outline", theme::ZeryaTheme::current().hint, 16));
    });
    noticeRow->addWidget(info);
    auto* noticeText =
        new QLabel(QStringLiteral("Le client recevra une confirmation WhatsApp — réglage de l'entreprise."), m_notice);
    noticeText->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(noticeText, theme::TextRole::hint);
    noticeRow->addWidget(noticeText, 1);
    root->addWidget(m_notice);

    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("interventionSave"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumHeight(44);
    // This style is set once, without following the theme, because its colours are the brand's and
    // take no theme argument.
    m_save->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:%4px;font-weight:bold;}"
                                         "QPushButton:disabled{background:%3;}")
                              .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()),
                                   theme::css(theme::brandRed(0.5)))
                              .arg(theme::radius::m));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // While the suggestions are open, Return belongs to the completer. Without this test,
    // accepting a suggestion from the keyboard would also submit the form.
    connect(m_description, &QLineEdit::returnPressed, this, [this] {
        if (!m_completer->popup()->isVisible())
            save();
    });
    root->addWidget(m_save);

    // Needs all the widgets above to exist. The two loads that follow may end in either order, as
    // one fills m_suggestions and the other m_settings; until then the form works with the initial
    // values of both.
    redraw();
    m_description->setFocus();
    chargerSuggestions();
    chargerReglages();
}

InterventionForm::~InterventionForm() = default;

// A conversation without an expiry counts as closed, and so does one that expires at this very
// instant. With an end at 14:00, the window is open at 13:59 and closed at 14:00.
bool InterventionForm::windowOpen() const
{
    const std::optional<QDateTime>& end = m_deps.conversation.windowExpiresAt;
    return end && *end > zerya::now();
}

void InterventionForm::setMode(const QString& mode)
{
    // A save in progress has already copied the mode, so a change now would show a mode that
    // differs from the recorded one.
    if (m_busy)
        return;
    m_mode = mode;
    redraw();
}

QCoro::Task<void> InterventionForm::chargerSuggestions()
{
    const data::InterventionRepository repository = m_repository;
    const Attempt<QStringList> found = co_await attempt(this, repository.myDescriptions(m_deps.technicianUid));
    // Unread, the form works without suggestions.
    if (!found)
        co_return;
    m_suggestions = *found;
    // Filters by the text present now, because the user may have started typing while the read was
    // pending.
    m_model->setStringList(interventionSuggestions(m_suggestions, m_description->text()));
}

QCoro::Task<void> InterventionForm::chargerReglages()
{
    const data::InterventionRepository repository = m_repository;
    const Attempt<models::InterventionSettings> read = co_await attempt(this, repository.fetchSettings());
    // Unreadable settings: notify on, no template.
    if (!read)
        co_return;
    m_settings = *read;
    redraw();
}

// An empty text hides the label, which is how save() clears the message of an earlier attempt.
void InterventionForm::showError(const QString& text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Sets the form from m_mode, m_busy and m_settings. The description is made read-only during a
// save and not disabled, so its text can still be selected.
void InterventionForm::redraw()
{
    m_onSite->setChecked(m_mode != QLatin1String(models::Intervention::kDistance));
    m_remote->setChecked(m_mode == QLatin1String(models::Intervention::kDistance));
    m_onSite->setEnabled(!m_busy);
    m_remote->setEnabled(!m_busy);
    m_description->setReadOnly(m_busy);
    m_notice->setVisible(m_settings.notify);
    m_save->setEnabled(!m_busy);
    m_save->setText(m_busy ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer"));
    m_save->setIcon(m_busy ? QIcon() : icons::icon(u"check", theme::onBrandRed(), 18));
}

// Refuses a blank description before anything is written. From then on m_busy blocks a second
// click or Return until the work fails or the form closes.
QCoro::Task<void> InterventionForm::save()
{
    if (m_busy)
        co_return;
    const QString description = m_description->text().trimmed();
    if (description.isEmpty()) {
        showError(QStringLiteral("La description est obligatoire."));
        co_return;
    }
    m_busy = true;
    showError({});
    redraw();

    // The record, the assignment and the notice go on if the sheet closes.
    const QPointer<InterventionForm> self(this);
    const data::InterventionRepository repository = m_repository;
    const InterventionFormDeps deps = m_deps;
    const models::InterventionSettings settings = m_settings;
    // Copied along with the settings and deps so that the code after each wait reads locals, which
    // live in the coroutine's frame, and not members of a form that may be gone.
    const QString mode = m_mode;
    // Evaluated once, before the first wait, so that the choice to send and the notice's own flag
    // agree even if the window expires during the save.
    const bool open = windowOpen();
    // Messages about the notice may appear after the form has gone, so they need another widget:
    // the given host, or else the parent of the form's window. The pointer turns null if that
    // widget is destroyed too.
    QPointer<QWidget> host = deps.host ? deps.host : QPointer<QWidget>(window()->parentWidget());

    models::Intervention record;
    record.conversationId = deps.conversation.conversationId;
    record.clientName = deps.conversation.contactName;
    record.phone = deps.conversation.phone;
    record.mode = mode;
    record.description = description;
    record.byUid = deps.technicianUid;
    record.byName = deps.technicianName;
    record.at = zerya::now().toLocalTime();
    try {
        const QString id = co_await repository.add(record);
        Q_UNUSED(id);
        // An unassigned conversation compares as an empty string. For technician "u1", both no
        // assignee and "u2" lead to an assignment, while "u1" skips it.
        if (deps.conversation.assignedTo.value_or(QString()) != deps.technicianUid) {
            if (deps.assign) {
                co_await deps.assign(deps.conversation.conversationId, deps.technicianUid, deps.technicianName);
            } else {
                // Without a store in deps, the assignment goes through the process's own cloud
                // services.
                std::shared_ptr<cloud::DocumentStore> store =
                    deps.documents ? deps.documents : cloud::cloudServices().documents;
                const data::CollaborationRepository team(deps.tenantId, std::move(store));
                std::optional<QString> uid = deps.technicianUid;
                std::optional<QString> name = deps.technicianName;
                co_await team.assign(deps.conversation.conversationId, uid, name);
            }
        }
    } catch (...) {
        const QString failure = zerya::errorText(std::current_exception());
        endIfGone(self);
        m_busy = false;
        redraw();
        SnackBar::showMessage(this, QStringLiteral("Enregistrement impossible : ") + failure, SnackKind::Failure);
        co_return;
    }

    // With notices on, an open window is enough to send, and a closed one needs a template name.
    // Closed without a template, the message says that the client was not told. With notices off,
    // this whole step is skipped silently.
    if (settings.notify) {
        if (open || !settings.templateName.isEmpty()) {
            data::InterventionNotice notice;
            notice.conversationId = deps.conversation.conversationId;
            notice.text = interventionNoticeText(mode, deps.technicianName, zerya::now().toLocalTime().date());
            notice.technicianName = deps.technicianName;
            notice.windowOpen = open;
            notice.templateName = settings.templateName;
            notice.templateLang = settings.templateLang;
            // Has its own try because the record is already stored at this point. A failure here
            // is reported as a missing notification and the flow still reaches the saved signal,
            // so the form closes instead of inviting a second entry.
            try {
                const bool sent = co_await repository.sendNotice(notice);
                Q_UNUSED(sent);
            } catch (...) {
                const QString failure = zerya::errorText(std::current_exception());
                SnackBar::showMessage(host ? host.data() : nullptr,
                                      QStringLiteral("Intervention enregistrée, mais notification WhatsApp impossible : ")
                                          + failure,
                                      SnackKind::Failure, 6000, true);
            }
        } else {
            SnackBar::showMessage(host ? host.data() : nullptr,
                                  QStringLiteral("Intervention enregistrée — client non prévenu : aucun modèle "
                                                 "configuré par l'administrateur."),
                                  SnackKind::Partial, 6000);
        }
    }
    // The last check before using the form itself: everything above in the notice step worked on
    // locals and on host.
    endIfGone(self);
    emit saved();
}

// Parameters are taken by value because the coroutine suspends until the sheet closes. The context
// also becomes the host, so that late messages have a widget outside the form.
QCoro::Task<bool> InterventionSheet::show(QWidget* context, QString technicianName, QString technicianUid,
                                          models::Conversation conversation, QString tenantId,
                                          std::shared_ptr<cloud::DocumentStore> documents)
{
    InterventionFormDeps deps;
    deps.tenantId = std::move(tenantId);
    deps.conversation = std::move(conversation);
    deps.technicianUid = std::move(technicianUid);
    deps.technicianName = std::move(technicianName);
    deps.documents = std::move(documents);
    deps.host = context;
    SheetBuilder builder = [deps](ZeryaSheet& sheet) -> QWidget* {
        auto* form = new InterventionForm(deps);
        // Tying the connection to the sheet as context object means the captured reference is not
        // used after the sheet is destroyed.
        QObject::connect(form, &InterventionForm::saved, &sheet, [&sheet] { sheet.pop(true); });
        return form;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant result = co_await showZeryaSheet(context, builder, options);
    // An invalid result, from a sheet closed without a value, converts to false, so true means
    // that the form emitted its signal.
    co_return result.toBool();
}

} // namespace zerya::ui
