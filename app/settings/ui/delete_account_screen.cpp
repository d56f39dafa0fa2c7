/*
 * Walks the user through erasing their account on a QStackedWidget with one page per Step, built
 * in the constructor. sendCode asks the server for a code and moves to the second page,
 * checkCodeLocally tests just the length and moves to the third, and deleteAccount sends the code
 * with the deletion request. Step, busy flag, error, masked address and lifetime live in members;
 * setStep, setBusy and setError each change one and call refresh, which brings the widgets in
 * line. The two server calls are coroutines that may outlast the screen, so each copies what it
 * needs before its first co_await.
 */
#include "settings/ui/delete_account_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "settings/ui/settings_parts.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace zerya::ui::settings {

namespace {

const QColor kDeletionGreen = theme::successGreen();
// The six digits of the code, large enough to read back at a glance.
constexpr int kDeletionCodePixels = 28;

QLabel* deletionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(theme::text::headline);
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Plain text is forced because some sentences carry an e-mail address from outside; under Qt's
// automatic format, a text that looks like markup would be rendered instead of shown as it is.
QLabel* deletionText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* deletionIcon(const QString& name, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    icons::setGlyph(label, name, colour, 64);
    return label;
}

// A framed box with a bold heading and one glyph-and-text row per line. The style rule names
// #deletionList because QLabel derives from QFrame: a bare QFrame selector would also draw the
// border around the heading and around each row's labels.
QFrame* deletionList(const QString& title, const QString& icon, const QColor& colour, const QStringList& lines,
                     QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("deletionList"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#deletionList{border:1px solid %1;border-radius:%2px;}")
            .arg(theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    auto* heading = new QLabel(title, box);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    v->addWidget(heading);
    for (const QString& line : lines) {
        auto* row = new QHBoxLayout;
        auto* glyph = new QLabel(box);
        icons::setGlyph(glyph, icon, colour, 18);
        // Top alignment keeps the glyph beside the first line when a long text wraps.
        row->addWidget(glyph, 0, Qt::AlignTop);
        auto* text = new QLabel(line, box);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        v->addLayout(row);
    }
    return box;
}

// red goes to the button that moves the deletion forward on each page; cancelling, resending and
// going back get the quieter text style.
QPushButton* deletionButton(const QString& text, const QString& name, bool red, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (red)
        theme::ZeryaTheme::makeFilled(b);
    else
        theme::ZeryaTheme::makeTextButton(b);
    return b;
}

} // namespace

// deps is already moved from when the body runs, so the body reads m_deps. The widget pointers
// have no initial value, and refresh dereferences widgets of the second and third pages, so it may
// run only once the three pages are built.
DeleteAccountScreen::DeleteAccountScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("deleteAccountScreen"));
    QVBoxLayout* body = nullptr;
    settingsPage(QStringLiteral("Supprimer mes données"), m_deps.onBack, this, &body);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_stack = new QStackedWidget(scroll);
    scroll->setWidget(readableColumn(m_stack, scroll));
    body->addWidget(scroll, 1);

    const QColor red = theme::brandRed();
    // Adds a page at the next index of the stack. setStep casts a Step to that index, so the
    // blocks below must keep the order of the enum: Explain is 0, Code is 1, FinalConfirm is 2. A
    // page inserted between them needs its enum value at the same place.
    auto newPage = [this] {
        auto* page = new QWidget(m_stack);
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        v->setSpacing(theme::space::m);
        m_stack->addWidget(page);
        return std::pair{page, v};
    };
    // Each page has its own box, and refresh writes the one m_error into every box listed here.
    // Whichever page is up therefore shows the current message; a box left out of m_errorBoxes
    // would stay empty.
    auto errorBox = [this](QWidget* page) {
        auto* box = new NoticeBox(QStringLiteral("error_outline"), theme::brandRed(), {}, page);
        box->setProperty("role", QStringLiteral("deletionError"));
        m_errorBoxes << box;
        return box;
    };

    // Step 1: what goes, what stays.
    {
        auto [page, v] = newPage();
        v->addWidget(deletionIcon(QStringLiteral("delete_forever"), red, page));
        v->addWidget(deletionTitle(QStringLiteral("Cette action est définitive"), page));
        v->addWidget(deletionText(QStringLiteral("Votre compte et vos données personnelles seront effacés. Il "
                                                 "n'existe aucun moyen de les récupérer ensuite."),
                                  page));
        v->addWidget(deletionList(QStringLiteral("Ce qui sera supprimé"), QStringLiteral("remove_circle"), red,
                                  {QStringLiteral("Votre compte et votre accès à Zerya"),
                                   QStringLiteral("Votre nom, votre e-mail et votre mot de passe"),
                                   QStringLiteral("Vos notes internes sur les conversations"),
                                   QStringLiteral("Vos réglages personnels (plage horaire, message d'appel manqué)"),
                                   QStringLiteral("Vos messages programmés pas encore envoyés"),
                                   QStringLiteral("Vos appareils enregistrés pour les notifications")},
                                  page));
        v->addWidget(deletionList(
            QStringLiteral("Ce qui est conservé"), QStringLiteral("check_circle"), kDeletionGreen,
            {QStringLiteral("Le compte de votre entreprise"), QStringLiteral("Les contacts déjà enregistrés"),
             QStringLiteral("L'historique des conversations et les messages envoyés à vos clients"),
             QStringLiteral("Les étapes de vente, modèles et réponses rapides de l'entreprise")},
            page));
        v->addWidget(new NoticeBox(QStringLiteral("info_outline"), theme::brightOrange(),
                                   QStringLiteral("Les conversations qui vous étaient attribuées repartent dans la "
                                                  "file de l'équipe : aucun client ne se retrouve sans suivi."),
                                   page));
        v->addWidget(deletionText(
            QStringLiteral("Un code de confirmation sera envoyé à ") + m_deps.userEmail + QStringLiteral("."), page));
        v->addWidget(errorBox(page));
        m_send = deletionButton(QStringLiteral("Envoyer le code de confirmation"), QStringLiteral("sendCodeButton"),
                                true, page);
        m_send->setIcon(icons::icon(QStringLiteral("mail"), Qt::white, 18));
        v->addWidget(m_send);
        m_cancel = deletionButton(QStringLiteral("Annuler"), QStringLiteral("cancelButton"), false, page);
        v->addWidget(m_cancel);
        v->addStretch(1);
        // The returned task is dropped on purpose of the slot: a QCoro task starts at once and
        // runs on without an owner.
        connect(m_send, &QPushButton::clicked, this, [this] { sendCode(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (m_deps.onBack)
                m_deps.onBack();
        });
    }
    // Step 2: the e-mailed code.
    {
        auto [page, v] = newPage();
        v->addWidget(deletionIcon(QStringLiteral("mail_outline"), red, page));
        v->addWidget(deletionTitle(QStringLiteral("Entrez le code reçu"), page));
        m_codeSentence = deletionText({}, page);
        m_codeSentence->setObjectName(QStringLiteral("codeSentence"));
        v->addWidget(m_codeSentence);
        m_code = new QLineEdit(page);
        m_code->setObjectName(QStringLiteral("codeField"));
        m_code->setMaxLength(6);
        // Digits only, and from none to six of them. The lower bound matters for the Return key:
        // QLineEdit emits returnPressed only for acceptable input, so "123" still reaches
        // checkCodeLocally and gets its message, where a pattern of exactly six digits would leave
        // the key silent.
        m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), m_code));
        m_code->setPlaceholderText(QStringLiteral("••••••"));
        m_code->setAlignment(Qt::AlignCenter);
        QFont f = m_code->font();
        f.setPixelSize(kDeletionCodePixels);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 8);
        m_code->setFont(f);
        v->addWidget(m_code);
        v->addWidget(errorBox(page));
        m_continue = deletionButton(QStringLiteral("Continuer"), QStringLiteral("continueButton"), true, page);
        m_resend = deletionButton(QStringLiteral("Renvoyer le code"), QStringLiteral("resendButton"), false, page);
        m_backToExplain = deletionButton(QStringLiteral("Retour"), QStringLiteral("backToExplainButton"), false, page);
        v->addWidget(m_continue);
        v->addWidget(m_resend);
        v->addWidget(m_backToExplain);
        v->addStretch(1);
        // Busy disables the buttons but not this field, so the Return key has to test m_busy
        // itself; otherwise it could change the page while a new code is being requested.
        connect(m_code, &QLineEdit::returnPressed, this, [this] {
            if (!m_busy)
                checkCodeLocally();
        });
        connect(m_continue, &QPushButton::clicked, this, &DeleteAccountScreen::checkCodeLocally);
        connect(m_resend, &QPushButton::clicked, this, [this] { sendCode(); });
        connect(m_backToExplain, &QPushButton::clicked, this, [this] { setStep(Step::Explain); });
    }
    // Step 3: the typed word.
    {
        auto [page, v] = newPage();
        v->addWidget(deletionIcon(QStringLiteral("warning_amber"), theme::brightOrange(), page));
        v->addWidget(deletionTitle(QStringLiteral("Dernière confirmation"), page));
        v->addWidget(deletionText(QStringLiteral("Après validation, votre compte sera supprimé immédiatement et vous "
                                                 "serez déconnecté. Cette action ne peut pas être annulée."),
                                  page));
        v->addWidget(deletionText(QStringLiteral("Tapez « SUPPRIMER » pour confirmer :"), page));
        m_confirmation = new QLineEdit(page);
        m_confirmation->setObjectName(QStringLiteral("confirmationField"));
        m_confirmation->setPlaceholderText(QStringLiteral("SUPPRIMER"));
        v->addWidget(m_confirmation);
        v->addWidget(errorBox(page));
        m_delete = deletionButton(QStringLiteral("Supprimer définitivement"), QStringLiteral("deleteButton"), true,
                                  page);
        m_delete->setIcon(icons::icon(QStringLiteral("delete"), Qt::white, 18));
        m_backToCode = deletionButton(QStringLiteral("Retour"), QStringLiteral("backToCodeButton"), false, page);
        v->addWidget(m_delete);
        v->addWidget(m_backToCode);
        v->addStretch(1);
        // Every edit re-evaluates the delete button, which opens as soon as the word is complete
        // and closes again if a letter is removed.
        connect(m_confirmation, &QLineEdit::textChanged, this, &DeleteAccountScreen::refresh);
        connect(m_delete, &QPushButton::clicked, this, [this] { deleteAccount(); });
        connect(m_backToCode, &QPushButton::clicked, this, [this] { setStep(Step::Code); });
    }
    // Puts the widgets in their first state: empty error boxes, and a disabled delete button since
    // nothing is typed yet.
    refresh();
}

// Forgives case and surrounding blanks, nothing else: " supprimer " becomes "SUPPRIMER" and
// passes, "SUPPRIMER !" does not.
bool DeleteAccountScreen::confirmationTyped(const QString& text)
{
    return text.trimmed().toUpper() == QStringLiteral("SUPPRIMER");
}

// Leaves m_error and the typed texts alone. A refusal from the server thus stays readable when the
// user goes back from the last page to correct the code, and the code is still there to edit.
void DeleteAccountScreen::setStep(Step step)
{
    m_step = step;
    m_stack->setCurrentIndex(static_cast<int>(step));
    if (step == Step::Code)
        m_code->setFocus();
    else if (step == Step::FinalConfirm)
        m_confirmation->setFocus();
    refresh();
}

void DeleteAccountScreen::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void DeleteAccountScreen::setError(const QString& error)
{
    m_error = error;
    refresh();
}

// The single place where state becomes visible. It derives everything from the members and the
// confirmation field, so it can be called at any time after construction and as often as needed.
void DeleteAccountScreen::refresh()
{
    for (NoticeBox* box : m_errorBoxes)
        box->setText(m_error);
    // Rewritten on each refresh, so a resent code updates the address and the minutes even though
    // the page does not change. Until a first reply arrives the address is empty and the minutes
    // are the default 15, but the page is not reached before that.
    m_codeSentence->setText(QStringLiteral("Un code à 6 chiffres a été envoyé à %1. Il expire dans %2 minutes.")
                                .arg(m_maskedEmail)
                                .arg(m_expiresInMinutes));
    for (QPushButton* b : {m_send, m_cancel, m_continue, m_resend, m_backToExplain, m_backToCode})
        b->setEnabled(!m_busy);
    // Kept out of the loop above because it has a second condition: not busy and the word typed.
    // This is where the typed word is enforced for the user; deleteAccount does not look at the
    // field.
    m_delete->setEnabled(!m_busy && confirmationTyped(m_confirmation->text()));
}

// Serves both the first sending and "Renvoyer le code". On success it goes to the code page, which
// for a resend is the page already shown; on failure the step is unchanged and the message appears
// in place.
QCoro::Task<void> DeleteAccountScreen::sendCode()
{
    // A copy in the coroutine frame, so the request does not depend on m_deps while it is
    // suspended.
    const data::DataDeletionRepository repository = m_deps.repository;
    // Set before the await so that the buttons are already disabled while the request runs and a
    // second click cannot start another one.
    setBusy(true);
    setError({});
    const Attempt<data::DeletionCode> code = co_await attempt(this, repository.requestCode());
    if (code) {
        // Both values are stored before setStep, whose refresh builds the sentence from them.
        m_maskedEmail = code->maskedEmail;
        m_expiresInMinutes = code->expiresInMinutes;
        setStep(Step::Code);
    } else {
        setError(errorText(code.error()));
    }
    setBusy(false);
}

// Tests the length only; whether the code is right is known when confirm sends it to the server.
// With the field limited to six digits, ">= 6" means exactly six: "12345" is refused here without
// a request, "123456" goes on.
void DeleteAccountScreen::checkCodeLocally()
{
    if (m_code->text().trimmed().size() >= 6) {
        setError({});
        setStep(Step::FinalConfirm);
    } else {
        setError(QStringLiteral("Le code comporte 6 chiffres."));
    }
}

// Two outcomes. When confirm fails, the account is still treated as present: the message is shown
// and neither the token nor the session is touched. When it succeeds, the remaining steps run to
// the end whatever happens to the screen.
QCoro::Task<void> DeleteAccountScreen::deleteAccount()
{
    QPointer<DeleteAccountScreen> self(this);
    // The top-level window is held apart from the screen because onBack closes the latter before
    // the final message is shown.
    QPointer<QWidget> messenger(window());
    // Kept apart from the screen: the steps after the deletion run even if
    // the user closed the screen while the server was working.
    const data::DataDeletionRepository repository = m_deps.repository;
    const auto detachPushToken = m_deps.detachPushToken;
    const auto signOut = m_deps.signOut;
    const auto onBack = m_deps.onBack;
    // Read before the first await; the field may be gone afterwards.
    const QString code = m_code->text();
    setBusy(true);
    setError({});
    // Holds the failure so that the two paths separate after the handler, with the success path
    // outside the try block.
    std::exception_ptr refused;
    try {
        co_await repository.confirm(code);
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        endIfGone(self);
        setError(errorText(refused));
        setBusy(false);
        co_return;
    }
    // Awaited before signOut, so the token is detached while the session is still open. An empty
    // function skips the step.
    if (detachPushToken) {
        try {
            co_await detachPushToken();
        } catch (...) {
            // The sign-out goes ahead without the push token detached.
        }
    }
    // The screen's part, when it is still open; the rest runs either way.
    ifAlive(self, [&] {
        // Cleared before onBack, which may close the screen.
        setBusy(false);
        if (onBack)
            onBack();
    });
    if (signOut)
        signOut();
    // The sign-out may have taken the window down; the pointer is then null and the message is
    // skipped.
    if (messenger)
        SnackBar::showMessage(messenger, QStringLiteral("Vos données ont été supprimées."), SnackKind::Info, 6000);
}

} // namespace zerya::ui::settings
