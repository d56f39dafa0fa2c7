/*
 * Drives the login and sign-up screens as a user would, against a test cloud, and checks the
 * texts, visibility, focus and session state that follow. The first tests call the screens' static
 * checks directly, with no window. The others use one fixture: optional cloud settings are
 * installed first, then the controllers are made, then a screen is built on their context. Widgets
 * are found by object name, so renaming one in a screen breaks these tests. Clicks run at once,
 * but sign-in, account lookups and server replies arrive through the event loop, hence the waits
 * before reading a result.
 */
#include "shell/ui/login_screen.h"

#include "platform/cloud/local/local_auth.h"
#include "shell/ui/signup_screen.h"
#include "tests/shell/shell_fixture.h"
#include "store/daos/account_dao.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QDir>
#include <QTest>

using namespace zerya;
using ui::LoginScreen;
using ui::SignupScreen;

namespace {

// Sets just the two fields the suggestions are matched on; the rest of the row keeps its defaults.
data::LocalAccount account(const QString& email, const QString& name)
{
    data::LocalAccount row;
    row.email = email;
    row.displayName = name;
    return row;
}

TEST(LoginSuggestions, MatchNameOrEmail)
{
    // Bob has no display name, so he can be found by his address alone.
    const QList<data::LocalAccount> accounts{account("awa@chez.sn", "Awa Diop"), account("bob@x.fr", "")};
    struct Case {
        const char* typed;
        QStringList emails;
    };
    // The typed text is trimmed and compared without case: "  DIOP " becomes "diop" and finds "Awa
    // Diop". Empty text matches every account, which is what lets the list open on an empty field.
    for (const Case& c : {Case{"", {"awa@chez.sn", "bob@x.fr"}}, Case{"  DIOP ", {"awa@chez.sn"}},
                          Case{"x.fr", {"bob@x.fr"}}, Case{"zzz", {}}}) {
        QStringList found;
        for (const auto& row : LoginScreen::suggestionsFor(accounts, QString::fromUtf8(c.typed)))
            found << row.email;
        // QStringList equality depends on order, so this also pins that suggestions keep the order
        // of the accounts given.
        EXPECT_EQ(found, c.emails) << c.typed;
    }
}

TEST(SignupRules, FieldsAndAuthMessages)
{
    // The length is judged after trimming: " A " counts as one character and is refused, while
    // "AB" has the two that are enough.
    EXPECT_EQ(SignupScreen::checkCompany(QStringLiteral(" A ")), QStringLiteral("Indiquez le nom de votre entreprise."));
    EXPECT_EQ(SignupScreen::checkCompany(QStringLiteral("AB")), std::nullopt);
    EXPECT_EQ(SignupScreen::checkName(QStringLiteral("  ")), QStringLiteral("Indiquez votre nom."));
    // One broken rule at a time: a space inside, no dot after the @, nothing before the @, nothing
    // but a dot after it, and a dot at the very end.
    for (const char* bad : {"a b@c.d", "abc@def", "@c.d", "a@.", "a@b."})
        EXPECT_EQ(SignupScreen::checkEmail(QString::fromUtf8(bad)), QStringLiteral("Adresse e-mail invalide.")) << bad;
    for (const char* good : {" a@b.c ", "x.y@z.co.uk"})
        EXPECT_EQ(SignupScreen::checkEmail(QString::fromUtf8(good)), std::nullopt) << good;
    // Passwords are counted as typed, without trimming: five letters are too short, and six spaces
    // are accepted.
    EXPECT_EQ(SignupScreen::checkPassword(QStringLiteral("abcde")), QStringLiteral("Au moins 6 caractères."));
    EXPECT_EQ(SignupScreen::checkPassword(QStringLiteral("      ")), std::nullopt);
    EXPECT_EQ(SignupScreen::authMessage(QStringLiteral("weak-password")),
              QStringLiteral("Mot de passe trop simple : utilisez au moins 6 caractères."));
    // A code without a sentence of its own falls back to a general one that quotes the code, so
    // the user still has something to report.
    EXPECT_EQ(SignupScreen::authMessage(QStringLiteral("quota")), QStringLiteral("Création impossible (quota)."));
}

TEST(FormChecks, EachEmptyFieldHasItsOwnMessage)
{
    using Check = std::optional<QString> (*)(const QString&);
    // The checks are static functions of the same signature, so both forms can share one table
    // through a plain function pointer. A message of nullopt means the value is accepted.
    struct Case {
        const char* form;
        Check check;
        const char* value;
        std::optional<QString> message;
    };
    const QString noEmail = QStringLiteral("Saisissez votre adresse e-mail.");
    const QString noPassword = QStringLiteral("Saisissez votre mot de passe.");
    // The two forms differ on purpose in these rows: "awa" passes at login but is refused at
    // sign-up, and a single space is a password at login while an address made of spaces counts as
    // empty in both.
    const Case cases[] = {
        {"login e-mail", &LoginScreen::checkEmail, "", noEmail},
        {"login e-mail", &LoginScreen::checkEmail, "   ", noEmail},
        {"login e-mail", &LoginScreen::checkEmail, "awa", std::nullopt}, // the controller judges the rest
        {"login password", &LoginScreen::checkPassword, "", noPassword},
        {"login password", &LoginScreen::checkPassword, " ", std::nullopt},
        {"signup e-mail", &SignupScreen::checkEmail, "", noEmail},
        {"signup e-mail", &SignupScreen::checkEmail, "  ", noEmail},
        {"signup e-mail", &SignupScreen::checkEmail, "awa", QStringLiteral("Adresse e-mail invalide.")},
        {"signup password", &SignupScreen::checkPassword, "", noPassword},
        {"signup password", &SignupScreen::checkPassword, "abcde", QStringLiteral("Au moins 6 caractères.")},
        {"signup password", &SignupScreen::checkPassword, "      ", std::nullopt},
    };
    // The form's name and the value, set between quotes, go in the failure text, because several
    // rows share the same value and blanks would not show otherwise.
    for (const Case& c : cases)
        EXPECT_EQ(c.check(QString::fromUtf8(c.value)), c.message) << c.form << " «" << c.value << "»";
}

// Both settings helpers replace the installed cloud app, so a test calls one of them before
// makeControllers() and before it builds a screen. A test that calls neither runs on what the base
// fixture set up.
class LoginScreenTest : public test::ShellTest {
protected:
    // The cloud settings of the remote backend, over the same test cloud.
    void useRemoteBackend()
    {
        settings::AppSettings remote;
        remote.dataFolder = dir.path();
        remote.backend = settings::Backend::Firebase;
        cloud::installCloudApp(cloud.services(), remote);
    }

    // The workspace's server the sign-up asks: it says the workspace could be
    // made, and makes it as `create` does.
    void useFunctions(test::FakeFunctionsServer& functions, test::FakeFunctionsServer::Handler create = {})
    {
        // One function name serves two kinds of request, told apart by the "check" flag in the
        // data. A check is answered ready here and never reaches `create`. `create` is captured by
        // value because the server keeps the handler after this method has returned.
        functions.on(QStringLiteral("signupTenant"), [create](const test::FakeFunctionsServer::Request& request) {
            if (request.data.toMap().value(QStringLiteral("check")).toBool())
                return test::FakeFunctionsServer::Reply::ok(QVariantMap{{QStringLiteral("ready"), true}});
            if (create)
                return create(request);
            // Without a `create` handler a creation fails with a 500, so a test that expects none
            // cannot succeed by accident.
            return test::FakeFunctionsServer::Reply::error(QStringLiteral("INTERNAL"), QStringLiteral("Non."), 500);
        });
        settings::AppSettings withHost;
        withHost.dataFolder = dir.path();
        // The address comes from the running fake server, so the server must exist before the
        // settings are installed and must outlive the screen that calls it.
        withHost.functionsHost = functions.url();
        cloud::installCloudApp(cloud.services(), withHost);
    }

    // The creations asked, the checks left out.
    static int creationsAsked(const test::FakeFunctionsServer& functions)
    {
        int count = 0;
        // Each comparison adds 0 or 1. With two checks and one creation recorded, the result is 1.
        for (const auto& request : functions.requests())
            count += request.function == u"signupTenant" && !request.data.toMap().value(QStringLiteral("check")).toBool();
        return count;
    }

    // Fills what sign-up requires and accepts the terms; the phone field is left alone because it
    // is optional. setText replaces the old content, so a test can call this again on the same
    // screen for another try. The screen must have all five widgets, as the pointers are used
    // directly.
    void fillSignupPage(QWidget& screen, const QString& email, const QString& password)
    {
        screen.findChild<QLineEdit*>(QStringLiteral("companyField"))->setText(QStringLiteral("Chez Awa"));
        screen.findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Awa"));
        screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(email);
        screen.findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(password);
        screen.findChild<QCheckBox*>(QStringLiteral("termsBox"))->setChecked(true);
    }
};

// Gives the label only while it can be seen. isVisible() also needs the parents to be shown, so
// the screen must be shown before this is called. A missing label and a hidden one both give null,
// so the name has to match the screen's exactly.
QLabel* shownError(QWidget* screen, const QString& name)
{
    auto* label = screen->findChild<QLabel*>(name);
    return label && label->isVisible() ? label : nullptr;
}

TEST_F(LoginScreenTest, EmptyFieldsAreNamedBeforeSigningInAndTheirMessageGoesOnEdit)
{
    state::AppContext context = makeControllers();
    // The controller settles its starting state through the event loop; the checks below compare
    // against SignedOut and need it reached first.
    ASSERT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedOut; }));
    LoginScreen screen(context);
    screen.resize(500, 800);
    screen.show();
    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("emailField"));
    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("passwordField"));
    auto* submit = screen.findChild<QPushButton*>(QStringLiteral("signInButton"));

    // A null message means that the field must show no error: fromUtf8(nullptr) gives a null
    // string, which equals the empty QString used when the label is hidden.
    struct Case {
        const char* email;
        const char* password;
        const char* emailMessage;
        const char* passwordMessage;
    };
    // The cases run on one screen, so each also shows that the messages left by the previous click
    // are cleared. In the second, the address error stays while the password error of the first
    // must go.
    for (const Case& c : {Case{"", "", "Saisissez votre adresse e-mail.", "Saisissez votre mot de passe."},
                          Case{"  ", "secret", "Saisissez votre adresse e-mail.", nullptr},
                          Case{"awa@chez.sn", "", nullptr, "Saisissez votre mot de passe."}}) {
        email->setText(QString::fromUtf8(c.email));
        password->setText(QString::fromUtf8(c.password));
        submit->click();
        QLabel* emailError = shownError(&screen, QStringLiteral("emailError"));
        QLabel* passwordError = shownError(&screen, QStringLiteral("passwordError"));
        EXPECT_EQ(emailError ? emailError->text() : QString(), QString::fromUtf8(c.emailMessage)) << c.email;
        EXPECT_EQ(passwordError ? passwordError->text() : QString(), QString::fromUtf8(c.passwordMessage)) << c.password;
        // Nothing reached the session controller.
        EXPECT_EQ(auth->status(), state::AuthStatus::SignedOut);
        // With the status still SignedOut and no error set, the refusal came from the form itself
        // and not from a sign-in that was tried and failed.
        EXPECT_FALSE(auth->error().has_value());
    }

    // Both messages up; each goes when its own field is edited.
    email->clear();
    password->clear();
    submit->click();
    // keyClicks types as a user does. setText would emit textChanged but not textEdited, so it
    // would not stand for an edit.
    QTest::keyClicks(email, QStringLiteral("awa@chez.sn"));
    EXPECT_FALSE(shownError(&screen, QStringLiteral("emailError")));
    EXPECT_TRUE(shownError(&screen, QStringLiteral("passwordError")));
    QTest::keyClicks(password, QStringLiteral("s"));
    EXPECT_FALSE(shownError(&screen, QStringLiteral("passwordError")));
}

TEST_F(LoginScreenTest, SignInShowsProgressThenTheControllersError)
{
    // The account exists, so the failure below is due to the password alone.
    const test::TestUser user = cloud.createUser(QStringLiteral("agent"));
    state::AppContext context = makeControllers();
    ASSERT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedOut; }));
    LoginScreen screen(context);
    screen.resize(500, 800);
    screen.show();

    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("emailField"));
    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("passwordField"));
    auto* submit = screen.findChild<QPushButton*>(QStringLiteral("signInButton"));
    email->setText(user.email);
    password->setText(QStringLiteral("faux"));
    // While signing in, the inputs are off (the screen follows the controller first).
    bool sawSigningIn = false;
    // Qt runs slots in the order they were connected, so this one is added after the screen is
    // built to see the widgets already updated. It must also be in place before the click, or the
    // short SigningIn state could be missed.
    QObject::connect(auth.get(), &state::AuthController::changed, &screen, [&] {
        if (auth->status() != state::AuthStatus::SigningIn)
            return;
        sawSigningIn = true;
        EXPECT_FALSE(email->isEnabled());
        EXPECT_FALSE(screen.findChild<QPushButton*>(QStringLiteral("signupButton"))->isEnabled());
        EXPECT_FALSE(screen.findChild<QPushButton*>(QStringLiteral("forgotButton"))->isEnabled());
    });
    submit->click();

    auto* error = screen.findChild<QLabel*>(QStringLiteral("errorBox"));
    ASSERT_TRUE(test::waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("Email ou mot de passe incorrect."));
    // Without this flag, the expectations inside the slot would pass unnoticed if it never ran in
    // the SigningIn state.
    EXPECT_TRUE(sawSigningIn);
    EXPECT_TRUE(email->isEnabled());

    // Typing again puts the answer away; the next failed try brings it back.
    QTest::keyClick(password, Qt::Key_X);
    EXPECT_FALSE(error->isVisible());
    // The second failure has the same text as the first, so the box must be shown again even
    // though the message has not changed.
    submit->click();
    ASSERT_TRUE(test::waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("Email ou mot de passe incorrect."));

    // Enter in the password field signs in.
    password->setText(user.password);
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedIn; }));
}

TEST_F(LoginScreenTest, PasswordVisibilityAndRememberedAccounts)
{
    // The account is stored before the controllers and the screen exist, so it is there when the
    // suggestions are first loaded.
    test::await(database->accountDao().remember(QStringLiteral("Awa Diop"), QStringLiteral("awa@chez.sn"), QStringLiteral("t1")));
    state::AppContext context = makeControllers();
    LoginScreen screen(context);
    screen.show();
    // Keyboard focus needs an active window; without it, setFocus() below might not open the
    // suggestions.
    QApplication::setActiveWindow(&screen);

    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("passwordField"));
    auto* toggle = screen.findChild<QAction*>(QStringLiteral("toggleMask"));
    // The tooltip names what the next click will do, not the present state: "Afficher" while the
    // password is masked, "Masquer" once it shows.
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Afficher"));
    toggle->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Masquer"));

    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("emailField"));
    auto* list = screen.findChild<QListWidget*>(QStringLiteral("emailSuggestions"));
    email->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return list->count() == 1 && list->isVisible(); }));
    // Emits the signal directly, so the test covers what choosing a row does and does not depend
    // on where the row is drawn.
    emit list->itemClicked(list->item(0));
    EXPECT_EQ(email->text(), QStringLiteral("awa@chez.sn"));
    EXPECT_FALSE(list->isVisible());
}

// With ZERYA_TEST_SHOTS set: the login at 1400 and 700 px after `arrange`
// has set it up at that width.
void loginShots(QWidget& screen, const QString& name, const std::function<void()>& arrange)
{
    const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS");
    // An ordinary run stops here; the pictures are for looking at and nothing is asserted on them.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The width ends the file name, so "login-error" gives login-error-1400.png and
    // login-error-700.png.
    for (const int width : {1400, 700}) {
        screen.resize(width, 900);
        // Once the entrance has played.
        test::waitUntil([&] {
            const auto parts = screen.findChildren<QWidget*>();
            // A widget under animation carries a graphics effect, so the entrance is over when
            // none has one left. The widgets are listed again on each try, as they can change
            // meanwhile. The wait's result is not used: after a timeout the picture is still
            // taken.
            return std::none_of(parts.begin(), parts.end(), [](QWidget* w) { return w->graphicsEffect(); });
        });
        arrange();
        test::drainEvents();
        screen.grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(width));
    }
}

TEST_F(LoginScreenTest, RememberedAccountsOpenOverTheFormWithoutMovingItNorTakingTheTyping)
{
    test::await(database->accountDao().remember(QStringLiteral("Awa Diop"), QStringLiteral("awa@chez.sn"), QStringLiteral("t1")));
    test::await(database->accountDao().remember(QStringLiteral("Bintou Sarr"), QStringLiteral("bintou@chez.sn"),
                                                QStringLiteral("t1")));
    state::AppContext context = makeControllers();
    LoginScreen screen(context);
    screen.resize(1400, 900);
    screen.show();
    QApplication::setActiveWindow(&screen);
    // Lets the first layout settle, so that the position noted below is the final one.
    test::drainEvents();
    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("emailField"));
    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("passwordField"));
    auto* list = screen.findChild<QListWidget*>(QStringLiteral("emailSuggestions"));
    const QPoint passwordBefore = password->mapTo(&screen, QPoint());

    email->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return list->count() == 2 && list->isVisible(); }));
    test::drainEvents();
    // Had the list been part of the layout, it would have pushed the password field down.
    EXPECT_EQ(password->mapTo(&screen, QPoint()), passwordBefore) << "the list opens over the form";
    EXPECT_EQ(list->width(), email->width());
    EXPECT_EQ(list->mapTo(&screen, QPoint()).x(), email->mapTo(&screen, QPoint()).x());
    // The list starts at or below the bottom edge of the e-mail field, so it does not hide what is
    // being typed.
    EXPECT_GE(list->mapTo(&screen, QPoint()).y(), email->mapTo(&screen, QPoint(0, email->height())).y());
    // As tall as its two rows, far from a fixed box.
    EXPECT_LT(list->height(), 150);
    EXPECT_GE(list->height(), list->sizeHintForRow(0) + list->sizeHintForRow(1));
    // A point inside the password field belongs to the list while it is open, which shows that it
    // is drawn on top. The answer is the viewport because that is the child widget which covers a
    // list's rows.
    EXPECT_EQ(screen.childAt(password->mapTo(&screen, QPoint(20, 5))), list->viewport());

    // Typing stays in the field and narrows the list.
    QTest::keyClicks(email, QStringLiteral("BIN"));
    EXPECT_EQ(email->text(), QStringLiteral("BIN"));
    EXPECT_TRUE(email->hasFocus());
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isVisible());
    // Enter with no row chosen keeps what was typed.
    QTest::keyClick(email, Qt::Key_Return);
    EXPECT_EQ(email->text(), QStringLiteral("BIN"));
    EXPECT_TRUE(password->hasFocus());

    // The arrows choose a row, Enter takes it; Escape only closes the list.
    email->setFocus();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(email, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(email->text(), QStringLiteral("BIN"));
    // Escape closes the list until the text changes. The deletion leaves "BI", which still matches
    // Bintou, so the list comes back with one row.
    QTest::keyClick(email, Qt::Key_Backspace);
    ASSERT_TRUE(list->isVisible());
    // No row is chosen when the list opens; Down picks the first, and this is what makes Enter
    // replace "BI" with the full address instead of keeping it.
    QTest::keyClick(email, Qt::Key_Down);
    QTest::keyClick(email, Qt::Key_Return);
    EXPECT_EQ(email->text(), QStringLiteral("bintou@chez.sn"));
    EXPECT_TRUE(password->hasFocus());
    EXPECT_FALSE(list->isVisible());

    loginShots(screen, QStringLiteral("login-accounts"), [&] {
        // The field holds a full address by now; clearing it brings both accounts back for the
        // picture.
        email->clear();
        email->setFocus();
        test::waitUntil([&] { return list->isVisible(); });
    });
}

TEST_F(LoginScreenTest, TheErrorBoxShowsEveryLineOfItsMessage)
{
    // An account whose profile names no workspace: the sign-in's message takes two lines.
    const QString uid = test::await(cloud.auth()->createUserWithEmailAndPassword(QStringLiteral("seul@chez.sn"),
                                                                              QStringLiteral("secret-seul")))
                            .uid;
    test::await(cloud.documents()->doc(QStringLiteral("users/") + uid).set(QVariantMap{{"displayName", "Seul"}}));
    // Ends the session that made the account, so the controllers start signed out and the form
    // does the sign-in.
    test::await(cloud.auth()->signOut());
    state::AppContext context = makeControllers();
    ASSERT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedOut; }));
    LoginScreen screen(context);
    screen.resize(700, 900);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("seul@chez.sn"));
    screen.findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret-seul"));
    screen.findChild<QPushButton*>(QStringLiteral("signInButton"))->click();
    auto* box = screen.findChild<QLabel*>(QStringLiteral("errorBox"));
    ASSERT_TRUE(test::waitUntil([&] { return box->isVisible(); }));
    EXPECT_EQ(box->text(), QStringLiteral("Ce compte n'est rattaché à aucune entreprise. Contactez votre administrateur."));
    // The window is resized with the message already up, so the box must adapt its height to each
    // width and not just when the text is set.
    for (const int width : {1400, 700, 420}) {
        screen.resize(width, 900);
        test::drainEvents();
        const QFontMetrics metrics(box->font());
        const QRect text = box->contentsRect();
        const QRect needed = metrics.boundingRect(text, Qt::TextWordWrap, box->text());
        // First makes sure that the message really wraps at this width, or the next check would
        // prove little. The tall 1000 px rectangle leaves the height free, and 2 px of slack are
        // allowed: with a font height of 16, at least 30 is expected.
        EXPECT_GE(metrics.boundingRect(QRect(0, 0, text.width(), 1000), Qt::TextWordWrap, box->text()).height(),
                  2 * metrics.height() - 2)
            << "two lines at " << width;
        // Compares the room the label really has with what the wrapped text needs; a box kept at
        // one line's height would fail here.
        EXPECT_GE(text.height(), needed.height()) << "every line shows at " << width;
    }
    // The error is still on screen, so there is nothing to arrange.
    loginShots(screen, QStringLiteral("login-error"), [] {});
}

TEST_F(LoginScreenTest, ForgottenPasswordDialog)
{
    // The dialog's content depends on the backend: only with the remote one does it offer an
    // address field and a send button here.
    useRemoteBackend();
    state::AppContext context = makeControllers();
    LoginScreen screen(context);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("  inconnu@nulle.part "));

    screen.findChild<QPushButton*>(QStringLiteral("forgotButton"))->click();
    QDialog* dialog = screen.forgotDialog();
    ASSERT_TRUE(dialog);
    // The address typed at login is carried over without its outer spaces.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("forgotEmail"))->text(), QStringLiteral("inconnu@nulle.part"));
    dialog->findChild<QPushButton*>(QStringLiteral("forgotCancel"))->click();
    // Gives a confirmation the chance to appear before checking that cancelling brought none.
    test::drainEvents();
    EXPECT_EQ(ui::SnackBar::current(&screen), nullptr);

    screen.findChild<QPushButton*>(QStringLiteral("forgotButton"))->click();
    // The dialog is asked for again, because the pointer above belongs to the one that was
    // cancelled.
    screen.forgotDialog()->findChild<QPushButton*>(QStringLiteral("forgotSend"))->click();
    // An unknown address reads like a known one.
    ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(&screen) != nullptr; }));
    // The wording stays conditional for this unregistered address, so the answer does not tell
    // whether an account exists.
    EXPECT_TRUE(ui::SnackBar::current(&screen)->findChild<QLabel*>()->text().contains(
        QStringLiteral("Si un compte existe, un email de réinitialisation a été envoyé.")));
}

TEST_F(LoginScreenTest, ForgottenPasswordOnTheEmbeddedBackendNamesTheTool)
{
    // No remote settings are installed here, and that alone turns the same button into a notice
    // that points to the command line.
    state::AppContext context = makeControllers();
    LoginScreen screen(context);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("awa@chez.sn"));

    screen.findChild<QPushButton*>(QStringLiteral("forgotButton"))->click();
    QDialog* dialog = screen.forgotDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("forgotText"))->text(),
              QStringLiteral("Sur ce poste, le mot de passe se change avec la commande zerya-local set-password."));
    // No address to give, nothing sent.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("forgotEmail")), nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("forgotClose"))->click();
    test::drainEvents();
    // Once closed and the pending events handled, the screen no longer holds a dialog, so the
    // accessor gives null.
    EXPECT_FALSE(screen.forgotDialog());
    EXPECT_EQ(ui::SnackBar::current(&screen), nullptr);
}

TEST_F(LoginScreenTest, SignupFieldMessagesGoWhenTheirFieldIsCorrected)
{
    state::AppContext context = makeControllers();
    SignupScreen screen(context);
    screen.resize(700, 900);
    screen.show();
    test::drainEvents();
    // The messages' lines keep their room: no field moves when they show or go.
    auto* phone = screen.findChild<QLineEdit*>(QStringLiteral("phoneField"));
    // The phone field serves as a fixed mark: its position is compared with the errors shown, then
    // again once they have gone.
    const QPoint phoneAt = phone->mapTo(&screen, QPoint());
    auto* create = screen.findChild<QPushButton*>(QStringLiteral("createButton"));
    create->click();
    test::drainEvents();
    EXPECT_EQ(phone->mapTo(&screen, QPoint()), phoneAt);
    test::shootWidget(&screen, QStringLiteral("signup-field-errors"));
    const std::pair<const char*, const char*> expected[] = {
        {"companyError", "Indiquez le nom de votre entreprise."},
        {"nameError", "Indiquez votre nom."},
        {"emailError", "Saisissez votre adresse e-mail."},
        {"passwordError", "Saisissez votre mot de passe."},
    };
    // One click must raise all four messages together; the check does not stop at the first bad
    // field.
    for (const auto& [name, message] : expected) {
        QLabel* label = shownError(&screen, QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->text(), QString::fromUtf8(message)) << name;
    }

    // A message stays while its field is still refused, and goes once it passes.
    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("emailField"));
    // "awa@chez" has no dot after the @, so the message stays; adding ".sn" makes the address
    // valid and removes it.
    QTest::keyClicks(email, QStringLiteral("awa@chez"));
    EXPECT_TRUE(shownError(&screen, QStringLiteral("emailError")));
    QTest::keyClicks(email, QStringLiteral(".sn"));
    EXPECT_FALSE(shownError(&screen, QStringLiteral("emailError")));
    EXPECT_TRUE(shownError(&screen, QStringLiteral("passwordError")));
    // One text suits all three fields: its eight characters satisfy the two asked of a company
    // name and the six asked of a password.
    for (const char* field : {"companyField", "nameField", "passwordField"})
        QTest::keyClicks(screen.findChild<QLineEdit*>(QString::fromLatin1(field)), QStringLiteral("Awa Diop"));
    for (const auto& [name, message] : expected)
        EXPECT_FALSE(shownError(&screen, QString::fromLatin1(name))) << name;
    test::drainEvents();
    EXPECT_EQ(phone->mapTo(&screen, QPoint()), phoneAt);

    // The terms' message goes once they are accepted, by the box or its text.
    create->click();
    auto* error = screen.findChild<QLabel*>(QStringLiteral("signupError"));
    EXPECT_EQ(error->text(), QStringLiteral("Vous devez accepter les conditions d'utilisation pour continuer."));
    auto* terms = screen.findChild<QLabel*>(QStringLiteral("termsLabel"));
    // The text is a separate label, so clicking it must tick the box as clicking the box itself
    // would.
    QTest::mouseClick(terms, Qt::LeftButton);
    EXPECT_TRUE(screen.findChild<QCheckBox*>(QStringLiteral("termsBox"))->isChecked());
    EXPECT_FALSE(error->isVisible());
}

TEST_F(LoginScreenTest, SignupRefusesWithoutTermsAndReportsAUsedAddress)
{
    const test::TestUser existing = cloud.createUser(QStringLiteral("agent"));
    // Declared before the context and the screen, so it is destroyed after them and stays up for
    // as long as they may call it.
    test::FakeFunctionsServer functions;
    useFunctions(functions);
    state::AppContext context = makeControllers();
    SignupScreen screen(context);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("companyField"))->setText(QStringLiteral("Chez Awa"));
    screen.findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Awa"));
    // The account was made with the address as the test cloud gave it; typing it in capitals must
    // still find that account.
    screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(existing.email.toUpper());
    screen.findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret1"));
    auto* create = screen.findChild<QPushButton*>(QStringLiteral("createButton"));
    auto* error = screen.findChild<QLabel*>(QStringLiteral("signupError"));

    create->click();
    EXPECT_EQ(error->text(), QStringLiteral("Vous devez accepter les conditions d'utilisation pour continuer."));
    // The refusal is immediate: no request was started, so there is nothing to wait for.
    EXPECT_FALSE(screen.isBusy());

    screen.findChild<QCheckBox*>(QStringLiteral("termsBox"))->setChecked(true);
    create->click();
    // The address is sent in lower case, and it already has an account.
    ASSERT_TRUE(test::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(error->text(),
              QStringLiteral("Cette adresse a déjà un compte Zerya. Revenez en arrière pour vous connecter."));
    // Counts creations only, because the server may well have been asked whether a workspace could
    // be made.
    EXPECT_EQ(creationsAsked(functions), 0);

    // Its own password does not found a second workspace for an account that has one.
    fillSignupPage(screen, existing.email, existing.password);
    create->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(error->text(),
              QStringLiteral("Cette adresse a déjà un compte Zerya. Revenez en arrière pour vous connecter."));
    EXPECT_EQ(creationsAsked(functions), 0);
    // Trying the password must not leave the user signed in behind the sign-up page.
    EXPECT_FALSE(cloud.auth()->currentUser().has_value());
}

TEST_F(LoginScreenTest, SignupWithoutCloudFunctionsMakesNoAccount)
{
    // No functions server is set, so the sign-up has nothing to ask and must stop before it
    // creates the account.
    state::AppContext context = makeControllers();
    SignupScreen screen(context);
    screen.show();
    fillSignupPage(screen, QStringLiteral("nouvelle@chez.sn"), QStringLiteral("secret1"));
    screen.findChild<QPushButton*>(QStringLiteral("createButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("signupError"))->text(),
              QStringLiteral("Cette action passe par le serveur de l'espace, qui n'est pas configuré sur ce poste."
                             "\n\nAucun compte n'a été créé."));
    // The address stays free for a later sign-up.
    EXPECT_FALSE(cloud.auth()->admin().accountByEmail(QStringLiteral("nouvelle@chez.sn")).has_value());
    EXPECT_FALSE(cloud.auth()->currentUser().has_value());
    // Sign-up marks itself as running in the controller; a failure must clear that mark, and the
    // session must come back to SignedOut.
    EXPECT_FALSE(auth->signupRunning());
    EXPECT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedOut; }));
}

TEST_F(LoginScreenTest, SignupFinishesAnAccountLeftWithoutItsWorkspace)
{
    // An earlier sign-up made the account and stopped before its workspace.
    const QString uid = test::await(cloud.auth()->createUserWithEmailAndPassword(QStringLiteral("awa@chez.sn"),
                                                                              QStringLiteral("secret-awa")))
                            .uid;
    // What remains is an account with no profile and no workspace, and nobody signed in.
    test::await(cloud.auth()->signOut());
    // The handler holds its own shared pointer to the backend, so it does not reach into the
    // fixture when a request comes.
    std::shared_ptr<cloud::local::LocalBackend> backend = cloud.backend;
    // Declared before the server, whose handler refers to it, so that it is destroyed after the
    // server.
    QStringList madeFor;
    test::FakeFunctionsServer functions;
    useFunctions(functions, [backend, &madeFor](const test::FakeFunctionsServer::Request& request) {
        cloud::local::LocalAuthAdmin admin(backend);
        // Finds out whose session made the request from its token. A token that does not verify
        // adds an empty string, so the request is still counted and the comparison below fails.
        const auto token = admin.verifyIdToken(request.bearerToken);
        madeFor << (token ? token->value(QStringLiteral("uid")).toString() : QString());
        // The creation is made to fail on purpose: the test is about who asks for the workspace,
        // not about building one.
        return test::FakeFunctionsServer::Reply::error(QStringLiteral("INTERNAL"), QStringLiteral("En panne."), 500);
    });
    state::AppContext context = makeControllers();
    SignupScreen screen(context);
    screen.show();

    // A wrong password is told the address is taken, and asks nothing.
    fillSignupPage(screen, QStringLiteral("awa@chez.sn"), QStringLiteral("pas-le-bon"));
    screen.findChild<QPushButton*>(QStringLiteral("createButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("signupError"))->text(),
              QStringLiteral("Cette adresse a déjà un compte Zerya. Revenez en arrière pour vous connecter."));
    // `create` sees creations but not checks, so an empty list means that no workspace was asked
    // for, whatever was checked before.
    EXPECT_TRUE(madeFor.isEmpty());

    // Its own password asks the workspace for that account.
    fillSignupPage(screen, QStringLiteral("awa@chez.sn"), QStringLiteral("secret-awa"));
    screen.findChild<QPushButton*>(QStringLiteral("createButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen.isBusy(); }));
    // Exactly one request, made with the uid of the account left earlier: the sign-up took that
    // account up again and did not make a new one.
    EXPECT_EQ(madeFor, QStringList{uid});
    // The server's own message comes first; only the start is compared, as the screen may add a
    // sentence after it.
    EXPECT_TRUE(screen.findChild<QLabel*>(QStringLiteral("signupError"))->text().startsWith(u"En panne."));
    EXPECT_FALSE(auth->signupRunning());
}

} // namespace
