/*
 * Two entry forms for a subscriber's account: a service rendered and a payment received. Both keep
 * what was typed in their widgets, refresh the preview and the save button through rafraichir, and
 * assemble a record in partiel. saisieAboOuvrir shows either one and hands its record to the
 * awaiting caller, or an empty optional when the sheet closes without a save. Nothing is stored
 * here, so writing the record is up to that caller.
 */
#include "subscribers/ui/saisie_abo_sheets.h"

#include "base/clock.h"
#include "common/models/date_texte.h"
#include "common/models/montant_saisi.h"
#include "common/models/payment_mode.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/controls/date_picker.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zerya::ui {

namespace {

// Names and units of services end up in such labels, so plain text is forced to show any markup
// characters literally.
QLabel* saisieAboLibelle(const QString& texte, QWidget* parent, const QString& nom = {})
{
    auto* l = new QLabel(texte, parent);
    l->setTextFormat(Qt::PlainText);
    if (!nom.isEmpty())
        l->setObjectName(nom);
    return l;
}

// The numeric hint just suggests a keyboard to the input method; it filters nothing. Letters can
// still be typed or pasted, so the text has to be checked whenever it is read.
QLineEdit* saisieAboChamp(QWidget* parent, const QString& nom, const QString& texte = {}, bool decimal = true)
{
    auto* e = new QLineEdit(texte, parent);
    e->setObjectName(nom);
    if (decimal)
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return e;
}

// The layout comes back without an owner: the caller has to add it to another layout, which then
// takes it over.
QVBoxLayout* saisieAboColonne(QWidget* parent, const QString& titre, QWidget* champ)
{
    auto* col = new QVBoxLayout;
    col->setSpacing(theme::space::xs);
    col->addWidget(saisieAboLibelle(titre, parent));
    col->addWidget(champ);
    return col;
}

// Installs the sheet's main layout with the header and returns the inner, padded one for the
// fields. Call it once per sheet, since a QWidget accepts a single layout.
QVBoxLayout* saisieAboCorps(QWidget* sheet, const QString& titre)
{
    auto* lay = new QVBoxLayout(sheet);
    lay->setContentsMargins(0, 0, 0, theme::space::l);
    lay->addWidget(new SheetHeader(titre, {}, {}, SheetHeader::standardInsets(), sheet));
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::m);
    lay->addLayout(corps);
    return corps;
}

// Shared opening path of both forms. Sheet must be constructible from one Arg and have a signal
// enregistre and a method partiel giving a Record. Any way of closing other than enregistre leaves
// the result empty.
template<class Sheet, class Record, class Arg>
QCoro::Task<std::optional<Record>> saisieAboOuvrir(QWidget* context, Arg arg)
{
    // Shared between this coroutine and the handler below. Each holds a reference, so the slot the
    // handler writes to exists whichever of them ends last.
    auto resultat = std::make_shared<std::optional<Record>>();
    SheetBuilder builder = [resultat, arg](ZeryaSheet& sheet) -> QWidget* {
        auto* s = new Sheet(arg);
        // The record is read first and the sheet popped second, because partiel takes its values
        // from fields that go away with the sheet. With the sheet as context object, the
        // connection ends when the sheet does.
        QObject::connect(s, &Sheet::enregistre, &sheet, [resultat, s, &sheet] {
            *resultat = s->partiel();
            sheet.pop(true);
        });
        return s;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.closeButton = false; // the header has its own
    QCoro::Task<QVariant> feuille = showZeryaSheet(context, std::move(builder), options);
    co_await std::move(feuille);
    co_return *resultat;
}

// A quantity of a service takes grams and litres: three decimals.
models::MontantSaisi saisieAboQuantite(const QString& texte)
{
    models::ReglesMontant regles;
    regles.decimales = 3;
    return models::lireMontantSaisi(texte, regles);
}

} // namespace

// Gives a number and no reason for a refusal. Where the form must show a message or tell a real
// zero from refused text, it calls lireMontantSaisi instead.
double lireNombreAbo(const QString& texte)
{
    return models::montantOuZero(texte);
}

QString texteDecimalAbo(double valeur)
{
    QString t = QString::number(valeur, 'g', 15);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')))
        t += QStringLiteral(".0");
    return t;
}

// Text for a quantity, with no needless decimals: 3.0 gives "3" and 1.25 gives "1.25". The bound
// of 1e15 keeps the cast to qint64 well within range; larger values are written in the general
// form.
QString texteQuantiteAbo(double valeur)
{
    if (valeur == std::floor(valeur) && std::abs(valeur) < 1e15)
        return QString::number(qint64(valeur));
    return QString::number(valeur, 'g', 15);
}

// Converts to local time before taking the day, as the two can differ: 23:30 UTC on 4 March is
// already 5 March at UTC+1.
QString dateAbo(const QDateTime& d)
{
    return models::dateTexte(d.toLocalTime().date());
}

// Changes the day and keeps the local time, to the minute: 5 May with an earlier value of 14:37:52
// gives 5 May 14:37:00. Entries dated back therefore do not all fall at midnight.
QDateTime joursAvecHeure(const QDate& jour, const QDateTime& avant)
{
    const QTime t = avant.toLocalTime().time();
    return QDateTime(jour, QTime(t.hour(), t.minute()));
}

// ---------------------------------------------------------------------------
// Service rendered

PrestationAboSheet::PrestationAboSheet(QList<models::ServiceAbo> services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_date(zerya::now().toLocalTime())
{
    setObjectName(QStringLiteral("prestationAboSheet"));
    // The first service is preselected, matching the combo box, which selects its first item by
    // itself. An empty list leaves m_service at its defaults, and the fields start from those.
    if (!m_services.isEmpty())
        m_service = m_services.first();
    QVBoxLayout* corps = saisieAboCorps(this, QStringLiteral("Prestation rendue"));

    m_choix = new DropDown(this);
    m_choix->setObjectName(QStringLiteral("prestationAboService"));
    // Long names are cut rather than widening the sheet.
    m_choix->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_choix->setMinimumContentsLength(12);
    for (const models::ServiceAbo& s : m_services) {
        QString item = s.nom + QStringLiteral(" — ") + models::montantAbo(s.devise, s.prixUnitaire);
        if (!s.unite.isEmpty())
            item += QStringLiteral(" / ") + s.unite;
        m_choix->addItem(item);
    }
    corps->addLayout(saisieAboColonne(this, QStringLiteral("Service"), m_choix));
    // activated reports user choices alone, so the setCurrentIndex in choisirService does not call
    // back into it.
    connect(m_choix, qOverload<int>(&QComboBox::activated), this, &PrestationAboSheet::choisirService);

    auto* rangee = new QHBoxLayout;
    m_qte = saisieAboChamp(this, QStringLiteral("prestationAboQte"), QStringLiteral("1"));
    m_prix = saisieAboChamp(this, QStringLiteral("prestationAboPrix"), texteDecimalAbo(m_service.prixUnitaire));
    auto* colQte = new QVBoxLayout;
    m_qteLabel = saisieAboLibelle(QString(), this, QStringLiteral("prestationAboQteLabel"));
    colQte->addWidget(m_qteLabel);
    colQte->addWidget(m_qte);
    rangee->addLayout(colQte, 1);
    rangee->addLayout(saisieAboColonne(this, QStringLiteral("Prix unitaire"), m_prix), 1);
    corps->addLayout(rangee);
    // Connected after the starting texts are set: rafraichir uses the date button, the total and
    // the save button, which do not exist yet at this point.
    connect(m_qte, &QLineEdit::textChanged, this, &PrestationAboSheet::rafraichir);
    connect(m_prix, &QLineEdit::textChanged, this, &PrestationAboSheet::rafraichir);

    m_dateBouton = new QPushButton(this);
    m_dateBouton->setObjectName(QStringLiteral("prestationAboDate"));
    theme::ZeryaTheme::makeOutlined(m_dateBouton);
    corps->addLayout(saisieAboColonne(this, QStringLiteral("Date de la prestation"), m_dateBouton));
    connect(m_dateBouton, &QPushButton::clicked, this, [this] {
        // Days run from 1 January 2020 to today, so a service cannot be dated in the future. A
        // cancelled picker gives no day and leaves the date as it was.
        const std::optional<QDate> jour = pickDate(this, QStringLiteral("Date de la prestation"), m_date.date(),
                                                   QDate(2020, 1, 1), zerya::now().toLocalTime().date());
        if (jour)
            choisirDate(*jour);
    });

    m_note = saisieAboChamp(this, QStringLiteral("prestationAboNote"), {}, false);
    corps->addLayout(saisieAboColonne(this, QStringLiteral("Note (facultatif)"), m_note));

    auto* boite = new QFrame(this);
    boite->setObjectName(QStringLiteral("prestationAboBoite"));
    theme::ZeryaTheme::styleWith(boite, [](const theme::ThemeData& th) {
        QColor teinte = th.primary;
        teinte.setAlphaF(0.08);
        return QStringLiteral("#prestationAboBoite { background: %1; border-radius: %2px; }")
            .arg(theme::css(teinte))
            .arg(theme::radius::l);
    });
    auto* bl = new QVBoxLayout(boite);
    bl->addWidget(saisieAboLibelle(QStringLiteral("À sa charge"), boite));
    m_total = saisieAboLibelle(QString(), boite, QStringLiteral("prestationAboTotal"));
    m_total->setFont(theme::ZeryaTheme::scaled(m_total->font(), 1.6));
    QFont gras = m_total->font();
    gras.setBold(true);
    m_total->setFont(gras);
    m_total->setWordWrap(true); // a refusal is longer than a sum
    bl->addWidget(m_total);
    corps->addWidget(boite);

    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_enregistrer->setObjectName(QStringLiteral("prestationAboEnregistrer"));
    theme::ZeryaTheme::makeRaised(m_enregistrer);
    corps->addWidget(m_enregistrer);
    // The button is disabled while the entry is incomplete; the condition is tested again so that
    // enregistre never goes out from here with an entry that partiel would turn into a wrong
    // record.
    connect(m_enregistrer, &QPushButton::clicked, this, [this] {
        if (peutEnregistrer())
            emit enregistre();
    });
    // Fills the quantity label, the date and the total, all created empty above.
    rafraichir();
}

QCoro::Task<std::optional<models::Prestation>> PrestationAboSheet::show(QWidget* context,
                                                                          QList<models::ServiceAbo> services)
{
    QCoro::Task<std::optional<models::Prestation>> feuille =
        saisieAboOuvrir<PrestationAboSheet, models::Prestation>(context, std::move(services));
    co_return co_await std::move(feuille);
}

// Switches to another service and replaces the price field with that service's price, including
// one typed by hand; quantity, date and note stay. An index outside the list is ignored, and the
// combo box is brought into line when the call did not come from it.
void PrestationAboSheet::choisirService(int index)
{
    if (index < 0 || index >= m_services.size())
        return;
    m_service = m_services.at(index);
    if (m_choix->currentIndex() != index)
        m_choix->setCurrentIndex(index);
    m_prix->setText(texteDecimalAbo(m_service.prixUnitaire));
    // Not redundant with textChanged: if both services cost 10.0 the text does not change and no
    // signal comes, yet the unit, the currency and the total may differ.
    rafraichir();
}

void PrestationAboSheet::choisirDate(const QDate& jour)
{
    m_date = joursAvecHeure(jour, m_date);
    rafraichir();
}

// The quantity must be above zero, whereas the price is only required to be accepted by the
// reader.
bool PrestationAboSheet::peutEnregistrer() const
{
    // A refused price must not pass for a free service.
    return saisieAboQuantite(m_qte->text()).valeur > 0 && models::lireMontantSaisi(m_prix->text()).ok();
}

// Name, unit price and currency are copied in beside the id, so the record carries the terms it
// was entered with. Call it when peutEnregistrer() holds: the price goes through lireNombreAbo,
// which cannot report a refusal.
models::Prestation PrestationAboSheet::partiel() const
{
    models::Prestation p;
    p.serviceId = m_service.id;
    p.nom = m_service.nom;
    p.qte = saisieAboQuantite(m_qte->text()).valeur;
    p.prixUnitaire = lireNombreAbo(m_prix->text());
    p.devise = m_service.devise;
    p.at = m_date;
    p.note = m_note->text().trimmed();
    return p;
}

// Brings everything derived from the entry up to date. It must run after each change of service,
// date or field, and it sets no input field, so it cannot trigger itself.
void PrestationAboSheet::rafraichir()
{
    m_qteLabel->setText(m_service.unite.isEmpty() ? QStringLiteral("Quantité")
                                                  : QStringLiteral("Quantité (%1)").arg(m_service.unite));
    m_dateBouton->setText(dateAbo(m_date));
    const models::MontantSaisi qte = saisieAboQuantite(m_qte->text());
    const models::MontantSaisi prix = models::lireMontantSaisi(m_prix->text());
    // One message at a time, the quantity's before the price's. With none, the box shows the
    // product: 1.5 at 2000 comes to 3000 in the service's currency.
    const QString refus = !qte.ok() ? QStringLiteral("Quantité : ") + qte.erreur
                        : !prix.ok() ? QStringLiteral("Prix : ") + prix.erreur
                                     : QString();
    m_total->setText(refus.isEmpty() ? models::montantAbo(m_service.devise, qte.valeur * prix.valeur) : refus);
    m_enregistrer->setEnabled(peutEnregistrer());
}

// ---------------------------------------------------------------------------
// Payment

PaiementAboSheet::PaiementAboSheet(models::EtatAbonne etat, QWidget* parent)
    : QWidget(parent), m_etat(std::move(etat)), m_date(zerya::now().toLocalTime())
{
    setObjectName(QStringLiteral("paiementAboSheet"));
    QVBoxLayout* corps = saisieAboCorps(this, QStringLiteral("Encaisser"));

    // The field opens with the whole balance, the amount to confirm when the subscriber pays
    // everything.
    m_montant = saisieAboChamp(this, QStringLiteral("paiementAboMontant"), montantInitial(m_etat));
    QFont grand = theme::ZeryaTheme::scaled(m_montant->font(), 1.5);
    grand.setBold(true);
    m_montant->setFont(grand);
    corps->addLayout(saisieAboColonne(this, QStringLiteral("Montant reçu (%1)").arg(m_etat.devise), m_montant));
    m_apercu = saisieAboLibelle(QString(), this, QStringLiteral("paiementAboApercu"));
    theme::ZeryaTheme::setTextRole(m_apercu, theme::TextRole::muted);
    corps->addWidget(m_apercu);
    connect(m_montant, &QLineEdit::textChanged, this, &PaiementAboSheet::rafraichir);

    auto* rangee = new QHBoxLayout;
    // Chosen from the workspace's list, as every other payment form does, so
    // the reports group the payments by the same names.
    m_mode = new DropDown(this);
    m_mode->setObjectName(QStringLiteral("paiementAboMode"));
    // The label is what is shown and later saved by partiel; the code is attached as item data and
    // serves to find the default below.
    for (const models::PaymentMode& mode : models::PaymentMode::all())
        m_mode->addItem(mode.label, mode.code);
    // findData gives -1 when the cash mode is not in the list; the maximum turns that into 0, the
    // first mode.
    m_mode->setCurrentIndex(std::max(0, m_mode->findData(models::PaymentMode::kCash)));
    m_reference = saisieAboChamp(this, QStringLiteral("paiementAboReference"), {}, false);
    rangee->addLayout(saisieAboColonne(this, QStringLiteral("Mode"), m_mode), 1);
    rangee->addLayout(saisieAboColonne(this, QStringLiteral("Référence"), m_reference), 1);
    corps->addLayout(rangee);

    m_dateBouton = new QPushButton(this);
    m_dateBouton->setObjectName(QStringLiteral("paiementAboDate"));
    theme::ZeryaTheme::makeOutlined(m_dateBouton);
    corps->addLayout(saisieAboColonne(this, QStringLiteral("Date du règlement"), m_dateBouton));
    // Same range as for a service rendered: from 2020 to today, never ahead.
    connect(m_dateBouton, &QPushButton::clicked, this, [this] {
        const std::optional<QDate> jour = pickDate(this, QStringLiteral("Date du règlement"), m_date.date(),
                                                   QDate(2020, 1, 1), zerya::now().toLocalTime().date());
        if (jour)
            choisirDate(*jour);
    });

    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer le règlement"), this);
    m_enregistrer->setObjectName(QStringLiteral("paiementAboEnregistrer"));
    theme::ZeryaTheme::makeRaised(m_enregistrer);
    corps->addWidget(m_enregistrer);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] {
        if (peutEnregistrer())
            emit enregistre();
    });
    rafraichir();
    m_montant->setFocus();
}

QCoro::Task<std::optional<models::PaiementAbo>> PaiementAboSheet::show(QWidget* context, models::EtatAbonne etat)
{
    QCoro::Task<std::optional<models::PaiementAbo>> feuille =
        saisieAboOuvrir<PaiementAboSheet, models::PaiementAbo>(context, std::move(etat));
    co_return co_await std::move(feuille);
}

// A positive balance is money owed and is proposed as it is: 12000 due fills in 12000. At zero or
// in credit the field starts empty, which also keeps the save button off.
QString PaiementAboSheet::montantInitial(const models::EtatAbonne& etat)
{
    return etat.solde > 0 ? models::texteDeSaisie(etat.solde) : QString();
}

// Says what the payment will do to the balance. With 100 due, 60 leaves 40 to pay, 100 settles the
// account and 130 puts 30 in advance. When nothing is due the first branch answers without a
// figure, whatever the amount.
QString PaiementAboSheet::apercu(const models::EtatAbonne& etat, double montant)
{
    if (etat.solde <= 0)
        return QStringLiteral("Il ne doit rien : ce règlement passera en avance.");
    const double reste = etat.solde - montant;
    // Remainders within 0.009 on either side of zero count as settled. Sums in binary floating
    // point are not exact: 0.1 + 0.2 differs from 0.3 by about 5.6e-17, and a bare comparison with
    // zero would announce a debt or an advance of nothing.
    if (reste > 0.009)
        return QStringLiteral("Il restera %1 à régler.").arg(models::montantAbo(etat.devise, reste));
    if (reste >= -0.009)
        return QStringLiteral("Son compte sera soldé.");
    // The remainder is negative here, so its sign is turned to show the advance as a positive sum.
    return QStringLiteral("Il aura %1 d'avance.").arg(models::montantAbo(etat.devise, -reste));
}

void PaiementAboSheet::choisirDate(const QDate& jour)
{
    m_date = joursAvecHeure(jour, m_date);
    rafraichir();
}

// Any amount above zero will do, even beyond the balance: the excess is what apercu announces as
// an advance.
bool PaiementAboSheet::peutEnregistrer() const
{
    return lireNombreAbo(m_montant->text()) > 0;
}

// The currency comes from the subscriber's state and cannot be chosen in the form, so the payment
// matches the balance it is set against.
models::PaiementAbo PaiementAboSheet::partiel() const
{
    models::PaiementAbo p;
    p.montant = lireNombreAbo(m_montant->text());
    p.devise = m_etat.devise;
    p.at = m_date;
    // The label is stored, not the code. With no mode selected, as with an empty list, the label
    // of a default PaymentMode is used.
    p.mode = m_mode->currentIndex() >= 0 ? m_mode->currentText() : models::PaymentMode{}.label;
    p.reference = m_reference->text().trimmed();
    return p;
}

// Under the amount stands either the effect on the balance or the reason the text was refused, so
// the user sees why the button is disabled.
void PaiementAboSheet::rafraichir()
{
    const models::MontantSaisi lu = models::lireMontantSaisi(m_montant->text());
    m_apercu->setText(lu.ok() ? apercu(m_etat, lu.valeur) : lu.erreur);
    m_dateBouton->setText(dateAbo(m_date));
    m_enregistrer->setEnabled(peutEnregistrer());
}

} // namespace zerya::ui
