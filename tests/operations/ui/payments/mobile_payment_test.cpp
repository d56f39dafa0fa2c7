/*
 * Tests mobile money payments from the reading of a phone number to the recording of the money.
 * The service is run against MomoGateway, an HTTP server on its own thread that keeps the bodies
 * it receives and gives the replies a test has set. The page tests press its buttons and follow
 * its stages: saisie, attente, then succes, echec or delai. Timeouts and polling follow a virtual
 * clock moved by the test, while the HTTP exchange takes real time, so a test that needs a reply
 * waits for it after advancing the clock.
 */
#include "common/models/montant_texte.h"
#include "operations/services/mobile_payment_service.h"
#include "operations/ui/payments/mobile_payment_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "operations/register.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>

#include <httplib.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace zerya;
using services::DemandePaiement;
using services::MobilePaymentService;
using test::await;
using ui::MobilePaymentScreen;

namespace {

// A loopback gateway: records the bodies of both paths and answers with the
// bodies the test sets. A held path answers only once released.
class MomoGateway {
public:
    // Returns only once the server is listening, so a test can send a request straight away. The
    // port is bound before the thread starts, which makes url() valid from then on.
    MomoGateway()
    {
        // Two workers, so that one held request does not keep another from being received. The
        // server takes ownership of the pool.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(2); };
        // One request per connection: an idle kept-alive connection would otherwise occupy one of
        // the two workers.
        m_server.set_keep_alive_max_count(1);
        m_server.Post(MobilePaymentService::kCheminLancer.toStdString(),
                      [this](const httplib::Request& rq, httplib::Response& rs) { answer(true, rq, rs); });
        m_server.Post(MobilePaymentService::kCheminVerifier.toStdString(),
                      [this](const httplib::Request& rq, httplib::Response& rs) { answer(false, rq, rs); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~MomoGateway()
    {
        // A worker still waiting in answer() would keep the server from finishing, and the join
        // below would block.
        release();
        m_server.stop();
        m_thread.join();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    void setReplies(QByteArray start, QByteArray status)
    {
        // Replies are set by the test thread and read by the server's workers, so the accesses to
        // them share this mutex.
        std::lock_guard lock(m_mutex);
        m_start = std::move(start);
        m_status = std::move(status);
    }
    void setStatus(QByteArray status)
    {
        std::lock_guard lock(m_mutex);
        m_status = std::move(status);
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        // Notified after the lock is dropped, so that a woken worker can take the mutex at once.
        m_wake.notify_all();
    }
    QList<QByteArray> starts() const
    {
        std::lock_guard lock(m_mutex);
        return m_starts;
    }
    QList<QByteArray> queries() const
    {
        std::lock_guard lock(m_mutex);
        return m_queries;
    }
    QString lastContentType() const
    {
        std::lock_guard lock(m_mutex);
        return m_contentType;
    }

private:
    // The body is recorded before the wait, which lets a test see that a held request has arrived.
    // The reply is picked after it, so what counts is the text set at the moment of release. The
    // status stays 200: a refusal is told by the body alone.
    void answer(bool start, const httplib::Request& rq, httplib::Response& rs)
    {
        std::unique_lock lock(m_mutex);
        (start ? m_starts : m_queries).append(QByteArray::fromStdString(rq.body));
        m_contentType = QString::fromStdString(rq.get_header_value("Content-Type"));
        // The wait gives up the mutex while blocked; otherwise starts(), queries() and release()
        // would block on a held request.
        m_wake.wait(lock, [this] { return !m_held; });
        rs.status = 200;
        rs.set_content((start ? m_start : m_status).toStdString(), "application/json");
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_held = false;
    // By default a payment starts successfully and then stays pending, so a test only sets the
    // verdict it is about.
    QByteArray m_start = R"({"ResponseStatus":"Success","TransactionID":"TX-1"})";
    QByteArray m_status = R"({"code":"2","message":""})";
    QList<QByteArray> m_starts;
    QList<QByteArray> m_queries;
    QString m_contentType;
};

// The quotes in the client's name are there to exercise JSON escaping. Number and currency are
// parameters because the service rewrites both before sending them.
DemandePaiement momoDemande(QString numero = QStringLiteral("0812345678"), QString devise = QStringLiteral("USD"))
{
    DemandePaiement d;
    d.devise = std::move(devise);
    d.email = QStringLiteral("awa@exemple.cd");
    d.idm = QStringLiteral("M-9");
    d.idSuc = QStringLiteral("S-3");
    d.modePaiement = QStringLiteral("M-Pesa");
    d.montant = 10;
    d.nomClient = QStringLiteral("Awa \"Kin\"");
    d.reference = QStringLiteral("FS20260105100000");
    d.numero = std::move(numero);
    d.user = QStringLiteral("Jean");
    return d;
}

class MobilePaymentTest : public ::testing::Test {
protected:
    // The order of these members matters: the clock must exist before it is installed, and the
    // gateway must have its port before the service is given its address.
    VirtualClock clock;
    ScopedClock scoped{clock};
    MomoGateway gateway;
    std::shared_ptr<MobilePaymentService> service = std::make_shared<MobilePaymentService>(gateway.url());

    services::LancementPaiement lancer(DemandePaiement d) { return await(service->lancer(std::move(d))); }
};

TEST(MobilePaymentRules, NumbersModesAndMerchant)
{
    struct Case {
        const char* typed;
        const char* national;
        bool valid;
    };
    // Non-digits go first, then the 243 prefix, then a leading zero: "2430812345678" becomes
    // "0812345678", then "812345678". Nine digits must remain; the eight- and ten-digit entries
    // come back as typed and are only reported invalid.
    const Case cases[] = {
        {"+243 81 234 5678", "812345678", true},
        {"0812345678", "812345678", true},
        {"2430812345678", "812345678", true},
        {"", "", false},
        {"81234567", "81234567", false},
        {"8123456789", "8123456789", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MobilePaymentService::normaliserNumero(c.typed), c.national) << c.typed;
        EXPECT_EQ(MobilePaymentService::numeroValide(c.typed), c.valid) << c.typed;
    }
    // Codes 3 to 6 are mobile; both neighbours, 2 and 7, are tried as well.
    for (int code = 1; code <= 7; ++code)
        EXPECT_EQ(MobilePaymentService::estMobile(code), code >= 3 && code <= 6) << code;
    // A first value made of spaces counts as empty and gives way to the second. Either one is
    // trimmed.
    EXPECT_EQ(MobilePaymentService::idmPour("  ", " t1 "), "t1");
    EXPECT_EQ(MobilePaymentService::idmPour(" M-9 ", "t1"), "M-9");
    EXPECT_EQ(MobilePaymentService::codeDevise("fc"), "CDF");
    EXPECT_EQ(MobilePaymentService::codeDevise("usd"), "USD");
}

TEST(MobilePaymentRules, ReferenceIsTheLocalTime)
{
    // Built from a local time and then converted to UTC, so the expected digits are the same in
    // whatever time zone the test runs.
    VirtualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toUTC());
    ScopedClock scoped(clock);
    EXPECT_EQ(MobilePaymentService::nouvelleReference(), "FS20260304050607");
}

TEST(MobilePaymentRules, ConversionBetweenCurrencies)
{
    // The rate is the number of CDF for one USD. At 2800, 28 000 CDF are 10 USD, which gives 20 in
    // USD, and 10 USD are 28 000 CDF, which gives 56 000 in CDF. Without a readable rate, only the
    // amount already in the chosen currency is counted.
    const QMap<QString, double> deux{{"USD", 10}, {"CDF", 28000}};
    EXPECT_DOUBLE_EQ(MobilePaymentScreen::totalConverti(deux, "USD", "2800"), 20);
    EXPECT_DOUBLE_EQ(MobilePaymentScreen::totalConverti(deux, "CDF", " 2800 "), 56000);
    EXPECT_DOUBLE_EQ(MobilePaymentScreen::totalConverti(deux, "USD", ""), 10);
    EXPECT_DOUBLE_EQ(MobilePaymentScreen::totalConverti(deux, "CDF", "abc"), 28000);
    // The converted part is rounded to cents before it is added: 28000 / 2800.5 is about 9.998 and
    // becomes 10.00.
    EXPECT_DOUBLE_EQ(MobilePaymentScreen::totalConverti(deux, "USD", "2800,5"), 10 + std::round(28000 / 2800.5 * 100) / 100);
    EXPECT_DOUBLE_EQ(MobilePaymentScreen::totalConverti(deux, "USD", "2 800"), 20);
    EXPECT_DOUBLE_EQ(MobilePaymentScreen::totalConverti(deux, "USD", "inf"), 10);
    EXPECT_DOUBLE_EQ(MobilePaymentScreen::totalConverti(deux, "USD", "2.800"), 10); // ambiguous: no rate
    for (const char* hostile : {"inf", "nan", "1e308", "0x10", "-5", "1,000", "3,141592653589793"})
        EXPECT_EQ(MobilePaymentScreen::lireNombre(QString::fromUtf8(hostile)), 0) << hostile;
    // CDF is preferred when it is among the amounts, whatever their size; with no amount at all
    // the choice falls back to USD.
    EXPECT_EQ(MobilePaymentScreen::deviseInitiale({{"USD", 3}, {"CDF", 5000}}), "CDF");
    EXPECT_EQ(MobilePaymentScreen::deviseInitiale({}), "USD");
    EXPECT_EQ(models::montantTexte(12.5), "12,50");
    EXPECT_EQ(models::montantTexte(13), "13");
}

TEST_F(MobilePaymentTest, StartRequestCarriesTheGatewayFields)
{
    // Both inputs are in loose form on purpose: the number has spaces and "fc" stands for CDF.
    DemandePaiement d = momoDemande(QStringLiteral("+243 812 345 678"), QStringLiteral("fc"));
    d.montant = 5000;
    const auto started = lancer(d);
    EXPECT_TRUE(started.ok);
    EXPECT_EQ(started.transactionId, "TX-1");
    ASSERT_EQ(gateway.starts().size(), 1);
    EXPECT_EQ(gateway.lastContentType(), "application/json");
    const QByteArray body = gateway.starts().first();
    // The comparison is byte by byte, so field order and number format count: whole amounts carry
    // ".0" while soldeLivraison is a bare 0. A QJsonObject would sort its keys, so it cannot give
    // this body. The phone is the national number behind 243, without the plus sign.
    EXPECT_EQ(body,
              R"({"Amount":5000.0,"Telephone":"243812345678","PayType":"1","CurrencyCode":"CDF",)"
              R"("email":"awa@exemple.cd","nom":"Awa \"Kin\"","adresse":"","modePaiement":"M-Pesa",)"
              R"("produit":"FS20260105100000","montantTotal":5000.0,"montantPaye":5000.0,"idm":"M-9",)"
              R"("idsuc":"S-3","nomClient":"Awa \"Kin\"","user":"Jean","soldeLivraison":0})");
    d.montant = 12.5;
    EXPECT_TRUE(MobilePaymentService::corpsLancement(d).startsWith(R"({"Amount":12.5,)"));
}

TEST_F(MobilePaymentTest, StartAnswersAndFailures)
{
    // An invalid number never reaches the gateway.
    EXPECT_EQ(lancer(momoDemande(QStringLiteral("08123"))).erreur, "Numéro invalide.");
    // The number is checked before anything is sent, so the gateway saw no request.
    EXPECT_TRUE(gateway.starts().isEmpty());

    struct Case {
        QByteArray reply;
        QString erreur;
    };
    // A success counts only with a transaction identifier, since the follow-up needs one; a
    // numeric identifier is accepted. A refusal shows the gateway's text, or a default one if
    // there is none. A JSON array is called unreadable, whereas a body that is not JSON is treated
    // like a lost connection.
    const Case cases[] = {
        {R"({"ResponseStatus":"Success","TransactionID":""})", "Aucun identifiant de transaction reçu."},
        {R"({"ResponseStatus":"Failed","ResponseError":"Solde insuffisant"})", "Solde insuffisant"},
        {R"({"ResponseStatus":"Failed"})", "Paiement refusé."},
        {R"([1,2])", "Réponse illisible."},
        {R"(<html>)", "Vérifiez votre connexion, puis réessayez."},
        {R"({"ResponseStatus":"Success","TransactionID":42})", ""},
    };
    for (const Case& c : cases) {
        gateway.setReplies(c.reply, {});
        const auto answer = lancer(momoDemande());
        EXPECT_EQ(answer.erreur, c.erreur) << c.reply.constData();
        EXPECT_EQ(answer.ok, c.erreur.isEmpty());
    }
    // The reply of the last row is still in place: the number 42 comes out as text.
    EXPECT_EQ(lancer(momoDemande()).transactionId, "42");

    // Nothing is expected to listen on this port, so the connection itself fails. The user gets
    // the same advice as for an unreadable page, and the detail goes to the log.
    const MobilePaymentService nowhere(QStringLiteral("http://127.0.0.1:1"));
    test::LogCapture logs;
    EXPECT_EQ(await(nowhere.lancer(momoDemande())).erreur, "Vérifiez votre connexion, puis réessayez.");
    EXPECT_TRUE(!logs.linesWith(QStringLiteral("Paiement mobile : ")).isEmpty());
}

TEST_F(MobilePaymentTest, QueryVerdictsAndPendingOnFailure)
{
    struct Case {
        QByteArray reply;
        bool succes;
        bool termine;
        QString message;
    };
    // Only code 0 means paid and only code 1 refused, whether written as text or as a number.
    // Another code, no code or an unreadable reply leaves the payment pending, because the client
    // may already have been debited and calling it failed would invite a second payment.
    const Case cases[] = {
        {R"({"code":"0","message":"Payé"})", true, true, "Payé"},
        {R"({"code":1,"message":"Refusé"})", false, true, "Refusé"},
        {R"({"code":"2","message":"En cours"})", false, false, "En cours"},
        {R"({"message":"?"})", false, false, "?"},
        {R"("x")", false, false, ""},
        {R"(pas du json)", false, false, ""},
    };
    for (const Case& c : cases) {
        gateway.setReplies({}, c.reply);
        // The identifier contains a space and an ampersand. Unless it is percent-encoded, the form
        // body would be cut at the ampersand and the gateway would look for "TX 1".
        const auto answer = await(service->verifier(QStringLiteral("TX 1&2")));
        EXPECT_EQ(answer.succes, c.succes) << c.reply.constData();
        EXPECT_EQ(answer.termine, c.termine) << c.reply.constData();
        EXPECT_EQ(answer.message, c.message) << c.reply.constData();
    }
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(gateway.queries().last())).queryItemValue("transactionId",
                                                                                     QUrl::FullyDecoded),
              "TX 1&2");
    EXPECT_EQ(gateway.lastContentType(), "application/x-www-form-urlencoded");
}

TEST_F(MobilePaymentTest, RequestsGiveUpOnTheProcessClock)
{
    test::LogCapture logs;
    // The gateway takes the requests but does not answer them, so only the time limit can end
    // them.
    gateway.hold();
    auto start = service->lancer(momoDemande());
    // The request must have arrived before time moves; otherwise the limit could be reached with
    // nothing sent.
    ASSERT_TRUE(test::waitUntil([&] { return gateway.starts().size() == 1; }));
    // Goes to one millisecond before the limit and lets waiting events run, then crosses the limit
    // with the last millisecond.
    clock.advance(MobilePaymentService::kLancerMs - 1);
    test::drainEvents();
    clock.advance(1);
    EXPECT_EQ(await(std::move(start)).erreur, "Vérifiez votre connexion, puis réessayez.");
    EXPECT_TRUE(!logs.linesWith(QStringLiteral("Paiement mobile : ")).isEmpty());

    auto query = service->verifier(QStringLiteral("TX-1"));
    ASSERT_TRUE(test::waitUntil([&] { return gateway.queries().size() == 1; }));
    clock.advance(MobilePaymentService::kVerifierMs);
    const auto pending = await(std::move(query));
    // Unlike a start, a query that gives up does not end in an error: the payment remains pending
    // and may be asked about again.
    EXPECT_FALSE(pending.termine);
    EXPECT_TRUE(!logs.linesWith(QStringLiteral("Suivi paiement : ")).isEmpty());
    gateway.release();
}

// The page, driven on the virtual clock against the loopback gateway.
class MobilePaymentScreenTest : public MobilePaymentTest {
protected:
    // One call to onPaid, kept in call order so that a second recording of the same payment would
    // show.
    struct Paid {
        double montant = 0;
        QString devise;
        QString transactionId;
    };

    std::unique_ptr<MobilePaymentScreen> open(QMap<QString, double> montants, bool failRecording = false)
    {
        MobilePaymentScreen::Deps deps;
        deps.idm = QStringLiteral("M-9");
        deps.idSuc = QStringLiteral("S-3");
        deps.modeLabel = QStringLiteral("M-Pesa");
        deps.modePaiement = QStringLiteral("mpesa");
        deps.montants = std::move(montants);
        deps.contactName = QStringLiteral("Awa");
        deps.phone = QStringLiteral("+243 0812345678");
        deps.userName = QStringLiteral("Jean");
        deps.service = service;
        // This lambda is a coroutine, so its captures are read from the closure, which the page
        // has to keep alive while recording. The payment is noted before the throw: a failed
        // recording still shows that it was attempted.
        deps.onPaid = [this, failRecording](double montant, QString devise, QString tx) -> QCoro::Task<void> {
            paid.append(Paid{montant, devise, tx});
            if (failRecording)
                throw UserFacingError(QStringLiteral("serveur indisponible"));
            co_return;
        };
        auto screen = std::make_unique<MobilePaymentScreen>(std::move(deps));
        // The unique_ptr owns the page; deletion on close would destroy it a second time and would
        // stop the tests from reading its result.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        return screen;
    }
    // Null when there is no such button, which the tests also use to check that one is not
    // offered.
    static QPushButton* button(QWidget* screen, const char* name)
    {
        return screen->findChild<QPushButton*>(QLatin1String(name));
    }
    static QLineEdit* field(QWidget* screen, const char* name)
    {
        return screen->findChild<QLineEdit*>(QLatin1String(name));
    }
    // Starts the payment and waits for the page to follow it.
    void startPayment(MobilePaymentScreen& screen)
    {
        ASSERT_TRUE(button(&screen, "demander")->isEnabled());
        button(&screen, "demander")->click();
        // The click only sends the request; the page moves on to attente once the gateway has
        // answered with a transaction.
        ASSERT_TRUE(test::waitUntil([&] { return screen.etape() == MobilePaymentScreen::Etape::attente; }));
    }
    // One poll period, and the query it sent answered.
    void poll(MobilePaymentScreen& screen)
    {
        // Counted before the clock moves, so that the new query can be told from earlier ones.
        const qsizetype before = gateway.queries().size();
        clock.advance(MobilePaymentScreen::kSondageMs);
        ASSERT_TRUE(test::waitUntil([&] { return gateway.queries().size() > before; }));
        // Arrival at the gateway is not enough: the page must also have read the reply, or the
        // next period could start with a query still open.
        ASSERT_TRUE(test::waitUntil([&] { return !screen.verificationEnCours(); }));
        test::drainEvents();
    }

    QList<Paid> paid;
};

TEST_F(MobilePaymentScreenTest, FormNeedsRateWithSeveralCurrencies)
{
    auto single = open({{"USD", 10}});
    EXPECT_EQ(field(single.get(), "numero")->text(), "812345678");
    EXPECT_EQ(field(single.get(), "montant")->text(), "10");
    // With a single currency there is nothing to choose or convert, so neither currency button nor
    // rate field is shown and the payment can be requested at once.
    EXPECT_EQ(button(single.get(), "devise_USD"), nullptr);
    EXPECT_TRUE(field(single.get(), "taux")->isHidden());
    EXPECT_TRUE(button(single.get(), "demander")->isEnabled());

    auto both = open({{"USD", 10}, {"CDF", 28000}});
    EXPECT_EQ(both->devise(), "CDF");
    EXPECT_EQ(field(both.get(), "montant")->text(), "28 000");
    // Two currencies cannot be added up without a rate, so the request stays blocked until one is
    // given.
    EXPECT_FALSE(button(both.get(), "demander")->isEnabled());
    field(both.get(), "taux")->setText("2800");
    // setText does not emit textEdited, the signal sent when a user types, so it is emitted by
    // hand to make the page recompute.
    emit field(both.get(), "taux")->textEdited("2800");
    EXPECT_EQ(field(both.get(), "montant")->text(), "56 000");
    button(both.get(), "devise_USD")->click();
    EXPECT_EQ(both->devise(), "USD");
    EXPECT_EQ(field(both.get(), "montant")->text(), "20");
    EXPECT_TRUE(button(both.get(), "demander")->isEnabled());
}

TEST_F(MobilePaymentScreenTest, ARefusedAmountOrRateSaysWhy)
{
    const auto shown = [](QWidget* screen) {
        const QLabel* label = screen->findChild<QLabel*>(QStringLiteral("message"));
        return label ? label->text() : QString();
    };
    const auto typeIn = [](QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->textEdited(text);
    };
    const QString invalide = "Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.";
    const struct {
        const char* field;
        QString typed;
        QString message;
    } cases[] = {
        {"montant", "1,000",
         "Montant ambigu : « 1,000 ». Pour un nombre entier, écrivez 1000 ou 1 000 ; pour des décimales, pas plus de "
         "2 chiffres après la virgule."},
        {"montant", "1.2.3", invalide},
        {"montant", "1e5", invalide},
        {"taux", "2,8,0", "Taux : " + invalide},
    };
    auto screen = open({{"USD", 10}, {"CDF", 28000}});
    for (const auto& c : cases) {
        // A valid rate first recomputes the amount, which clears what the previous row left
        // behind; the error seen next then belongs to this row alone.
        typeIn(field(screen.get(), "taux"), "2800");
        typeIn(field(screen.get(), c.field), c.typed);
        EXPECT_EQ(shown(screen.get()), c.message) << c.field << " " << c.typed.toStdString();
        EXPECT_FALSE(button(screen.get(), "demander")->isEnabled()) << c.typed.toStdString();
    }
    typeIn(field(screen.get(), "taux"), "2800");
    // A space between thousands and one decimal after the comma are both accepted, and the earlier
    // error goes away.
    typeIn(field(screen.get(), "montant"), "1 250,5");
    EXPECT_EQ(shown(screen.get()), "");
    EXPECT_TRUE(button(screen.get(), "demander")->isEnabled());
}

TEST_F(MobilePaymentScreenTest, PaidRecordsOnceWithTheTransaction)
{
    // "FC" is the caller's own key: the gateway is sent CDF, but the recording gets "FC" back
    // unchanged, so that it matches the amounts supplied.
    auto screen = open({{"FC", 5000}});
    startPayment(*screen);
    EXPECT_EQ(screen->transactionId(), "TX-1");
    EXPECT_TRUE(gateway.starts().first().contains(R"("CurrencyCode":"CDF")"));
    // Pending answers keep waiting and show the operator's words.
    gateway.setStatus(R"({"code":"2","message":"Validation en cours"})");
    poll(*screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->message() == "Validation en cours"; }));
    EXPECT_EQ(screen->etape(), MobilePaymentScreen::Etape::attente);
    EXPECT_TRUE(paid.isEmpty());
    test::shootWidget(screen.get(), QStringLiteral("mobile-payment-waiting"));
    // One polling period took 5 seconds off the countdown.
    EXPECT_EQ(screen->secondesRestantes(), MobilePaymentScreen::kAttenteSecondes - 5);

    gateway.setStatus(R"({"code":"0","message":""})");
    poll(*screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->etape() == MobilePaymentScreen::Etape::succes; }));
    // The operator's message was empty, so the page uses its own words. They promise a recorded
    // operation and so may appear only once onPaid has finished.
    EXPECT_EQ(screen->message(), "L'argent est arrivé et l'opération est enregistrée.");
    ASSERT_EQ(paid.size(), 1);
    EXPECT_EQ(paid[0].montant, 5000);
    EXPECT_EQ(paid[0].devise, "FC");
    EXPECT_EQ(paid[0].transactionId, "TX-1");
    // The timers are gone: no further query, no second recording.
    clock.advance(60'000);
    test::drainEvents();
    // One query for the pending answer and one for the paid one. A timer left running would add
    // more during the extra minute.
    EXPECT_EQ(gateway.queries().size(), 2);
    EXPECT_EQ(paid.size(), 1);
    button(screen.get(), "fin")->click();
    EXPECT_EQ(screen->resultat(), std::optional<bool>(true));
}

TEST_F(MobilePaymentScreenTest, RefusalAndFailedRecording)
{
    auto refused = open({{"USD", 10}});
    startPayment(*refused);
    gateway.setStatus(R"({"code":1,"message":""})");
    poll(*refused);
    ASSERT_TRUE(test::waitUntil([&] { return refused->etape() == MobilePaymentScreen::Etape::echec; }));
    // Default words for a refusal without a message. The code is a number here, where the paid
    // case used text.
    EXPECT_EQ(refused->message(), "L'opérateur a refusé le paiement.");
    EXPECT_TRUE(paid.isEmpty());
    button(refused.get(), "reessayer")->click();
    // Trying again goes back to the form with the old message cleared, and not straight to a new
    // request.
    EXPECT_EQ(refused->etape(), MobilePaymentScreen::Etape::saisie);
    EXPECT_TRUE(refused->message().isEmpty());

    gateway.setReplies(R"({"ResponseStatus":"Success","TransactionID":"TX-2"})", R"({"code":"0"})");
    auto unrecorded = open({{"USD", 10}}, true);
    startPayment(*unrecorded);
    poll(*unrecorded);
    ASSERT_TRUE(test::waitUntil([&] { return unrecorded->etape() == MobilePaymentScreen::Etape::echec; }));
    // The client has been debited at this point, so the message must say that the money went
    // through and not only that something failed; otherwise the client might be asked to pay
    // twice.
    EXPECT_TRUE(unrecorded->message().startsWith("ATTENTION : le paiement est bien passé, mais l'enregistrement a "
                                                 "échoué (serveur indisponible)."));
    button(unrecorded.get(), "fin")->click();
    // False although the operator was paid: the result tells the caller whether the operation was
    // recorded.
    EXPECT_EQ(unrecorded->resultat(), std::optional<bool>(false));
}

TEST_F(MobilePaymentScreenTest, TimeOutOnlyQueriesTheSameTransaction)
{
    auto screen = open({{"USD", 10}});
    startPayment(*screen);
    // close() returns false when the page refuses it. Leaving now would lose track of a payment
    // that may still succeed.
    EXPECT_FALSE(screen->close()); // nobody leaves while waiting
    // The whole waiting time passes in one step. The stage is checked right after it, without
    // waiting, because the timers on the virtual clock have already run.
    clock.advance(MobilePaymentScreen::kAttenteSecondes * 1000);
    ASSERT_EQ(screen->etape(), MobilePaymentScreen::Etape::delai);
    EXPECT_TRUE(screen->message().startsWith("Délai dépassé sans réponse de l'opérateur."));
    // The query sent while waiting is answered before the new check starts.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->verificationEnCours(); }));

    button(screen.get(), "reverifier")->click();
    EXPECT_EQ(screen->etape(), MobilePaymentScreen::Etape::attente);
    EXPECT_EQ(screen->message(), "Nouvelle vérification en cours…");
    // A new check gets the full waiting time again, on the transaction already started.
    EXPECT_EQ(screen->secondesRestantes(), MobilePaymentScreen::kAttenteSecondes);
    gateway.setStatus(R"({"code":"0","message":"OK"})");
    poll(*screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->etape() == MobilePaymentScreen::Etape::succes; }));
    // Still a single start request: checking again must not ask the client for money a second
    // time.
    EXPECT_EQ(gateway.starts().size(), 1);
    for (const QByteArray& q : gateway.queries())
        EXPECT_EQ(q, "transactionId=TX-1");
    ASSERT_EQ(paid.size(), 1);

    // Left from "delai": no verdict.
    auto left = open({{"USD", 10}});
    startPayment(*left);
    clock.advance(MobilePaymentScreen::kAttenteSecondes * 1000);
    button(left.get(), "abandonner")->click();
    // No value, as opposed to false: nobody knows whether the payment went through, and the caller
    // must be able to tell that from a refusal.
    EXPECT_EQ(left->resultat(), std::nullopt);
}

// Only an administrator gives a branch its gateway identifier: a payment
// reads it and never writes a branch.
TEST(MobilePaymentBranch, ReadsTheIdentifierAndWritesNothing)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    const auto docs = cloud.documents();
    // The stored identifier has spaces around it and must be returned trimmed.
    await(docs->doc("tenants/t1/cities/goma").set(QVariantMap{{"name", "Goma"}, {"idSuc", "  S-12 "}}));
    await(docs->doc("tenants/t1/cities/bukavu").set(QVariantMap{{"name", "Bukavu"}, {"idSuc", "  "}}));
    await(docs->doc("tenants/t1/cities/uvira").set(QVariantMap{{"name", "Uvira"}}));
    EXPECT_EQ(await(MobilePaymentService::resoudreIdSuc("goma", "t1", docs)), "S-12");
    // No city, a blank identifier, no identifier and no such document: all four must throw an
    // error that mentions mobile payment, and none may return an empty identifier.
    for (const char* city : {"", "bukavu", "uvira", "absente"}) {
        try {
            await(MobilePaymentService::resoudreIdSuc(city, "t1", docs));
            ADD_FAILURE() << city;
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("paiement mobile")) << city << e.what();
        }
    }
    const auto cities = await(docs->collection("tenants/t1/cities").get());
    // Still three branches: asking for "absente" did not create one. The checks that follow show
    // that the blank and the absent identifiers were left as they were.
    EXPECT_EQ(cities.size(), 3);
    const auto bukavu = await(docs->doc("tenants/t1/cities/bukavu").get());
    EXPECT_EQ(bukavu.get("idSuc").toString(), "  ");
    const auto uvira = await(docs->doc("tenants/t1/cities/uvira").get());
    EXPECT_FALSE(uvira.get("idSuc").isValid());
}

} // namespace

namespace {

// Opened by name over a page, on the gateway of the settings: the verdict
// comes back to the caller with the recorded transaction.
TEST_F(MobilePaymentScreenTest, OpensByNameOnTheGatewayOfTheSettings)
{
    test::CloudFixture cloud;
    settings::AppSettings settings;
    // The trailing slash is deliberate: the request paths must still come out right when the
    // configured address ends with one.
    settings.mobileGatewayHost = gateway.url() + QLatin1Char('/');
    cloud::installCloudApp(cloud.services(), settings);
    registerOperations();
    QWidget from;
    from.show();

    QList<Paid> recorded;
    MobilePaymentScreen::Encaissement onPaid = [&recorded](double montant, QString devise,
                                                           QString tx) -> QCoro::Task<void> {
        recorded.append(Paid{montant, devise, tx});
        co_return;
    };
    // The outer optional tells whether ouvrir has returned, the inner one is its verdict. A single
    // level could not tell a page still open from one left without an answer.
    std::optional<std::optional<bool>> verdict;
    // Kept in a named variable because the coroutine reads its captures from the closure while it
    // is suspended; a temporary lambda would be gone by then.
    auto run = [&]() -> QCoro::Task<void> {
        const QMap<QString, double> montants{{"USD", 7.5}};
        const QString idm = "M-9", idSuc = "S-3", label = "Airtel", gatewayName = "airtel", client = "Awa",
                      phone = "0991234567", user = "Jean";
        verdict = co_await MobilePaymentScreen::ouvrir(&from, idm, idSuc, label, gatewayName, montants, client,
                                                       onPaid, phone, user);
    };
    // Not awaited: the coroutine stops at the open page, and the test has to go on and press the
    // buttons. Its end is seen through verdict.
    run();
    MobilePaymentScreen* page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = qobject_cast<MobilePaymentScreen*>(w))
                page = p;
        return page != nullptr;
    }));
    startPayment(*page);
    gateway.setStatus(R"({"code":"0","message":"Reçu"})");
    poll(*page);
    ASSERT_TRUE(test::waitUntil([&] { return page->etape() == MobilePaymentScreen::Etape::succes; }));
    // The success stage does not close by itself; this click is what lets ouvrir return.
    button(page, "fin")->click();
    ASSERT_TRUE(test::waitUntil([&] { return verdict.has_value(); }));
    EXPECT_EQ(*verdict, std::optional<bool>(true));
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].montant, 7.5);
    EXPECT_EQ(recorded[0].transactionId, "TX-1");
    // "0991234567" loses its leading zero and gains 243.
    EXPECT_TRUE(gateway.starts().first().contains(R"("Telephone":"243991234567")"));
    cloud::resetCloudApp();
}

} // namespace
