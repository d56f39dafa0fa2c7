/*
 * Builds the form on which a debt from before the app is entered by hand, and sends it to the
 * server. The held client, the suggestions, the articles, the busy flag and the error are members;
 * handlers change them and call redessiner, which sets texts, visibility and enabled states to
 * match. Typed client text goes through a delayed search into suggestions, and retenir turns one
 * of them into the held client and fills the contact fields. enregistrer writes the client card
 * when needed, then the debt, and closes the sheet with true.
 */
#include "debts/ui/import_debt_sheet.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/client_phone.h"
#include "common/models/date_texte.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "inbox/data/contact_repository.h"
#include "sync/data/firestore_chat_repository.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Keeps the digits and drops the rest, in order: "+243 81-20" becomes "2438120". It does not turn
// a local number into an international one; keys for that come from idClientDepuisTelephone.
QString importDigits(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out.append(c);
    return out;
}

QString importDate(const QDateTime& at)
{
    return models::dateTexte(at);
}

QLabel* importHint(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

QLineEdit* importField(const QString& name, const QString& label, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(label);
    field->setToolTip(label);
    return field;
}

// Limits typing to digits, dots and commas, so no minus sign can be typed. It does not make the
// text a number: "1.2,3" passes, and the reading functions have to judge it.
QValidator* importAmountValidator(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), parent);
}

// A quantity takes kilograms and litres: three decimals.
models::MontantSaisi importDebtQte(const QString& qte)
{
    models::ReglesMontant regles;
    regles.decimales = 3;
    return models::lireMontantSaisi(qte, regles);
}

} // namespace

// Turns the three texts of the article dialog into an article, or nothing if one of them can't
// serve. A blank quantity counts as 1, while a blank name or a price that isn't above zero refuses
// the article.
std::optional<ImportDebtSheet::Article> ImportDebtSheet::lireArticle(const QString& name, const QString& qte,
                                                                     const QString& pv)
{
    Article article;
    article.name = name.trimmed();
    article.pv = models::lireMontant(pv);
    const models::MontantSaisi q = importDebtQte(qte);
    if (!q.ok())
        return std::nullopt;
    article.qte = q.vide ? 1 : q.valeur;
    if (article.name.isEmpty() || article.pv <= 0)
        return std::nullopt;
    return article;
}

// Gives the message for the first number that can't be read, quantity before price, or an empty
// string when both can. It reads the quantity through the same importDebtQte as lireArticle, so
// both accept the same three decimals. The name is not looked at here.
QString ImportDebtSheet::refusArticle(const QString& qte, const QString& pv)
{
    if (const models::MontantSaisi q = importDebtQte(qte); !q.ok())
        return QStringLiteral("Quantité : ") + q.erreur;
    if (const models::MontantSaisi prix = models::lireMontantSaisi(pv); !prix.ok())
        return QStringLiteral("Prix unitaire : ") + prix.erreur;
    return {};
}

// Fills in the calls the caller left out, builds the form once, and only then connects the fields
// to redessiner, which touches nearly every widget and so needs them all to exist. The sale date
// starts 30 days back, since a debt taken over is not a fresh one.
ImportDebtSheet::ImportDebtSheet(Deps deps, ZeryaSheet* sheet, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_sheet(sheet)
    , m_date(zerya::now().toLocalTime().addDays(-30))
{
    setObjectName(QStringLiteral("importDebtSheet"));
    const QString tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    // A tenant id that isn't empty also means that m_deps.user is set, which is why the user is
    // dereferenced below without another test. The lambda shares ownership of the repository,
    // which therefore lives as long as the search function does.
    if (!m_deps.chercher && !tenantId.isEmpty()) {
        auto chat = std::make_shared<data::FirestoreChatRepository>(tenantId, m_deps.user->displayName);
        chat->setReach(cloud::ConversationReach::of(*m_deps.user));
        m_deps.chercher = [chat](QString text, int limit) { return chat->searchConversations(text, limit); };
    }
    if (!m_deps.fiche) {
        const data::CallableClient client = m_deps.client;
        // The texts are taken by value, so the coroutine keeps its own copies while it waits for
        // the server; references to the caller's strings could dangle by then.
        m_deps.fiche = [client](QString entreprise, QString nom, QString chiffres, QString email) -> QCoro::Task<void> {
            data::ContactExtras extras;
            extras.email = email;
            co_await data::ContactRepository(client).addOne(chiffres, nom, entreprise, extras);
        };
    }
    if (!m_deps.catalogue && !tenantId.isEmpty())
        m_deps.catalogue = [tenantId]() { return data::CatalogRepository(tenantId).fetchActive(); };
    // Must come after the defaults for chercher and fiche, because it copies both. Without a
    // search there is nothing to browse, so parcourir stays empty and choisirClient returns at
    // once.
    if (!m_deps.parcourir && m_deps.chercher) {
        const DebtClientPicker::Recherche chercher = m_deps.chercher;
        const auto fiche = m_deps.fiche;
        m_deps.parcourir = [chercher, fiche](QWidget* from, QString depart) {
            return DebtClientPicker::show(
                from, chercher,
                [fiche](QString entreprise, QString nom, QString chiffres) {
                    // The picker collects no e-mail, so the fourth argument of fiche is left
                    // empty.
                    return fiche(entreprise, nom, chiffres, QString());
                },
                depart);
        };
    }

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Reprendre une dette ancienne"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* info = new QLabel(QStringLiteral("Pour les clients qui devaient déjà AVANT Zerya. Rien ne bougera : ni le stock "
                                           "(la marchandise est sortie depuis), ni la caisse (l'acompte a été encaissé à "
                                           "l'époque), ni Dosra. Seule la dette est inscrite — elle entrera ensuite dans "
                                           "les relances et s'encaissera comme les autres."),
                            this);
    info->setWordWrap(true);
    QColor infoFill = theme::infoBlue();
    // An alpha of 25 out of 255 is about 10 %, a tint light enough for the text to stay readable
    // on it.
    infoFill.setAlpha(25);
    info->setStyleSheet(QStringLiteral("background: %1; padding: %2px; border-radius: %3px;")
                            .arg(theme::css(infoFill))
                            .arg(theme::space::s)
                            .arg(theme::radius::s));
    layout->addWidget(info);

    layout->addWidget(new QLabel(QStringLiteral("Client"), this));
    auto* clientRow = new QHBoxLayout;
    m_clientField = importField(QStringLiteral("importClient"), QStringLiteral("Nom, entreprise ou numéro…"), this);
    // textEdited and not textChanged: it fires for the user's typing only. With textChanged, the
    // setText in retenir would run chercherClient, which drops the client just chosen and starts
    // another search.
    connect(m_clientField, &QLineEdit::textEdited, this, [this](const QString& text) { chercherClient(text); });
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("importBrowse"));
    m_browse->setText(QStringLiteral("☰"));
    m_browse->setToolTip(QStringLiteral("Parcourir tous les clients"));
    connect(m_browse, &QToolButton::clicked, this, [this] { choisirClient(); });
    m_change = new QToolButton(this);
    m_change->setObjectName(QStringLiteral("importChange"));
    m_change->setText(QStringLiteral("✕"));
    m_change->setToolTip(QStringLiteral("Changer de client"));
    connect(m_change, &QToolButton::clicked, this, [this] { changerClient(); });
    clientRow->addWidget(m_clientField, 1);
    clientRow->addWidget(m_browse);
    clientRow->addWidget(m_change);
    layout->addLayout(clientRow);
    m_clientHelp = importHint(QStringLiteral("La dette se rattache à une fiche : c'est elle qui porte le numéro pour relancer."),
                              this);
    layout->addWidget(m_clientHelp);
    m_chosen = new QLabel(this);
    m_chosen->setObjectName(QStringLiteral("importChosen"));
    // Rich text is needed for the bold name and the line break, so whatever comes from the
    // client's card must be escaped before it is put in.
    m_chosen->setTextFormat(Qt::RichText);
    m_chosen->setStyleSheet(QStringLiteral("background: %1; padding: %2px; border-radius: %3px;")
                                .arg(theme::css(theme::investmentTeal(0.1)))
                                .arg(theme::space::s)
                                .arg(theme::radius::s));
    layout->addWidget(m_chosen);
    m_suggestionList = new QWidget(this);
    m_suggestionLayout = new QVBoxLayout(m_suggestionList);
    m_suggestionLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_suggestionList);
    m_createClient = new QPushButton(this);
    m_createClient->setObjectName(QStringLiteral("importCreateClient"));
    theme::ZeryaTheme::makeOutlined(m_createClient);
    connect(m_createClient, &QPushButton::clicked, this, [this] { choisirClient(); });
    layout->addWidget(m_createClient);

    auto* contactRow1 = new QHBoxLayout;
    m_phone = importField(QStringLiteral("importPhone"), QStringLiteral("Numéro WhatsApp *"), this);
    // The validator applies to typing, not to setText, so code that fills this field has to strip
    // the number itself, as retenir does.
    m_phone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_phone));
    m_company = importField(QStringLiteral("importCompany"), QStringLiteral("Entreprise"), this);
    contactRow1->addWidget(m_phone);
    contactRow1->addWidget(m_company);
    layout->addLayout(contactRow1);
    auto* contactRow2 = new QHBoxLayout;
    m_contact = importField(QStringLiteral("importContact"), QStringLiteral("Nom du contact"), this);
    m_email = importField(QStringLiteral("importEmail"), QStringLiteral("E-mail"), this);
    contactRow2->addWidget(m_contact);
    contactRow2->addWidget(m_email);
    layout->addLayout(contactRow2);
    m_contactHint = importHint({}, this, "importContactHint");
    layout->addWidget(m_contactHint);

    auto* amountRow = new QHBoxLayout;
    m_total = importField(QStringLiteral("importTotal"), QStringLiteral("Total dû à l'époque"), this);
    m_total->setValidator(importAmountValidator(m_total));
    m_devise = new QComboBox(this);
    m_devise->setObjectName(QStringLiteral("importCurrency"));
    m_devise->addItems({QStringLiteral("USD"), QStringLiteral("CDF")});
    m_devise->setToolTip(QStringLiteral("Devise"));
    amountRow->addWidget(m_total, 2);
    amountRow->addWidget(m_devise, 1);
    layout->addLayout(amountRow);
    m_paid = importField(QStringLiteral("importPaid"), QStringLiteral("Déjà payé à l'époque"), this);
    m_paid->setValidator(importAmountValidator(m_paid));
    m_paid->setText(QStringLiteral("0"));
    layout->addWidget(m_paid);
    layout->addWidget(importHint(QStringLiteral("Zéro si le client n'a rien versé."), this));
    m_resteBox = new QLabel(this);
    m_resteBox->setObjectName(QStringLiteral("importReste"));
    m_resteBox->setTextFormat(Qt::RichText);
    m_resteBox->setWordWrap(true);
    layout->addWidget(m_resteBox);

    layout->addWidget(new QLabel(QStringLiteral("Date de la vente"), this));
    m_dateButton = new QPushButton(this);
    m_dateButton->setObjectName(QStringLiteral("importDate"));
    connect(m_dateButton, &QPushButton::clicked, this, [this] {
        const QDate today = zerya::now().toLocalTime().date();
        // Days run from 1 January six years back to 365 days ahead. Closing the picker without a
        // choice gives no day and leaves the date as it was; a chosen day is stored as its local
        // midnight.
        if (const auto day = pickDate(this, QStringLiteral("Date de la vente"), m_date.date(),
                                      QDate(today.year() - 6, 1, 1), today.addDays(365)))
            setDateVente(QDateTime(*day, QTime(0, 0)));
    });
    layout->addWidget(m_dateButton);
    layout->addWidget(importHint(QStringLiteral("C'est elle qui classe la créance dans les relances : une dette de l'an "
                                                "dernier datée d'aujourd'hui passerait pour fraîche."),
                                 this));
    layout->addWidget(new QLabel(QStringLiteral("Échéance convenue (facultatif)"), this));
    m_dueButton = new QPushButton(this);
    m_dueButton->setObjectName(QStringLiteral("importDueDate"));
    connect(m_dueButton, &QPushButton::clicked, this, [this] {
        const QDate today = zerya::now().toLocalTime().date();
        // Opens on the due date already set, or on today if there is none. The range matches that
        // of the sale date, so a due date long past can be entered.
        if (const auto day = pickDate(this, QStringLiteral("Échéance convenue (facultatif)"),
                                      m_echeance ? m_echeance->date() : today, QDate(today.year() - 6, 1, 1),
                                      today.addDays(365)))
            setEcheance(QDateTime(*day, QTime(0, 0)));
    });
    layout->addWidget(m_dueButton);
    m_number = importField(QStringLiteral("importNumber"), QStringLiteral("N° de la facture d'époque (facultatif)"), this);
    layout->addWidget(m_number);
    layout->addWidget(importHint(QStringLiteral("Celui du cahier ou de l'ancien logiciel."), this));

    auto* articlesHead = new QHBoxLayout;
    articlesHead->addWidget(new QLabel(QStringLiteral("Articles pris (facultatif)"), this), 1);
    m_addLine = new QPushButton(QStringLiteral("+ Ajouter"), this);
    m_addLine->setObjectName(QStringLiteral("importAddLine"));
    connect(m_addLine, &QPushButton::clicked, this, [this] { ajouterLigne(); });
    articlesHead->addWidget(m_addLine);
    layout->addLayout(articlesHead);
    m_lines = new QWidget(this);
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lines);
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("importNote"));
    m_note->setPlaceholderText(QStringLiteral("Observation (facultatif)"));
    m_note->setMaximumHeight(60);
    layout->addWidget(m_note);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("importError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    layout->addWidget(m_errorLabel);
    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("importCancel"));
    theme::ZeryaTheme::makeOutlined(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->pop(false);
    });
    m_save = new QPushButton(QStringLiteral("Inscrire la dette"), this);
    m_save->setObjectName(QStringLiteral("importSave"));
    theme::ZeryaTheme::makeFilled(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { enregistrer(); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_save, 2);
    layout->addLayout(buttons);
    layout->addStretch();

    // These texts decide whether saving is allowed, what is left to pay or which contact hint
    // shows. textChanged also covers the fills made by retenir. redessiner never writes to these
    // fields, so the connection can't loop.
    for (QLineEdit* field : {m_phone, m_total, m_paid, m_company, m_email})
        connect(field, &QLineEdit::textChanged, this, [this] { redessiner(); });
    connect(m_devise, &QComboBox::currentTextChanged, this, [this] { redessiner(); });
    redessiner();
    // Runs once control is back in the event loop, so the sheet doesn't wait for the catalogue.
    // With this as the context object, the call is dropped if the sheet is destroyed first.
    QTimer::singleShot(0, this, [this] { chargerCatalogue(); });
}

double ImportDebtSheet::total() const
{
    return models::lireMontant(m_total->text());
}

double ImportDebtSheet::payeValeur() const
{
    return models::lireMontant(m_paid->text());
}

// Serves to count digits, as in the minimum of 8, and not to identify a client: the same person
// may be typed in local or international form.
QString ImportDebtSheet::telNumerique() const
{
    return importDigits(m_phone->text());
}

// Tells whether the phone field still designates the held client. Both numbers are reduced to the
// same key first, so a different way of writing one number doesn't count as a change. Without a
// held client the answer is false.
bool ImportDebtSheet::memeFiche() const
{
    return m_client && models::idClientDepuisTelephone(m_client->phone) == models::idClientDepuisTelephone(m_phone->text());
}

// The conditions for the save button: at least 8 digits, a total above zero, a paid amount that
// isn't negative, and a remainder above the tolerance. With a total of 100 and 100 paid, the
// remainder is 0 and there is no debt to record.
bool ImportDebtSheet::pret() const
{
    return telNumerique().size() >= 8 && total() > 0 && total() - payeValeur() > models::kToleranceDette
           && payeValeur() >= 0;
}

// Does nothing if no catalogue can be read or one is already loaded. A failure is only logged,
// because articles can still be typed by hand: ajouterLigne leaves out its search field when the
// catalogue is empty.
QCoro::Task<void> ImportDebtSheet::chargerCatalogue()
{
    if (!m_deps.catalogue || !m_catalogue.isEmpty())
        co_return;
    Attempt<QList<models::CatalogItem>> items = co_await attempt(this, m_deps.catalogue());
    if (items)
        m_catalogue = std::move(*items);
    else
        zlog("", QStringLiteral("Reprise de dette — catalogue illisible : ") + errorText(items.error()));
}

// Runs at each edit of the client field. Any edit drops the held client, as the text may no longer
// name it. From two characters on, a search starts after a 280 ms pause; below that, the
// suggestions are cleared at once.
void ImportDebtSheet::chercherClient(const QString& raw)
{
    const QString text = raw.trimmed();
    m_client.reset();
    m_debounce = {};
    if (text.size() >= 2) {
        // Set before the delay and not when the request leaves, so the browse and create buttons
        // stay hidden during the pause too; otherwise "no card" could show for a text not yet
        // searched.
        m_searching = true;
        // The timer belongs to the clock and not to this widget, so it could fire after the sheet
        // is gone. The QPointer is null by then and the callback does nothing.
        QPointer<ImportDebtSheet> self(this);
        m_debounce = Clock::current().singleShot(280, [self, text] {
            if (self)
                self->lancer(text);
        });
    } else {
        m_searching = false;
        m_suggestions.clear();
    }
    redessiner();
}

QCoro::Task<void> ImportDebtSheet::lancer(QString text)
{
    // Each search takes the next number and compares it when its answer arrives. The text alone
    // isn't enough: type "ab", change it, type "ab" again, and once search 2 has started, answer 1
    // fits the field but carries an old number.
    const int mine = ++m_counter;
    if (!m_deps.chercher) {
        m_searching = false;
        redessiner();
        co_return;
    }
    Attempt<QList<models::Conversation>> found = co_await attempt(this, m_deps.chercher(text, 20));
    // Dropped when the field holds another text or a client was chosen
    // meanwhile, even before the next search has started.
    if (mine != m_counter || !attendue(text))
        co_return;
    // Reached only by the answer still wanted. A dropped one returns above without touching
    // m_searching, which by then belongs to a later edit or choice. A failed search is logged and
    // shown as no suggestions.
    if (found) {
        m_suggestions = std::move(*found);
    } else {
        m_suggestions.clear();
        zlog("", QStringLiteral("Recherche client : ") + errorText(found.error()));
    }
    m_searching = false;
    redessiner();
}

// The searched text was trimmed in chercherClient, so the field is trimmed here as well; without
// that, a trailing space would discard a good answer.
bool ImportDebtSheet::attendue(const QString& text) const
{
    return !m_client && m_clientField->text().trimmed() == text;
}

// Makes the client the held one and copies its details into the editable fields. The pending
// search is dropped first and the suggestions emptied, so neither can come back over the choice.
void ImportDebtSheet::retenir(const models::Conversation& c)
{
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    m_debounce = {};
    m_searching = false;
    // Comes before the fields are filled: each setText below may run redessiner, which compares
    // the phone with the held client.
    m_client = c;
    m_suggestions.clear();
    const QString entreprise = c.business.entreprise.trimmed();
    const QString nom = c.contactName.trimmed();
    m_clientField->setText(!entreprise.isEmpty() ? entreprise : !nom.isEmpty() ? nom : c.phone);
    m_phone->setText(importDigits(c.phone));
    m_company->setText(entreprise);
    m_contact->setText(nom);
    m_email->setText(c.business.email.trimmed());
    redessiner();
}

// Lets go of the client and empties the search field. The phone, company, contact and e-mail keep
// their texts; as memeFiche is now false, saving would send them to fiche as the details of a
// card.
void ImportDebtSheet::changerClient()
{
    m_client.reset();
    m_clientField->clear();
    m_suggestions.clear();
    redessiner();
}

// Opens the client picker on the text typed so far. Closing it without a choice changes nothing.
// Both the browse button and the create button lead here, so creating a client also goes through
// the picker.
QCoro::Task<void> ImportDebtSheet::choisirClient()
{
    if (!m_deps.parcourir || m_busy)
        co_return;
    QCoro::Task<std::optional<models::Conversation>> browsing = m_deps.parcourir(this, m_clientField->text());
    const std::optional<models::Conversation> chosen = co_await guarded(this, std::move(browsing));
    if (chosen)
        retenir(*chosen);
}

void ImportDebtSheet::ajouter(const Article& article)
{
    m_articles.append(article);
    redessiner();
}

// Asks for one article in a dialog and adds it to the list. The quantity starts at 1; with a
// catalogue loaded, picking a name fills in the name and the price, and both can still be changed.
QCoro::Task<void> ImportDebtSheet::ajouterLigne()
{
    QDialog* dialog = alertDialog(this, QStringLiteral("articleDialog"), QStringLiteral("Article pris"));
    auto* box = qobject_cast<QVBoxLayout*>(dialog->layout());
    auto* name = importField(QStringLiteral("articleName"), QStringLiteral("Nom de l'article"), dialog);
    auto* qte = importField(QStringLiteral("articleQty"), QStringLiteral("Quantité"), dialog);
    qte->setText(QStringLiteral("1"));
    auto* pv = importField(QStringLiteral("articlePrice"), QStringLiteral("Prix unitaire"), dialog);
    pv->setValidator(importAmountValidator(pv));
    if (box && !m_catalogue.isEmpty()) {
        auto* search = importField(QStringLiteral("articleSearch"), QStringLiteral("Chercher dans le catalogue…"), dialog);
        QStringList names;
        for (const models::CatalogItem& item : m_catalogue)
            names.append(item.name);
        auto* completer = new QCompleter(names, search);
        // Matches anywhere in the name and in either case: typing "riz" finds "Sac de Riz 25 kg",
        // which the default prefix match would miss.
        completer->setFilterMode(Qt::MatchContains);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setMaxVisibleItems(30);
        search->setCompleter(completer);
        // The lambda keeps its own copy of the list, so an open dialog doesn't depend on
        // m_catalogue staying as it is.
        const QList<models::CatalogItem> catalogue = m_catalogue;
        connect(completer, qOverload<const QString&>(&QCompleter::activated), dialog,
                [catalogue, name, pv](const QString& chosen) {
                    // The completer hands over the name alone, so the item is looked up by it. If
                    // two items share a name, the first in the catalogue gives the price.
                    for (const models::CatalogItem& item : catalogue)
                        if (item.name == chosen) {
                            name->setText(item.name);
                            pv->setText(models::montantSaisie(item.pv));
                            break;
                        }
                });
        box->addWidget(search);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    QPushButton* no = addDialogAction(actions, dialog, QStringLiteral("articleCancel"), QStringLiteral("Annuler"));
    QPushButton* yes = addDialogAction(actions, dialog, QStringLiteral("articleAdd"), QStringLiteral("Ajouter"));
    connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    if (box) {
        box->addWidget(name);
        if (!m_catalogue.isEmpty())
            box->addWidget(importHint(QStringLiteral("Rempli par le catalogue, ou saisi à la main."), dialog));
        auto* row = new QHBoxLayout;
        row->addWidget(qte, 1);
        row->addWidget(pv, 2);
        box->addLayout(row);
        box->addLayout(actions);
    }
    if (m_catalogue.isEmpty())
        name->setFocus();
    QString n, q, p;
    // Copies the texts out while the dialog's fields still exist; after the wait only n, q and p
    // are used. Capturing them by reference works because they live in the coroutine's frame,
    // which lasts through the wait.
    std::function<void(int)> read = [&](int) {
        n = name->text();
        q = qte->text();
        p = pv->text();
    };
    const int answer = co_await guarded(this, runAlertDialog(dialog, std::move(read)));
    if (answer != QDialog::Accepted)
        co_return;
    // A refused number is said rather than the article quietly left out.
    if (const QString refus = refusArticle(q, p); !refus.isEmpty()) {
        m_error = refus;
        redessiner();
        co_return;
    }
    if (const std::optional<Article> article = lireArticle(n, q, p))
        ajouter(*article);
}

// Saves in two steps, the client card and then the debt, so a debt is not sent when its card
// failed. It tests only the phone and the busy flag itself; the amounts are checked by pret,
// through the state of the save button.
QCoro::Task<void> ImportDebtSheet::enregistrer()
{
    if (telNumerique().size() < 8 || m_busy)
        co_return;
    // Set before the first wait, so a second click returns at once and can't record the debt
    // twice. The redraw below also disables the input fields, which are read again after the card
    // is saved.
    m_busy = true;
    m_error.clear();
    redessiner();
    const QString devise = m_devise->currentText();
    // Keyed as the counter sale keys it: "081…" and "+243 81…" are one client.
    const QString chiffres = models::idClientDepuisTelephone(m_phone->text());
    const bool meme = memeFiche();
    // Shared by both steps: clears the busy flag, so the form can be used again with its texts
    // intact, and shows the reason. On success the flag stays set, as the sheet is closing.
    const auto echec = [this](const std::exception_ptr& failure) {
        m_busy = false;
        m_error = failureText(failure);
        redessiner();
    };
    // The card is written if the number isn't that of the held client, or if there is an e-mail or
    // a company to put on it. For an unchanged number with both blank, the step is skipped, even
    // if the contact name was edited.
    if (!meme || !m_email->text().trimmed().isEmpty() || !m_company->text().trimmed().isEmpty()) {
        QCoro::Task<void> saving = m_deps.fiche(m_company->text().trimmed(), m_contact->text().trimmed(), chiffres,
                                                m_email->text().trimmed());
        const Attempt<void> saved = co_await attempt(this, std::move(saving));
        if (!saved) {
            echec(saved.error());
            co_return;
        }
    }
    // A known client keeps the conversation it already has. Otherwise the id is the key made from
    // the phone, the same one just passed to fiche, so the debt and the new card meet.
    const QString conversationId = meme ? m_client->conversationId : chiffres;
    QList<data::DebtTakeOverLine> lines;
    // Articles hold no currency of their own; they take the one selected on the form. Switching
    // from USD to CDF relabels their prices and converts nothing.
    for (const Article& a : m_articles)
        lines.append({a.name, a.pv, a.qte, devise});
    // A local of the coroutine, so it lives until the reply is in.
    const data::DebtRepository repository(m_deps.user, m_deps.client);
    QCoro::Task<data::DebtTakeOver> taking =
        repository.reprendre(conversationId, m_date, devise, m_echeance, m_number->text().trimmed(), total(),
                             payeValeur(), QString(), lines, m_note->toPlainText().trimmed());
    const Attempt<data::DebtTakeOver> reply = co_await attempt(this, std::move(taking));
    if (!reply) {
        echec(reply.error());
        co_return;
    }
    // Over the screen below: the sheet is closing.
    SnackBar::showMessage(m_sheet && m_sheet->parentWidget() ? m_sheet->parentWidget() : this,
                          QStringLiteral("Dette inscrite (") + reply->invoiceNumber + QStringLiteral(") — ")
                              + models::montantTexte(reply->reste, devise) + QStringLiteral(" à recouvrer."),
                          SnackKind::Success, 5000);
    if (m_sheet)
        m_sheet->pop(true);
}

// Brings the widgets in line with the members and the typed texts. It may run at any time after
// construction and as often as needed: it changes no form data, and it rebuilds the suggestion and
// article rows from scratch.
void ImportDebtSheet::redessiner()
{
    const bool chosen = m_client.has_value();
    m_clientField->setEnabled(!m_busy);
    // At most one of the two buttons shows: browse without a client, clear with one, and neither
    // while a search is on.
    m_browse->setVisible(!chosen && !m_searching);
    m_browse->setEnabled(!m_busy);
    m_change->setVisible(chosen && !m_searching);
    m_clientHelp->setVisible(!chosen);
    m_chosen->setVisible(chosen);
    if (chosen) {
        const QString entreprise = m_client->business.entreprise.trimmed();
        const QString nom = m_client->contactName.trimmed();
        const QString head = !entreprise.isEmpty() ? entreprise : !nom.isEmpty() ? nom : QStringLiteral("+") + m_client->phone;
        QStringList sub;
        if (!entreprise.isEmpty() && !nom.isEmpty())
            sub.append(nom);
        if (!m_client->phone.isEmpty())
            sub.append(QStringLiteral("+") + m_client->phone);
        // Both values go into a single arg call, which replaces them in one pass; with chained
        // calls, a "%2" inside a company name would be taken for a placeholder.
        m_chosen->setText(QStringLiteral("✔ <b>%1</b><br>%2").arg(head.toHtmlEscaped(),
                                                                  sub.join(QStringLiteral("  ·  ")).toHtmlEscaped()));
    }
    clearLayout(m_suggestionLayout);
    if (!chosen) {
        // The search asks for up to 20 clients, but only the first 6 are shown, to keep the form
        // short.
        for (const models::Conversation& c : m_suggestions.mid(0, 6)) {
            auto* row = new QPushButton(DebtClientPicker::titre(c) + QLatin1Char('\n') + DebtClientPicker::sousTitre(c),
                                        m_suggestionList);
            row->setObjectName(QStringLiteral("importSuggestion"));
            row->setFlat(true);
            // The client is captured by value: m_suggestions is emptied or replaced while the form
            // lives, and a reference into it would dangle.
            connect(row, &QPushButton::clicked, this, [this, c] { retenir(c); });
            m_suggestionLayout->addWidget(row);
        }
    }
    const QString typed = m_clientField->text().trimmed();
    // Offered only once a search has ended with nothing to show, for a text of at least two
    // characters. A failed search also leaves the list empty, so it leads here as well.
    m_createClient->setVisible(!chosen && !m_searching && m_suggestions.isEmpty() && typed.size() >= 2);
    m_createClient->setText(QStringLiteral("Aucune fiche — créer « ") + typed + QStringLiteral(" »"));
    m_createClient->setEnabled(!m_busy);

    for (QWidget* w : std::initializer_list<QWidget*>{m_phone, m_company, m_contact, m_email, m_total, m_devise, m_paid,
                                                      m_number, m_note, m_dateButton, m_dueButton, m_addLine})
        w->setEnabled(!m_busy);
    // The notice about a new card waits for 8 digits, the length that saving needs. Before that,
    // or when the number is the held client's, the general advice shows.
    m_contactHint->setText((!chosen || !memeFiche()) && telNumerique().size() >= 8
                               ? QStringLiteral("Ce numéro ne correspond à aucune fiche choisie : une fiche client sera "
                                                "créée avec ces coordonnées, pour qu'on puisse lui écrire et le relancer "
                                                "comme les autres débiteurs.")
                               : QStringLiteral("Le numéro sert aux relances WhatsApp ; l'e-mail au second canal. L'un "
                                                "des deux au moins doit être juste."));
    const QString devise = m_devise->currentText();
    m_resteBox->setVisible(total() > 0);
    const bool doit = total() - payeValeur() > 0;
    // Uses the tolerance and not zero, so a leftover from rounding reads as settled and not as a
    // debt.
    if (reste() > models::kToleranceDette)
        m_resteBox->setText(QStringLiteral("<b>Reste à devoir : ")
                            + models::montantTexte(reste(), devise).toHtmlEscaped() + QStringLiteral("</b>"));
    else
        m_resteBox->setText(QStringLiteral("<b>Rien ne resterait dû : cette créance est soldée, il n'y a pas lieu de la "
                                           "reprendre.</b>"));
    QColor settledFill = theme::successGreen();
    settledFill.setAlpha(30);
    // The two colours fill %1 and %2 in one call; each later arg then takes the lowest placeholder
    // left, so the padding must come before the radius.
    m_resteBox->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: %3px; border-radius: %4px;")
                                  .arg(theme::css(doit ? theme::brandRed(0.08) : settledFill),
                                       theme::css(reste() > models::kToleranceDette ? theme::brandRed()
                                                                                    : theme::successGreen()))
                                  .arg(theme::space::s)
                                  .arg(theme::radius::s));
    m_dateButton->setText(importDate(m_date));
    m_dueButton->setText(m_echeance ? importDate(*m_echeance) : QStringLiteral("Non précisée"));

    // Each article row is a nested layout whose label and button are children of m_lines, so
    // clearing has to reach into nested layouts; removing the layouts alone would leave the old
    // widgets on screen.
    clearLayout(m_linesLayout);
    if (m_articles.isEmpty()) {
        m_linesLayout->addWidget(importHint(QStringLiteral("Sans détail, la dette portera une seule ligne au montant dû. "
                                                           "Une créance ancienne n'a pas toujours gardé son détail — "
                                                           "mieux vaut une dette sans articles qu'une dette absente."),
                                            m_lines));
    }
    for (int i = 0; i < m_articles.size(); ++i) {
        const Article& a = m_articles.at(i);
        auto* row = new QHBoxLayout;
        // A quantity of 2.5 at a price of 4 gives a line total of 10. It is for display only:
        // these sums are not compared with the total due, which is sent as typed.
        auto* label = new QLabel(QStringLiteral("<b>%1</b><br>%2 × %3 %4 = %5 %4")
                                     .arg(a.name.toHtmlEscaped(), models::montantTexte(a.qte),
                                          models::montantTexte(a.pv), devise.toHtmlEscaped(),
                                          models::montantTexte(a.qte * a.pv)),
                                 m_lines);
        label->setObjectName(QStringLiteral("importLine"));
        label->setTextFormat(Qt::RichText);
        auto* remove = new QToolButton(m_lines);
        remove->setObjectName(QStringLiteral("importLineRemove"));
        remove->setText(QStringLiteral("✕"));
        // The row's index is valid only until the next redraw, which rebuilds all rows with new
        // indexes. The bounds test covers a click that comes late: with two articles, index 1 no
        // longer exists once one is removed.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (i < m_articles.size())
                m_articles.removeAt(i);
            redessiner();
        });
        row->addWidget(label, 1);
        row->addWidget(remove);
        m_linesLayout->addLayout(row);
    }

    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_cancel->setEnabled(!m_busy);
    m_save->setText(m_busy ? QStringLiteral("…") : QStringLiteral("Inscrire la dette"));
    // This is where pret is enforced, so any new way of calling enregistrer must check it too.
    m_save->setEnabled(pret() && !m_busy);
}

// Shows the sheet and gives its outcome: true once the debt is recorded, false after Cancel, and
// no value if the sheet closed without a result. A caller can thus reload its list on true alone.
QCoro::Task<std::optional<bool>> ImportDebtSheet::ouvrir(QWidget* context, Deps deps)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.heightRange = std::pair{0.5, 0.95};
    // The builder is copyable and may outlive this statement, so it shares the dependencies
    // instead of referring to the parameter. Each sheet built gets its own copy, and the
    // constructor then fills the gaps in that copy.
    auto shared = std::make_shared<Deps>(std::move(deps));
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [shared](ZeryaSheet& sheet) -> QWidget* { return new ImportDebtSheet(*shared, &sheet); };
    const QVariant value = co_await showZeryaSheet(context, builder, options);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toBool();
}

} // namespace zerya::ui
