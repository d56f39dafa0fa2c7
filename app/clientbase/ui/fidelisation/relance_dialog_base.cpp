/*
 * Lays out a dialog that sends a follow-up message, to one client or to a category in batches, and
 * runs the send. A press on the send button starts envoyer(), which takes the request from
 * demande(), adds the common fields and awaits the repository. A failure leaves the dialog open
 * with its message; a batch with clients remaining updates the totals and waits for the next
 * press; otherwise the dialog closes and reports through the context widget and onDone.
 * updateView() redraws buttons, progress and error from the members, so it is called after each
 * change to them.
 */
#include "clientbase/ui/fidelisation/relance_dialog_base.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "clientbase/ui/fidelisation/fidelisation_colors.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* rdbHint(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    return l;
}

} // namespace

// Makes the frame common to the dialogs. The send button gets neither text nor icon here: both
// come from updateView(), which pret() registers with the theme.
RelanceDialogBase::RelanceDialogBase(QPointer<QWidget> context, data::FidelisationRepository repository,
                                     RelanceOptions options, const QString& title, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_repository(std::move(repository))
    , m_options(std::move(options))
{
    setWindowTitle(title);
    setMaximumWidth(kLargeurMax);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::m);
    lay->setSpacing(theme::space::m);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("relanceTitre"));
    heading->setWordWrap(true);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPixelSize(theme::text::title);
    heading->setFont(hf);
    lay->addWidget(heading);

    auto* scroll = new FittingScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, theme::space::xs, 0);
    column->setSpacing(theme::space::m);

    if (categorie()) {
        auto* note = new QLabel(
            RelanceDialogs::audienceNote(m_options.count, m_options.lost, m_options.workers), content);
        note->setObjectName(QStringLiteral("relanceAudience"));
        note->setWordWrap(true);
        QFont nf = note->font();
        nf.setWeight(QFont::DemiBold);
        note->setFont(nf);
        note->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
        note->setStyleSheet(QStringLiteral("#relanceAudience { background: %1; border-radius: %2px; }")
                                .arg(theme::css(fidelisation::grisBleu(0.12)))
                                .arg(theme::radius::m));
        column->addWidget(note);
    }

    // Left empty here: a slot for the message's own fields, between the audience note and the
    // batch size.
    m_champs = new QVBoxLayout();
    m_champs->setSpacing(theme::space::m);
    column->addLayout(m_champs);

    if (categorie()) {
        auto* lotLabel = new QLabel(QStringLiteral("Nombre à envoyer par lot"), content);
        theme::ZeryaTheme::setTextRole(lotLabel, theme::TextRole::caption);
        // m_lot and m_progression exist for a category only, which is why envoyer() and
        // updateView() test them before use.
        m_lot = new QLineEdit(QString::number(data::kLotRelanceDefaut), content);
        m_lot->setObjectName(QStringLiteral("relanceLot"));
        m_lot->setInputMethodHints(Qt::ImhDigitsOnly);
        auto* lotBox = new QVBoxLayout();
        lotBox->setSpacing(theme::space::xs);
        lotBox->addWidget(lotLabel);
        lotBox->addWidget(m_lot);
        lotBox->addWidget(
            rdbHint(QStringLiteral("L'envoi part par lots ; le suivant reprend là où celui-ci s'arrête."), content));
        column->addLayout(lotBox);
        m_progression = new QLabel(content);
        m_progression->setObjectName(QStringLiteral("relanceProgression"));
        m_progression->setWordWrap(true);
        QFont pf = m_progression->font();
        pf.setBold(true);
        m_progression->setFont(pf);
        column->addWidget(m_progression);
    }

    column->addStretch(1);
    scroll->setWidget(content);
    lay->addWidget(scroll, 1);

    // Outside the scrolled fields, over the buttons: seen at the press that failed.
    m_erreur = new QLabel(this);
    m_erreur->setObjectName(QStringLiteral("relanceErreur"));
    m_erreur->setWordWrap(true);
    m_erreur->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(fidelisation::rouge())));
    m_erreur->hide();
    lay->addWidget(m_erreur);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    m_annuler = new QPushButton(QStringLiteral("Annuler"), this);
    m_annuler->setObjectName(QStringLiteral("relanceAnnuler"));
    // Dialog buttons are auto-default in Qt, so Enter in a text field could press one. Turned off
    // on both buttons, lest Enter send or cancel by accident.
    m_annuler->setAutoDefault(false);
    theme::ZeryaTheme::makeTextButton(m_annuler);
    connect(m_annuler, &QPushButton::clicked, this, &QDialog::reject);
    m_envoyer = new QPushButton(this);
    m_envoyer->setObjectName(QStringLiteral("relanceEnvoyer"));
    m_envoyer->setAutoDefault(false);
    theme::ZeryaTheme::makeFilled(m_envoyer);
    // A clicked handler can't await, so the task is handed to QCoro. The empty continuation has
    // nothing to do: envoyer() updates the dialog itself.
    connect(m_envoyer, &QPushButton::clicked, this, [this] { QCoro::connect(envoyer(), this, [] {}); });
    actions->addWidget(m_annuler);
    actions->addWidget(m_envoyer);
    lay->addLayout(actions);
}

void RelanceDialogBase::pret()
{
    // The send button's icon takes the colours of the look of the moment.
    theme::ZeryaTheme::follow(m_envoyer, [this] { updateView(); });
}

// m_total tells whether a batch has already gone. With 50 sent and 70 left, the label reads
// "Envoyer les suivants (70 restants)".
QString RelanceDialogBase::texteBouton() const
{
    if (m_sending)
        return QStringLiteral("Envoi…");
    if (m_total < 1)
        return QStringLiteral("Envoyer");
    return QStringLiteral("Envoyer les suivants (") + QString::number(m_remaining) + QStringLiteral(" restants)");
}

void RelanceDialogBase::updateView()
{
    // The send button is the last of these widgets to be made, so once it exists the others used
    // below do too.
    if (!m_envoyer)
        return;
    const auto& th = theme::ZeryaTheme::current();
    m_envoyer->setText(texteBouton());
    if (m_sending)
        m_envoyer->setIcon(QIcon(ProgressRing::frame(16, 2, th.onPrimary, 90, devicePixelRatioF())));
    else
        m_envoyer->setIcon(icons::icon(u"send", th.onPrimary, 18));
    m_envoyer->setEnabled(!m_sending && peutEnvoyer());
    m_annuler->setEnabled(!m_sending);
    if (m_progression) {
        m_progression->setVisible(m_total > 0);
        m_progression->setText(ligneProgression());
    }
    m_erreur->setVisible(!m_error.isEmpty());
    m_erreur->setText(m_error);
}

// accept() and reject() both end here, Escape included, so m_closed is set however the dialog
// closes. envoyer() reads it after its wait.
void RelanceDialogBase::done(int result)
{
    m_closed = true;
    QDialog::done(result);
}

QCoro::Task<void> RelanceDialogBase::envoyer()
{
    // m_sending is set before the first wait, so a second press during a send returns here and
    // can't start another one.
    if (m_sending || m_closed || !peutEnvoyer())
        co_return;
    m_sending = true;
    m_error.clear();
    updateView();

    data::DemandeEnvoi d = demande();
    // One client goes alone: no batch field then.
    d.batchSize = m_lot ? data::tailleLotRelance(m_lot->text()) : data::kLotRelanceDefaut;
    // After a first batch this is the id its reply gave, so the next one continues the same
    // campaign instead of opening another.
    d.campaignId = m_campaignId;
    d.category = m_options.category;
    d.conversationId = m_options.conversationId;

    // The call's own copy: the dialog may close while it runs.
    const data::FidelisationRepository repository = m_repository;
    QCoro::Task<data::EnvoiFidelisation> call = repository.send(std::move(d));
    const Attempt<data::EnvoiFidelisation> sent = co_await attempt(this, std::move(call));
    // Closed during the wait: the reply is dropped, with no message and no call to onDone.
    if (m_closed)
        co_return;
    m_sending = false;
    if (!sent) {
        // Every value stays: pressing again sends the same batch.
        m_error = failureText(sent.error());
        updateView();
        co_return;
    }
    const data::EnvoiFidelisation& reply = *sent;
    // Clients remain, so the dialog stays open for another press. If 120 clients go by 50 and
    // compte() gives the number sent, m_total becomes 50, then 100, with 70, then 20, remaining.
    if (categorie() && reply.remaining > 0) {
        m_campaignId = reply.campaignId;
        m_total += compte(reply);
        m_remaining = reply.remaining;
        updateView();
        co_return;
    }
    // The last batch isn't in m_total yet, so it is added here: 100 + 20 gives fin() the 120 of
    // the whole campaign.
    const auto [text, ok] = fin(reply, m_total + compte(reply));
    // Copied before accept(), because closing may lead to the dialog's destruction and the lines
    // after it must not read its members. The QPointer turns null if the context widget has gone,
    // and the message is then skipped.
    const QPointer<QWidget> context = m_context;
    const std::function<void()> onDone = m_options.onDone;
    accept();
    if (context)
        RelanceDialogs::snack(context, text, ok);
    if (onDone)
        onDone();
}

} // namespace zerya::ui
