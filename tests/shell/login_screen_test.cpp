/*
 * Checks the login and sign-up screens in two ways: their static rules are called as plain
 * functions, and whole screens are filled in and clicked, with widgets found by object name. Field
 * messages are read straight after a click, while answers that come through the session controller
 * are awaited with waitUntil(). Controllers are made before the screen that uses their context,
 * and settings or stored accounts a test needs are put in place before that. Object names and
 * French texts are compared literally, so renaming a widget or rewording a message means changing
 * the tests too.
 */
#include "shell/ui/login_screen.h"

#include "shell/ui/signup_screen.h"
#include "shell_fixture.h"
#include "store/daos/account_dao.h"
#include "widgets/snack_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace zerya;
using ui::LoginScreen;
using ui::SignupScreen;

namespace {

// Fills in just the two fields the suggestions are matched on here; the rest of the row keeps its
// defaults.
data::LocalAccount account(const QString& email, const QString& name)
{
    data::LocalAccount row;
    row.email = email;
    row.displayName = name;
    return row;
}

TEST(LoginSuggestions, MatchNameOrEmail)
{
    // The second account has no display name and must still be found by its address.
    const QList<data::LocalAccount> accounts{account("awa@chez.sn", "Awa Diop"), account("bob@x.fr", "")};
    struct Case {
        const char* typed;
        QStringList emails;
    };
    // An empty entry offers all accounts in their given order. "  DIOP " finds Awa Diop, so outer
    // spaces and case do not count, and "x.fr" shows that a part from inside the address is
    // enough.
    for (const Case& c : {Case{"", {"awa@chez.sn", "bob@x.fr"}}, Case{"  DIOP ", {"awa@chez.sn"}},
                          Case{"x.fr", {"bob@x.fr"}}, Case{"zzz", {}}}) {
        QStringList found;
        for (const auto& row : LoginScreen::suggestionsFor(accounts, QString::fromUtf8(c.typed)))
            found << row.email;
        EXPECT_EQ(found, c.emails) << c.typed;
    }
}

TEST(SignupRules, FieldsAndAuthMessages)
{
    // Outer spaces are dropped before counting: " A " is one character and refused, while "AB" is
    // accepted.
    EXPECT_EQ(SignupScreen::checkCompany(QStringLiteral(" A ")), QStringLiteral("Indiquez le nom de votre entreprise."));
    EXPECT_EQ(SignupScreen::checkCompany(QStringLiteral("AB")), std::nullopt);
    EXPECT_EQ(SignupScreen::checkName(QStringLiteral("  ")), QStringLiteral("Indiquez votre nom."));
    // Each address breaks the form in its own way: a space inside, no dot after the @, nothing
    // before the @, and an empty part before or after the dot.
    for (const char* bad : {"a b@c.d", "abc@def", "@c.d", "a@.", "a@b."})
        EXPECT_EQ(SignupScreen::checkEmail(QString::fromUtf8(bad)), QStringLiteral("Adresse e-mail invalide.")) << bad;
    // Spaces around an address are forgiven, and a domain may have more than one dot.
    for (const char* good : {" a@b.c ", "x.y@z.co.uk"})
        EXPECT_EQ(SignupScreen::checkEmail(QString::fromUtf8(good)), std::nullopt) << good;
    EXPECT_EQ(SignupScreen::checkPassword(QStringLiteral("abcde")), QStringLiteral("Au moins 6 caractères."));
    // Spaces count in a password, so six of them reach the minimum of 6 that "abcde" misses by
    // one.
    EXPECT_EQ(SignupScreen::checkPassword(QStringLiteral("      ")), std::nullopt);
    EXPECT_EQ(SignupScreen::authMessage(QStringLiteral("weak-password")),
              QStringLiteral("Mot de passe trop simple : utilisez au moins 6 caractères."));
    // A code without a text of its own is shown in brackets, so the user can still report it.
    EXPECT_EQ(SignupScreen::authMessage(QStringLiteral("quota")), QStringLiteral("Création impossible (quota)."));
}

TEST(FormChecks, EachEmptyFieldHasItsOwnMessage)
{
    using Check = std::optional<QString> (*)(const QString&);
    // One call of one rule. A message of std::nullopt means that the value is accepted.
    struct Case {
        const char* form;
        Check check;
        const char* value;
        std::optional<QString> message;
    };
    const QString noEmail = QStringLiteral("Saisissez votre adresse e-mail.");
    const QString noPassword = QStringLiteral("Saisissez votre mot de passe.");
    // The two screens differ on purpose in these rows: "awa" passes as a login address but not at
    // sign-up, and a single space passes as a login password but is too short for a new one.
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
    for (const Case& c : cases)
        EXPECT_EQ(c.check(QString::fromUtf8(c.value)), c.message) << c.form << " «" << c.value << "»";
}

class LoginScreenTest : public test::ShellTest {
protected:
    // The cloud settings of the remote backend, over the same test cloud.
    void useRemoteBackend()
    {
        // Installs the same cloud services again with the settings of the remote backend, so the
        // screens take the remote path while accounts still come from the test cloud. The test
        // that needs it calls it before makeControllers().
        settings::AppSettings remote;
        remote.dataFolder = dir.path();
        remote.backend = settings::Backend::Firebase;
        cloud::installCloudApp(cloud.services(), remote);
    }
};

// Returns null both for a label that does not exist and for one that is hidden. isVisible() also
// needs the parents to be shown, so the screen must be on show before this is asked.
QLabel* shownError(QWidget* screen, const QString& name)
{
    auto* label = screen->findChild<QLabel*>(name);
    return label && label->isVisible() ? label : nullptr;
}

TEST_F(LoginScreenTest, EmptyFieldsAreNamedBeforeSigningInAndTheirMessageGoesOnEdit)
{
    state::AppContext context = makeControllers();
    // The controller settles its first status through the event loop; waiting here gives the later
    // checks for SignedOut a known start.
    ASSERT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedOut; }));
    LoginScreen screen(context);
    screen.resize(500, 800);
    screen.show();
    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("emailField"));
    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("passwordField"));
    auto* submit = screen.findChild<QPushButton*>(QStringLiteral("signInButton"));

    // A null message means that no message is expected for that field.
    struct Case {
        const char* email;
        const char* password;
        const char* emailMessage;
        const char* passwordMessage;
    };
    for (const Case& c : {Case{"", "", "Saisissez votre adresse e-mail.", "Saisissez votre mot de passe."},
                          Case{"  ", "secret", "Saisissez votre adresse e-mail.", nullptr},
                          Case{"awa@chez.sn", "", nullptr, "Saisissez votre mot de passe."}}) {
        // The screen is reused from row to row, so each click must also clear the message that the
        // previous row left on a field now filled in.
        email->setText(QString::fromUtf8(c.email));
        password->setText(QString::fromUtf8(c.password));
        submit->click();
        QLabel* emailError = shownError(&screen, QStringLiteral("emailError"));
        QLabel* passwordError = shownError(&screen, QStringLiteral("passwordError"));
        // fromUtf8() turns a null pointer into a null QString, which equals the QString() used
        // when no label is shown; rows without a message need no separate case.
        EXPECT_EQ(emailError ? emailError->text() : QString(), QString::fromUtf8(c.emailMessage)) << c.email;
        EXPECT_EQ(passwordError ? passwordError->text() : QString(), QString::fromUtf8(c.passwordMessage)) << c.password;
        // Nothing reached the session controller.
        EXPECT_EQ(auth->status(), state::AuthStatus::SignedOut);
        // The status alone would not prove it, since a refused attempt may end in SignedOut as
        // well; the missing error shows that none was made.
        EXPECT_FALSE(auth->error().has_value());
    }

    // Both messages up; each goes when its own field is edited.
    email->clear();
    password->clear();
    submit->click();
    // Keys are typed here because they raise textEdited, as a user's edit does, and setText() does
    // not.
    QTest::keyClicks(email, QStringLiteral("awa@chez.sn"));
    EXPECT_FALSE(shownError(&screen, QStringLiteral("emailError")));
    EXPECT_TRUE(shownError(&screen, QStringLiteral("passwordError")));
    QTest::keyClicks(password, QStringLiteral("s"));
    EXPECT_FALSE(shownError(&screen, QStringLiteral("passwordError")));
}

TEST_F(LoginScreenTest, SignInShowsProgressThenTheControllersError)
{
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
    // Qt calls directly connected slots in the order of connection. The screen was built before
    // this connection, so it has already reacted to the change when the lambda looks at its
    // inputs.
    QObject::connect(auth.get(), &state::AuthController::changed, &screen, [&] {
        if (auth->status() != state::AuthStatus::SigningIn)
            return;
        // If SigningIn were never announced, the checks below would not run and could not fail;
        // the flag is tested at the end for that reason.
        sawSigningIn = true;
        EXPECT_FALSE(email->isEnabled());
        EXPECT_FALSE(screen.findChild<QPushButton*>(QStringLiteral("signupButton"))->isEnabled());
        EXPECT_FALSE(screen.findChild<QPushButton*>(QStringLiteral("forgotButton"))->isEnabled());
    });
    submit->click();

    auto* error = screen.findChild<QLabel*>(QStringLiteral("errorBox"));
    // The refusal comes from the cloud through the event loop, so the box is not there yet when
    // click() returns.
    ASSERT_TRUE(test::waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("Email ou mot de passe incorrect."));
    EXPECT_TRUE(sawSigningIn);
    // A failed attempt must give the inputs back, or the user could not correct them.
    EXPECT_TRUE(email->isEnabled());

    // Typing again puts the answer away; the next failed try brings it back.
    QTest::keyClick(password, Qt::Key_X);
    // The typed key also alters the password, which stays wrong, so the next click is refused
    // again with the same text.
    EXPECT_FALSE(error->isVisible());
    submit->click();
    ASSERT_TRUE(test::waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("Email ou mot de passe incorrect."));

    // Enter in the password field signs in.
    password->setText(user.password);
    password->setFocus();
    // The address is still in its field from the first attempt; only the password was replaced
    // before this Return.
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return auth->status() == state::AuthStatus::SignedIn; }));
}

TEST_F(LoginScreenTest, PasswordVisibilityAndRememberedAccounts)
{
    // The account is written, and the write awaited, before the screen exists, so it is there to
    // be read when the suggestions load.
    test::await(database->accountDao().remember(QStringLiteral("Awa Diop"), QStringLiteral("awa@chez.sn"), QStringLiteral("t1")));
    state::AppContext context = makeControllers();
    LoginScreen screen(context);
    screen.show();
    // A widget receives keyboard focus only in the active window, and the suggestions below open
    // when the address field is focused.
    QApplication::setActiveWindow(&screen);

    auto* password = screen.findChild<QLineEdit*>(QStringLiteral("passwordField"));
    auto* toggle = screen.findChild<QAction*>(QStringLiteral("toggleMask"));
    // The tip names what the next click will do, so it reads "Afficher" while the password is
    // masked and "Masquer" once it is shown.
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Afficher"));
    toggle->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Masquer"));

    auto* email = screen.findChild<QLineEdit*>(QStringLiteral("emailField"));
    auto* list = screen.findChild<QListWidget*>(QStringLiteral("emailSuggestions"));
    email->setFocus();
    // Both conditions are awaited together: the list has to hold the one remembered account and to
    // have been opened.
    ASSERT_TRUE(test::waitUntil([&] { return list->count() == 1 && list->isVisible(); }));
    // The signal is emitted directly, which spares the test from working out where the row is
    // drawn. Choosing the row must put the address, not the name, in the field.
    emit list->itemClicked(list->item(0));
    EXPECT_EQ(email->text(), QStringLiteral("awa@chez.sn"));
    EXPECT_FALSE(list->isVisible());
}

TEST_F(LoginScreenTest, ForgottenPasswordDialog)
{
    useRemoteBackend();
    state::AppContext context = makeControllers();
    LoginScreen screen(context);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("  inconnu@nulle.part "));

    screen.findChild<QPushButton*>(QStringLiteral("forgotButton"))->click();
    // The click returns while the dialog is still open, so the test can reach it through the
    // screen and press its buttons.
    QDialog* dialog = screen.forgotDialog();
    ASSERT_TRUE(dialog);
    // The dialog starts from the address already typed on the screen, without its outer spaces.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("forgotEmail"))->text(), QStringLiteral("inconnu@nulle.part"));
    dialog->findChild<QPushButton*>(QStringLiteral("forgotCancel"))->click();
    test::drainEvents();
    // Cancelling must leave no notice behind; this also gives the second round a clean start, so
    // the snack bar awaited below can only come from the send button.
    EXPECT_EQ(ui::SnackBar::current(&screen), nullptr);

    screen.findChild<QPushButton*>(QStringLiteral("forgotButton"))->click();
    screen.forgotDialog()->findChild<QPushButton*>(QStringLiteral("forgotSend"))->click();
    // An unknown address reads like a known one.
    ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(&screen) != nullptr; }));
    EXPECT_TRUE(ui::SnackBar::current(&screen)->findChild<QLabel*>()->text().contains(
        QStringLiteral("Si un compte existe, un email de réinitialisation a été envoyé.")));
}

TEST_F(LoginScreenTest, ForgottenPasswordOnTheEmbeddedBackendNamesTheTool)
{
    // useRemoteBackend() is not called here, so the fixture's own settings stay in force and the
    // dialog takes its other form.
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
    // The drained events let the closed dialog go, and forgotDialog() then has nothing more to
    // return.
    EXPECT_FALSE(screen.forgotDialog());
    EXPECT_EQ(ui::SnackBar::current(&screen), nullptr);
}

TEST_F(LoginScreenTest, SignupFieldMessagesGoWhenTheirFieldIsCorrected)
{
    state::AppContext context = makeControllers();
    SignupScreen screen(context);
    screen.show();
    auto* create = screen.findChild<QPushButton*>(QStringLiteral("createButton"));
    // One click on the empty form must bring up all four messages together, rather than stopping
    // at the first empty field.
    create->click();
    const std::pair<const char*, const char*> expected[] = {
        {"companyError", "Indiquez le nom de votre entreprise."},
        {"nameError", "Indiquez votre nom."},
        {"emailError", "Saisissez votre adresse e-mail."},
        {"passwordError", "Saisissez votre mot de passe."},
    };
    for (const auto& [name, message] : expected) {
        QLabel* label = shownError(&screen, QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->text(), QString::fromUtf8(message)) << name;
    }

    QTest::keyClicks(screen.findChild<QLineEdit*>(QStringLiteral("emailField")), QStringLiteral("awa@chez.sn"));
    EXPECT_FALSE(shownError(&screen, QStringLiteral("emailError")));
    // The password field is still untouched, so its message must stay when the address is
    // corrected.
    EXPECT_TRUE(shownError(&screen, QStringLiteral("passwordError")));
    // The same text suits all three fields: it is long enough for the company and the name, and
    // its 8 characters pass the minimum of 6 for the password.
    for (const char* field : {"companyField", "nameField", "passwordField"})
        QTest::keyClicks(screen.findChild<QLineEdit*>(QString::fromLatin1(field)), QStringLiteral("Awa Diop"));
    for (const auto& [name, message] : expected)
        EXPECT_FALSE(shownError(&screen, QString::fromLatin1(name))) << name;

    // The terms' message goes once they are accepted, by the box or its text.
    create->click();
    auto* error = screen.findChild<QLabel*>(QStringLiteral("signupError"));
    EXPECT_EQ(error->text(), QStringLiteral("Vous devez accepter les conditions d'utilisation pour continuer."));
    auto* terms = screen.findChild<QLabel*>(QStringLiteral("termsLabel"));
    // A click on the text has to tick the box just as a click on the box would, and the message
    // goes with it.
    QTest::mouseClick(terms, Qt::LeftButton);
    EXPECT_TRUE(screen.findChild<QCheckBox*>(QStringLiteral("termsBox"))->isChecked());
    EXPECT_FALSE(error->isVisible());
}

TEST_F(LoginScreenTest, SignupRefusesWithoutTermsAndReportsAUsedAddress)
{
    const test::TestUser existing = cloud.createUser(QStringLiteral("agent"));
    state::AppContext context = makeControllers();
    SignupScreen screen(context);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("companyField"))->setText(QStringLiteral("Chez Awa"));
    screen.findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Awa"));
    // The stored address is given in capitals, so the attempt is recognised as a duplicate only if
    // case is set aside.
    screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(existing.email.toUpper());
    screen.findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret1"));
    auto* create = screen.findChild<QPushButton*>(QStringLiteral("createButton"));
    auto* error = screen.findChild<QLabel*>(QStringLiteral("signupError"));

    create->click();
    EXPECT_EQ(error->text(), QStringLiteral("Vous devez accepter les conditions d'utilisation pour continuer."));
    // The refusal over the terms comes before any work is started, so the screen is not busy even
    // for a moment after the click.
    EXPECT_FALSE(screen.isBusy());

    screen.findChild<QCheckBox*>(QStringLiteral("termsBox"))->setChecked(true);
    // The click must mark the screen busy before it returns; otherwise the wait that follows would
    // end at once, before the answer has arrived.
    create->click();
    // The address is sent in lower case, and it already has an account.
    ASSERT_TRUE(test::waitUntil([&] { return !screen.isBusy(); }));
    EXPECT_EQ(error->text(),
              QStringLiteral("Cette adresse a déjà un compte Zerya. Revenez en arrière pour vous connecter."));
}

TEST_F(LoginScreenTest, SignupWithoutCloudFunctionsKeepsTheNewAccount)
{
    // The fixture is used here without a server for the workspace's functions, so sign-up gets as
    // far as creating the account and fails on the call that comes after it.
    state::AppContext context = makeControllers();
    SignupScreen screen(context);
    screen.show();
    screen.findChild<QLineEdit*>(QStringLiteral("companyField"))->setText(QStringLiteral("Chez Awa"));
    screen.findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Awa"));
    screen.findChild<QLineEdit*>(QStringLiteral("emailField"))->setText(QStringLiteral("nouvelle@chez.sn"));
    screen.findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret1"));
    screen.findChild<QCheckBox*>(QStringLiteral("termsBox"))->setChecked(true);
    screen.findChild<QPushButton*>(QStringLiteral("createButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen.isBusy(); }));
    // The text has two parts: the reason the server step failed, then the news that the account
    // exists and what to do next. Without the second part the user might sign up again and be told
    // that the address is taken.
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("signupError"))->text(),
              QStringLiteral("Cette action passe par le serveur de l'espace, qui n'est pas configuré sur ce poste."
                             "\n\nVotre compte a bien été créé : "
                             "reconnectez-vous puis contactez-nous si le problème persiste."));
    // The account stays; the device lets go of its session, so that neither
    // the next sign-in nor the next start waits on it.
    EXPECT_TRUE(cloud.auth()->admin().accountByEmail(QStringLiteral("nouvelle@chez.sn")).has_value());
    // The cloud client and the controller are checked separately, since one could drop the user
    // while the other still reports a session or a sign-up under way.
    EXPECT_FALSE(cloud.auth()->currentUser().has_value());
    EXPECT_FALSE(auth->signupRunning());
    EXPECT_EQ(auth->status(), state::AuthStatus::SignedOut);
}

} // namespace
