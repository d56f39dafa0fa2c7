/*
 * Shows a form that pays out one item of a statement, and on success hands the result back through
 * the sheet that holds it. The chosen item decides everything: choisirPoste() sets m_poste and
 * m_devise together, then refills the amount field and the summary from the statement. A press on
 * the save button runs payer(), which checks the cash desk and the amount, writes the expense and
 * pops the sheet with true. ouvrir() waits for that answer and turns it into its own result, or
 * opens the branches' page when the answer is versSuccursales(). Two flags guard the wait:
 * m_enregistrement while a write is running, m_fermee once the sheet has been popped.
 */
#include "pay/ui/payer_commercial_sheet.h"

#include "base/guarded_await.h"
#include "cash/data/cash_repository.h"
#include "common/models/centimes.h"
#include "common/models/message_echec.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kPayerIconeBouton = 18;
constexpr int kPayerAnneau = 16;
constexpr int kPayerResteLibelle = 13;
constexpr int kPayerResteMontant = 15;
// An alpha given to setAlphaF(), from 0 for fully transparent to 1 for solid.
constexpr double kPayerFondResume = 0.07;
constexpr double kPayerFondSansCaisse = 0.14;

// A cash desk refusal says why in its own words; anything else as the HR
// screens word a failure.
QString payerEchec(const std::exception_ptr& echec)
{
    // Rethrowing is the way to learn the type held by an exception_ptr. The empty catch-all lets
    // any other exception fall through to the common wording below.
    try {
        std::rethrow_exception(echec);
    } catch (const data::CashException& e) {
        return e.message();
    } catch (...) {
    }
    return models::messageEchec(echec);
}

// The visible text goes through mnemonicSafe() because a button reads "&" as a shortcut mark; the
// accessible name keeps the text as it is. The button is only made checkable here: choisirPoste()
// decides which one is checked.
QPushButton* payerPuce(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* puce = new QPushButton(mnemonicSafe(texte), parent);
    puce->setObjectName(nom);
    puce->setCheckable(true);
    puce->setCursor(Qt::PointingHandCursor);
    puce->setAccessibleName(texte);
    theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
    return puce;
}

} // namespace

const QList<PayerCommercialSheet::Poste>& PayerCommercialSheet::postes()
{
    // Built once and shared by reference. The order matters beyond display: the chips in m_puces
    // are created in it and matched back by index, and premierPosteDu() searches in it.
    static const QList<Poste> liste{{models::kPosteTransport, QStringLiteral("Transport")},
                                    {models::kPosteFixe, QStringLiteral("Salaire fixe")},
                                    {models::kPosteCommission, QStringLiteral("Commission")}};
    return liste;
}

// Any key other than the fixed salary's or the commission's is read as the transport. deviseDe()
// falls back the same way, so an amount and its currency come from the same item; a new item needs
// its own branch in both.
double PayerCommercialSheet::acquisDe(const models::DecompteCommercial& d, const QString& poste)
{
    if (poste == models::kPosteFixe)
        return d.fixeMontant;
    if (poste == models::kPosteCommission)
        return d.commissionTotal;
    return d.transportTotal;
}

QString PayerCommercialSheet::deviseDe(const models::DecompteCommercial& d, const QString& poste)
{
    if (poste == models::kPosteFixe)
        return d.fixeDevise;
    if (poste == models::kPosteCommission)
        return d.commissionDevise;
    return d.transportDevise;
}

double PayerCommercialSheet::resteDuPoste(const models::DecompteCommercial& d, const QString& poste,
                                          const QString& devise)
{
    // The subtraction goes through moinsCentimes() and only what was paid in the same currency
    // counts. With 150 earned and 60 paid, 90 is left; with 150 earned and 200 paid, the
    // difference is -50 and the answer 0, so an overpaid item is never proposed.
    const double reste = models::moinsCentimes(acquisDe(d, poste), d.payeDe(poste, devise));
    return reste > 0 ? reste : 0;
}

QString PayerCommercialSheet::premierPosteDu(const models::DecompteCommercial& d)
{
    for (const Poste& p : postes()) {
        // Each item is measured in its own currency, so the items are not compared with one
        // another: the first in list order wins, even if a later one owes more.
        if (resteDuPoste(d, p.cle, deviseDe(d, p.cle)) > 0)
            return p.cle;
    }
    return models::kPosteTransport;
}

QString PayerCommercialSheet::caisseDe(const models::AppUser& user)
{
    // value(0) gives an empty string for an empty list instead of failing. A first entry made of
    // blanks counts as no desk, even when others follow it; a real name is returned untrimmed, as
    // stored.
    const QString caisse = user.cashCities.value(0);
    return caisse.trimmed().isEmpty() ? QString() : caisse;
}

QString PayerCommercialSheet::sansCaisse(bool administrateur)
{
    const QString pourquoi = QStringLiteral(
        "Aucune caisse ne vous est rattachée : une sortie se fait depuis la caisse d'une succursale. ");
    if (administrateur)
        return pourquoi + QStringLiteral("Désignez-vous caissier d'une succursale dans Réglages → Succursales "
                                         "(« Caissiers de la succursale »), puis revenez payer.");
    return pourquoi + QStringLiteral("Demandez à un administrateur de vous désigner caissier d'une succursale "
                                     "(Réglages → Succursales).");
}

QString PayerCommercialSheet::proposition(double reste)
{
    // Written as a negation so that a NaN is turned away too, along with zero and negative
    // amounts.
    if (!(reste > 0))
        return {};
    // Whole amounts lose their decimals and others get exactly two: 150 gives "150" and 150.5
    // gives "150.50". The cast to an integer also keeps large amounts out of the exponent form
    // that QString::number() gives a double by default, where 1500000 becomes "1.5e+06".
    if (reste == std::trunc(reste))
        return QString::number(qint64(reste));
    return QString::number(reste, 'f', 2);
}

// m_poste is computed from the member m_decompte, not from the parameter, which has been moved
// from by then. This relies on m_decompte being declared before m_poste in the class, since
// members are initialised in declaration order.
PayerCommercialSheet::PayerCommercialSheet(models::DecompteCommercial decompte, std::optional<models::AppUser> user,
                                           Periode periode, QWidget* parent)
    : QWidget(parent)
    , m_decompte(std::move(decompte))
    , m_user(std::move(user))
    , m_periode(periode)
    , m_poste(premierPosteDu(m_decompte))
{
    setObjectName(QStringLiteral("payerCommercialSheet"));
    m_devise = deviseDe(m_decompte, m_poste);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::xl);
    layout->setSpacing(theme::space::m);
    layout->addWidget(new SheetHeader(QStringLiteral("Payer ") + m_decompte.nom,
                                      QStringLiteral("Sortie de caisse rattachée à son décompte"), {},
                                      SheetHeader::standardInsets(), this));

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::s);
    layout->addLayout(corps);

    // Said before anything is typed: without a cash desk nothing can be paid.
    if (m_user && caisseDe(*m_user).isEmpty()) {
        // The box only informs: the rest of the form is still built below it, and payer() refuses
        // with the same text if the button is pressed anyway.
        auto* boite = new QFrame(this);
        boite->setObjectName(QStringLiteral("payerSansCaisse"));
        // The selector names the object because QLabel derives from QFrame: a plain QFrame rule
        // would also paint the background and corners on the label inside.
        theme::ZeryaTheme::styleWith(boite, [](const theme::ThemeData&) {
            return QStringLiteral("QFrame#payerSansCaisse{background:%1;border-radius:%2px;}")
                .arg(theme::css(theme::cautionAmber(kPayerFondSansCaisse)))
                .arg(theme::radius::l);
        });
        auto* v = new QVBoxLayout(boite);
        v->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::s);
        v->setSpacing(theme::space::xs);
        auto* texte = new QLabel(sansCaisse(m_user->isAdmin()), boite);
        texte->setObjectName(QStringLiteral("payerSansCaisseTexte"));
        texte->setWordWrap(true);
        v->addWidget(texte);
        if (m_user->isAdmin()) {
            auto* ouvrir = new QPushButton(QStringLiteral("Ouvrir les succursales"), boite);
            ouvrir->setObjectName(QStringLiteral("payerOuvrirSuccursales"));
            ouvrir->setCursor(Qt::PointingHandCursor);
            theme::ZeryaTheme::makeTextButton(ouvrir);
            theme::ZeryaTheme::follow(ouvrir, [ouvrir] {
                ouvrir->setIcon(
                    icons::icon(u"location_city", theme::ZeryaTheme::current().primary, kPayerIconeBouton));
            });
            // The sheet closes first: the branches' page opens over the screen, not behind the sheet.
            connect(ouvrir, &QPushButton::clicked, this, [this] {
                // The string travels as the sheet's answer to ouvrir(), which opens the page;
                // nothing is opened from here.
                if (ZeryaSheet* sheet = ZeryaSheet::of(this))
                    sheet->pop(versSuccursales());
            });
            v->addWidget(ouvrir, 0, Qt::AlignLeft);
        }
        corps->addWidget(boite);
    }

    QLabel* legende = sheetCaption(QStringLiteral("POSTE"), this);
    legende->setObjectName(QStringLiteral("payerPosteLegende"));
    theme::ZeryaTheme::styleWith(legende, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;font-weight:bold;letter-spacing:1px;")
            .arg(theme::css(t.hint))
            .arg(theme::text::caption);
    });
    corps->addWidget(legende);
    auto* puces = new QHBoxLayout;
    puces->setSpacing(theme::space::s);
    // Each handler captures its own copy of the key. A click toggles a checkable button by itself,
    // so choisirPoste() sets the state of the whole row again; that keeps the current chip checked
    // when it is clicked a second time.
    for (const Poste& p : postes()) {
        QPushButton* puce = payerPuce(p.libelle, QStringLiteral("payerPoste_") + p.cle, this);
        connect(puce, &QPushButton::clicked, this, [this, cle = p.cle] { choisirPoste(cle); });
        m_puces << puce;
        puces->addWidget(puce);
    }
    puces->addStretch(1);
    corps->addLayout(puces);

    auto* resume = new QFrame(this);
    resume->setObjectName(QStringLiteral("payerResume"));
    theme::ZeryaTheme::styleWith(resume, [](const theme::ThemeData& t) {
        QColor fond = t.hint;
        fond.setAlphaF(kPayerFondResume);
        return QStringLiteral("QFrame#payerResume{background:%1;border-radius:%2px;}")
            .arg(theme::css(fond))
            .arg(theme::radius::l);
    });
    // Only the layout is kept: its rows are thrown away and rebuilt by rafraichirResume() at each
    // change of item, while the frame around it stays.
    m_resume = new QVBoxLayout(resume);
    m_resume->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    m_resume->setSpacing(theme::space::xs);
    corps->addWidget(resume);

    corps->addSpacing(theme::space::xs);
    corps->addWidget(sheetCaption(QStringLiteral("Montant remis"), this));
    auto* champ = new QHBoxLayout;
    champ->setSpacing(theme::space::s);
    m_montant = new QLineEdit(this);
    m_montant->setObjectName(QStringLiteral("payerMontant"));
    m_montant->setAccessibleName(QStringLiteral("Montant remis"));
    m_montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    champ->addWidget(m_montant, 1);
    m_suffixe = new QLabel(this);
    m_suffixe->setObjectName(QStringLiteral("payerDevise"));
    champ->addWidget(m_suffixe);
    corps->addLayout(champ);
    corps->addWidget(sheetHint(QStringLiteral("Reste dû proposé - modifiable"), this));

    corps->addSpacing(theme::space::xs);
    corps->addWidget(sheetCaption(QStringLiteral("Moyen"), this));
    m_moyen = new DropDown(this);
    m_moyen->setObjectName(QStringLiteral("payerMoyen"));
    m_moyen->setAccessibleName(QStringLiteral("Moyen"));
    for (const models::PaymentMode& mode : models::PaymentMode::all())
        m_moyen->addItem(mode.label, mode.code);
    // findData() returns -1 when no entry carries the code, and max() then selects the first entry
    // instead of leaving the box blank.
    m_moyen->setCurrentIndex(std::max(0, m_moyen->findData(models::PaymentMode::kCash)));
    // activated fires on a choice by the user, not on the setCurrentIndex() above, so m_mode stays
    // empty until then and mode() answers cash. An entry without a valid code is also taken as
    // cash.
    connect(m_moyen, &QComboBox::activated, this, [this](int index) {
        const QVariant code = m_moyen->itemData(index);
        m_mode = models::PaymentMode::byCode(code.isValid() ? code.toInt() : models::PaymentMode::kCash);
    });
    corps->addWidget(m_moyen);

    corps->addSpacing(theme::space::s);
    m_enregistrer = new QPushButton(this);
    m_enregistrer->setObjectName(QStringLiteral("payerEnregistrer"));
    m_enregistrer->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeFilled(m_enregistrer);
    // The ring sits in a layout placed on the button itself, at its left edge.
    // montrerEnregistrement() removes the icon while the ring is visible, so the two don't show
    // together.
    auto* anneauLayout = new QHBoxLayout(m_enregistrer);
    anneauLayout->setContentsMargins(theme::space::l, 0, 0, 0);
    m_anneau = new ProgressRing(kPayerAnneau, 2, m_enregistrer);
    m_anneau->setObjectName(QStringLiteral("payerAnneau"));
    anneauLayout->addWidget(m_anneau, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The callback is empty because payer() returns no value: it shows its refusals and failures
    // itself and closes the sheet on success.
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(payer(), this, [] {}); });
    corps->addWidget(m_enregistrer);

    QLabel* note = sheetHint(QStringLiteral("La sortie est enregistrée en caisse et déduite de son reste dû."), this);
    note->setObjectName(QStringLiteral("payerNote"));
    corps->addWidget(note);
    layout->addStretch(1);

    // These come last because they write to widgets created above: the button, the ring, the
    // chips, the currency label, the amount field and the summary. choisirPoste() is also what
    // first checks a chip and fills in the amount.
    montrerEnregistrement();
    choisirPoste(m_poste);
}

PayerCommercialSheet::~PayerCommercialSheet() = default;

QCoro::Task<bool> PayerCommercialSheet::ouvrir(QWidget* context, models::DecompteCommercial decompte,
                                               std::optional<models::AppUser> user, Periode periode,
                                               state::AppContext app)
{
    // The context may be destroyed while the sheet is open, since this coroutine is suspended all
    // that time; the QPointer then reads null and no page is opened.
    const QPointer<QWidget> depuis(context);
    SheetBuilder builder = [decompte, user, periode](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new PayerCommercialSheet(decompte, user, periode, &sheet);
        // payer() reads this flag after its wait, to know that the sheet was closed in the
        // meantime. With the content as the connection's context, the handler is dropped when the
        // content is destroyed.
        QObject::connect(&sheet, &ZeryaSheet::popped, contenu, [contenu] { contenu->m_fermee = true; });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant fin = co_await showZeryaSheet(context, builder, options);
    // The string has to be tested before the boolean: QVariant converts a non-empty text such as
    // "succursales" to true, so it would otherwise pass for a recorded payment. An invalid answer,
    // from a sheet closed without a result, ends as false.
    if (fin.toString() == versSuccursales()) {
        if (depuis) {
            ScreenArgs args;
            args.showBack = true;
            args.context = app;
            openPage(QStringLiteral("CitiesScreen"), args, depuis);
        }
        co_return false;
    }
    co_return fin.isValid() && fin.toBool();
}

void PayerCommercialSheet::choisirPoste(const QString& cle)
{
    // The item and its currency are set before the calls below, which read both from the members.
    // Changing one without the other would look up payments in the wrong currency.
    m_poste = cle;
    m_devise = deviseDe(m_decompte, cle);
    for (int i = 0; i < m_puces.size(); ++i)
        m_puces[i]->setChecked(postes().at(i).cle == cle);
    m_suffixe->setText(m_devise);
    proposer();
    rafraichirResume();
}

void PayerCommercialSheet::proposer()
{
    // Replaces whatever was typed, so an amount meant for one item is not carried over to another,
    // perhaps in another currency. With nothing left to pay the field is emptied.
    m_montant->setText(proposition(resteDuPoste(m_decompte, m_poste, m_devise)));
}

void PayerCommercialSheet::rafraichirResume()
{
    // takeAt() hands over the layout item but does not delete the widget it holds, so both are
    // deleted here. The loop ends when the layout is empty and takeAt() returns null; on the first
    // call there is nothing to remove.
    while (QLayoutItem* item = m_resume->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const double reste = resteDuPoste(m_decompte, m_poste, m_devise);
    const double deja = m_decompte.payeDe(m_poste, m_devise);
    QWidget* boite = m_resume->parentWidget();
    // Builds one row with its label at the left and its amount at the right. `nom` names the row,
    // and with "Montant" added, the amount's label. Capturing by reference is fine because the
    // lambda is only called inside this method.
    const auto ligne = [&](const QString& libelle, double montant, const char* nom, bool fort) {
        auto* rangee = new QWidget(boite);
        rangee->setObjectName(QString::fromLatin1(nom));
        auto* h = new QHBoxLayout(rangee);
        h->setContentsMargins(0, 0, 0, 0);
        auto* gauche = new QLabel(libelle, rangee);
        auto* droite = new QLabel(models::montantTexte(montant, m_devise), rangee);
        droite->setObjectName(QString::fromLatin1(nom) + QStringLiteral("Montant"));
        droite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (fort) {
            gauche->setStyleSheet(QStringLiteral("font-weight:bold;font-size:%1px;").arg(kPayerResteLibelle));
            droite->setStyleSheet(QStringLiteral("font-weight:800;font-size:%1px;color:%2;")
                                      .arg(kPayerResteMontant)
                                      .arg(theme::css(theme::brandRed())));
        }
        h->addWidget(gauche, 1);
        h->addWidget(droite);
        m_resume->addWidget(rangee);
    };
    // The sum of the two figures shown below it, so that the lines add up: with 90 left and 60
    // paid it reads 150. The paid line is left out when nothing was paid, and the two others are
    // then equal.
    ligne(QStringLiteral("Acquis"), models::plusCentimes(reste, deja), "payerAcquis", false);
    if (deja > 0)
        ligne(QStringLiteral("Déjà versé"), deja, "payerDejaVerse", false);
    ligne(QStringLiteral("Reste"), reste, "payerReste", true);
}

void PayerCommercialSheet::montrerEnregistrement()
{
    // Redraws the button from m_enregistrement alone, so it has to be called after each change of
    // that flag.
    m_enregistrer->setEnabled(!m_enregistrement);
    m_enregistrer->setText(m_enregistrement ? QStringLiteral("Enregistrement…")
                                            : QStringLiteral("Enregistrer la sortie"));
    m_enregistrer->setIcon(m_enregistrement
                               ? QIcon()
                               : icons::icon(u"payments", theme::ZeryaTheme::current().onPrimary, kPayerIconeBouton));
    m_anneau->setVisible(m_enregistrement);
}

QCoro::Task<void> PayerCommercialSheet::payer()
{
    // The flag stops a second press from starting another expense while the first is being
    // written. With nobody signed in, the method ends without a message.
    if (m_enregistrement || !m_user)
        co_return;
    // Without a cash desk no amount helps: that is said first.
    const QString caisse = caisseDe(*m_user);
    if (caisse.isEmpty()) {
        dire(sansCaisse(m_user->isAdmin()));
        co_return;
    }
    const models::MontantSaisi lu = models::lireMontantSaisi(m_montant->text());
    if (!lu.ok()) {
        dire(lu.erreur);
        co_return;
    }
    const double montant = lu.valeur;
    // Zero, negative and NaN amounts are all refused by this form of the test.
    if (!(montant > 0)) {
        dire(QStringLiteral("Indiquez le montant remis."));
        co_return;
    }

    // Set before the first suspension, so there is no moment at which the guard at the top could
    // let a second payment through.
    m_enregistrement = true;
    montrerEnregistrement();
    QString libelle;
    for (const Poste& p : postes())
        if (p.cle == m_poste)
            libelle = p.libelle;

    // The expense is tied to the statement by paieUid, paieNature and the two dates, while
    // category and motif are the readable wording. For the transport of an agent called X, motif
    // reads "Transport - X".
    data::ExpenseInput depense;
    depense.beneficiary = m_decompte.nom;
    depense.byName = m_user->displayName;
    depense.byUid = m_user->uid;
    depense.category = QStringLiteral("Rémunération commerciale");
    depense.city = caisse;
    depense.amount = montant;
    depense.devise = m_devise;
    depense.mode = mode();
    depense.motif = libelle + QStringLiteral(" - ") + m_decompte.nom;
    depense.paieUid = m_decompte.uid;
    depense.paieNature = m_poste;
    // The period is sent only when both ends are valid; with a single valid date neither field is
    // filled.
    if (m_periode.du.isValid() && m_periode.au.isValid()) {
        depense.paieDu = m_periode.du.toString(QStringLiteral("yyyy-MM-dd"));
        depense.paieAu = m_periode.au.toString(QStringLiteral("yyyy-MM-dd"));
    }
    depense.byAdmin = m_user->isAdmin();
    // Paid is said only once the cash book has taken the expense.
    depense.awaitWrite = true;
    // A named local lives in the coroutine's frame, so the repository lasts through the wait
    // below.
    const data::CashRepository caisseRepo(m_user->tenantId);
    QCoro::Task<QString> writing = caisseRepo.addExpense(std::move(depense));
    const Attempt<QString> written = co_await attempt(this, std::move(writing));
    // Once the sheet has been popped there is no button to restore and no answer left to give;
    // going on would pop it a second time.
    if (m_fermee)
        co_return;
    m_enregistrement = false;
    montrerEnregistrement();
    // On a failure the sheet stays open with the item and the amount as they were, and the button
    // has just been enabled again, so the user can retry.
    if (!written) {
        dire(payerEchec(written.error()));
        co_return;
    }
    ZeryaSheet* sheet = ZeryaSheet::of(this);
    // Over the screen beneath: the sheet closes at once.
    QWidget* hote = sheet && sheet->parentWidget() ? sheet->parentWidget() : this;
    SnackBar::success(hote, models::montantTexte(montant, m_devise) + QStringLiteral(" remis à ") + m_decompte.nom);
    // This true is what ouvrir() returns to its caller. The sheet is null when the widget is used
    // outside one; the message then shows over the widget itself and nothing is closed.
    if (sheet)
        sheet->pop(true);
}

void PayerCommercialSheet::dire(const QString& texte)
{
    SnackBar::failure(this, texte);
}

} // namespace zerya::ui
