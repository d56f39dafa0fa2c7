/*
 * Builds the web pages a client opens from a link: enrolling in a training session, and reading
 * and signing a contract. The entry points check the identifiers in the link, read the documents
 * through a ServerTransaction inside runSync, and build the HTML from what was read once it
 * returns. A null form means the page is being opened, a non-null one that it was submitted.
 * Signing reads the contract twice, first to show and draw it, then again in the transaction that
 * writes the signature. pageHtml takes a body that is already HTML, so the helpers pass stored and
 * typed texts through htmlEscaped first.
 */
#include "server/pages/client_pages.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "common/models/invoice_settings.h"
#include "common/models/tenant.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/pdf/pdf_reading.h"
#include "server/call_context.h"
#include "server/outbound/mail_channel.h"
#include "server/outbound/mail_out.h"
#include "server/server_environment.h"
#include "server/money/subscriber_reminders.h"
#include "server/outbound/whatsapp_out.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QUrl>

#include <optional>

namespace zerya::server {

using values::text;

namespace {

const char* const kPagesTag = "[SERVEUR]";
// Checked before the file is read, because the logo is carried inside every page that shows it.
// Base64 adds a third, so a logo of 512 KiB makes about 683 KiB of HTML.
constexpr qint64 kPageLogoMaxBytes = 512 * 1024;
constexpr qint64 kPageContractMaxBytes = 30 * 1024 * 1024;
// This limit and the next match the maxlength values written in the forms. The texts are cut again
// on the server, since maxlength binds the browser's field and not what is posted; change both
// together.
constexpr int kPageNameMax = 120;
constexpr int kPageNoteMax = 1000;

// An identifier taken from a link: it names one document, nothing beside it.
bool pageIdOk(const QString& id)
{
    // These identifiers become segments of document paths, and for contracts also part of a file
    // path, so an empty one or a dot name must not get through. The length is counted in UTF-8
    // bytes: an "é" counts for two.
    if (id.isEmpty() || id == u"." || id == u".." || id.toUtf8().size() > 1500)
        return false;
    for (const QChar c : id) {
        // Either slash would add a segment to the path built from the identifier.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString pageQueryValue(const QString& value)
{
    // The encoded form is pure ASCII, so reading it as Latin-1 loses nothing. "a&b" becomes
    // "a%26b" and cannot start another query parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A stored text as paragraphs, its line breaks kept.
QString pageParagraphs(const QString& stored)
{
    QString out;
    // Escaping comes before the line breaks are replaced, otherwise the added tags would be
    // escaped too. "A\nB\n\nC" gives "<p>A<br>B</p><p>C</p>".
    for (const QString& block : stored.trimmed().split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
        out += QStringLiteral("<p>") + htmlEscaped(block.trimmed()).replace(u'\n', QStringLiteral("<br>")) +
               QStringLiteral("</p>");
    return out;
}

QString pageDate(const QString& dayKey)
{
    // Keeping ten characters drops a time part after the ISO day. A text that is no valid day
    // gives an empty string, which enrolmentFacts takes as no date.
    const QDate day = QDate::fromString(dayKey.left(10), Qt::ISODate);
    return day.isValid() ? day.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString pageAmount(double amount)
{
    // A whole amount is shown without decimals: 50.0 gives "50" and 49.5 gives "49.50".
    if (amount == std::floor(amount))
        return QString::number(qint64(amount));
    return QString::number(amount, 'f', 2);
}

// What the page shows of the workspace: its name, its colour, its logo.
struct PageBrand {
    QString name;
    // pageGone keeps this colour, as it has no workspace to take one from; pageBrand replaces it.
    QString colour = QStringLiteral("#e4322b");
    QString logoSource; // an https address or a data: URI; empty for none
};

// An https logo is linked and an image file in the workspace's storage is embedded. In the other
// cases the result is empty and the page goes out with the name alone, so a bad logo does not stop
// the page.
QString pageLogoSource(ServerTransaction& tx, const QString& tenantId)
{
    const models::InvoiceSettings invoice = models::InvoiceSettings::fromMap(
        tx.get(QStringLiteral("tenants/%1/automations/invoice").arg(tenantId)).value_or(QVariantMap()));
    const QUrl url(invoice.logoUrl.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || invoice.logoUrl.trimmed().isEmpty())
        return {};
    if (url.scheme() == u"https")
        return url.toString(QUrl::FullyEncoded);
    // A file of the workspace's storage: the client's browser cannot open it, the page carries it.
    bool inStorage = false;
    const QString file = mailStoredFile(tx.store().storageFolder(), tenantId, url, &inStorage);
    if (file.isEmpty() || QFileInfo(file).size() > kPageLogoMaxBytes)
        return {};
    QFile logo(file);
    if (!logo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = logo.readAll();
    static const QMimeDatabase database;
    // The type is found from the bytes and not from the file's name, and it goes into the data:
    // URI. A file of another kind renamed to .png is left out.
    const QString type = database.mimeTypeForData(bytes).name();
    static const QStringList kImages{QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                     QStringLiteral("image/gif"), QStringLiteral("image/webp")};
    if (!kImages.contains(type))
        return {};
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

PageBrand pageBrand(ServerTransaction& tx, const QString& tenantId)
{
    PageBrand brand;
    const models::Tenant tenant = models::Tenant::fromMap(
        tenantId, tx.get(QStringLiteral("tenants/") + tenantId).value_or(QVariantMap()), QString());
    brand.name = tenant.headerName();
    // QColor::name gives the "#rrggbb" form, which matters because pageHtml puts the colour into
    // the style sheet without escaping it.
    brand.colour = QColor(tenant.brandColor.rgb()).name();
    brand.logoSource = pageLogoSource(tx, tenantId);
    return brand;
}

QByteArray pageHtml(const PageBrand& brand, const QString& title, const QString& body)
{
    // Title, workspace name and logo are escaped below; the colour and the body are inserted as
    // they are. The values go in through a single arg call, which replaces the markers in one
    // pass, so a "%1" inside a name or a body stays plain text. Chained calls would fill it in.
    const QString html =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<meta name=\"referrer\" content=\"no-referrer\"><title>%1</title><style>"
                       "body{margin:0;font-family:Roboto,Arial,sans-serif;background:#f5f5f5;color:#212121}"
                       "header{background:%2;color:#fff;padding:14px 18px;display:flex;align-items:center;gap:12px}"
                       "header img{max-height:44px;max-width:120px;background:#fff;border-radius:6px;padding:3px}"
                       "header span{font-size:18px;font-weight:600}"
                       "main{max-width:560px;margin:0 auto;padding:18px}"
                       "section{background:#fff;border-radius:10px;padding:16px 18px;margin-bottom:14px;"
                       "box-shadow:0 1px 3px rgba(0,0,0,.12)}"
                       "h1{font-size:22px;margin:4px 0 10px}ul{padding-left:18px}"
                       "label{display:block;font-weight:600;margin:12px 0 4px}"
                       "input[type=text],input[type=tel],input[type=email],textarea{width:100%;box-sizing:border-box;"
                       "padding:10px;border:1px solid #bdbdbd;border-radius:6px;font-size:16px}"
                       "button{margin-top:16px;width:100%;padding:12px;border:0;border-radius:6px;background:%2;"
                       "color:#fff;font-size:17px;font-weight:600}"
                       ".erreur{color:#b71c1c;font-weight:600}.ok{color:#00695c;font-weight:600}"
                       ".petit{color:#616161;font-size:14px}.case{font-weight:400;display:flex;gap:8px}"
                       "</style></head><body><header>%3<span>%4</span></header><main>%5</main></body></html>\n")
            .arg(htmlEscaped(title), brand.colour,
                 brand.logoSource.isEmpty()
                     ? QString()
                     : QStringLiteral("<img src=\"%1\" alt=\"\">").arg(htmlEscaped(brand.logoSource)),
                 htmlEscaped(brand.name), body);
    return html.toUtf8();
}

PageAnswer pageAnswer(int status, const PageBrand& brand, const QString& title, const QString& body)
{
    return PageAnswer{status, pageHtml(brand, title, body)};
}

// A link that names nothing the page can show: the same words for a bad
// identifier and an unknown document, so the page tells nobody which exist.
PageAnswer pageGone(const QString& message)
{
    PageBrand brand;
    brand.name = QStringLiteral("Zerya Business");
    // Store failures are answered through here as well, so this 404 can also stand for a passing
    // trouble; the message makes the difference.
    return pageAnswer(404, brand, QStringLiteral("Lien non valable"),
                      QStringLiteral("<section><p class=\"erreur\">%1</p></section>").arg(htmlEscaped(message)));
}

QString pageMessages(const QStringList& errors, const QString& cssClass = QStringLiteral("erreur"))
{
    QString out;
    // The messages are escaped but the class is not, so it has to be a fixed name from the code.
    for (const QString& e : errors)
        out += QStringLiteral("<p class=\"%1\">%2</p>").arg(cssClass, htmlEscaped(e));
    return out;
}

QString pageField(const QString& name, const QString& label, const QString& type, const QString& value,
                  const QString& extra = {})
{
    // Label and value are escaped, so a typed quote cannot end the attribute. name, type and extra
    // are inserted as given and must come from the code; extra needs its leading space because it
    // follows the closing quote directly.
    return QStringLiteral("<label for=\"%1\">%2</label><input id=\"%1\" name=\"%1\" type=\"%3\" value=\"%4\"%5>")
        .arg(name, htmlEscaped(label), type, htmlEscaped(value), extra);
}

// ---- the enrolment page ----

const QString kEnrolmentGone = QStringLiteral("Ce lien d’inscription n’est pas valable : la promotion n’existe plus "
                                              "ou le lien est incomplet.");

// What the client typed, cut to length by enrolmentPage. It is kept apart from the outcome so that
// the form can be shown again filled in after an error.
struct EnrolmentForm {
    QString nom;
    QString phone; // as typed
    QString email;
    QString note;
};

// Why the session takes nobody now; empty while it does.
QString enrolmentClosedReason(const QVariantMap& session, const QDate& today)
{
    // A stored false closes the enrolments, while a missing field leaves them open. The type has
    // to be tested because a missing value would also convert to false.
    const QVariant open = session.value(QStringLiteral("inscriptionOuverte"));
    if (open.typeId() == QMetaType::Bool && !open.toBool())
        return QStringLiteral("Les inscriptions par ce lien sont fermées pour cette promotion.");
    const QString status = text(session, QStringLiteral("statut"));
    if (status == u"annulee")
        return QStringLiteral("Cette promotion a été annulée : elle n’accepte plus d’inscriptions.");
    const QDate end = QDate::fromString(text(session, QStringLiteral("fin")).left(10), Qt::ISODate);
    // The last day still counts: a session ending today accepts enrolments until the day is over.
    // Without a readable end date, the status alone can end it.
    if (status == u"terminee" || (end.isValid() && end < today))
        return QStringLiteral("Cette promotion est terminée : elle n’accepte plus d’inscriptions.");
    // A capacity that is missing or below 1 means no limit. With a capacity of 20, the session is
    // open at 19 enrolled and full at 20.
    const qint64 capacity = values::integer(session, QStringLiteral("capacite"));
    if (capacity >= 1 && values::integer(session, QStringLiteral("inscrits")) >= capacity)
        return QStringLiteral("Cette promotion est complète : il n’y a plus de place.");
    return {};
}

QString enrolmentFacts(const QVariantMap& session)
{
    // The facts are collected as plain text and escaped once, when the list is built at the end,
    // so an entry added here must not hold HTML.
    QStringList facts;
    const QString from = pageDate(text(session, QStringLiteral("debut")));
    const QString to = pageDate(text(session, QStringLiteral("fin")));
    // An end date without a start date is not shown.
    if (!from.isEmpty() && !to.isEmpty())
        facts << QStringLiteral("Du %1 au %2").arg(from, to);
    else if (!from.isEmpty())
        facts << QStringLiteral("À partir du %1").arg(from);
    for (const QVariant& item : values::list(session, QStringLiteral("horaires"))) {
        const QVariantMap slot = values::asMap(item);
        QString day = text(slot, QStringLiteral("jour")).toLower();
        if (day.isEmpty())
            continue;
        // The test above guarantees a first character to change. A stored "LUNDI" is lowered first
        // and comes out as "Lundi".
        day[0] = day[0].toUpper();
        facts << QStringLiteral("%1 %2 – %3").arg(day, text(slot, QStringLiteral("de")), text(slot, QStringLiteral("a")));
    }
    QStringList where;
    for (const char* key : {"lieu", "ville"}) {
        const QString part = text(session, QString::fromLatin1(key)).trimmed();
        if (!part.isEmpty())
            where << part;
    }
    if (!where.isEmpty())
        facts << where.join(QStringLiteral(" · "));
    const QString trainer = text(session, QStringLiteral("formateur")).trimmed();
    if (!trainer.isEmpty())
        facts << QStringLiteral("Formateur : ") + trainer;
    const double price = values::number(session, QStringLiteral("prix"));
    if (price > 0)
        facts << QStringLiteral("Prix : %1 %2").arg(pageAmount(price), values::currency(session, QStringLiteral("devise")));
    const qint64 capacity = values::integer(session, QStringLiteral("capacite"));
    if (capacity >= 1) {
        // The count can pass the capacity: 20 places with 23 enrolled would give -3, shown as 0.
        // clamp needs its lower bound not above the upper one, which the test on capacity ensures.
        const qint64 left = std::clamp(capacity - values::integer(session, QStringLiteral("inscrits")), qint64(0), capacity);
        // The first arg fills the number and the second fills both plural marks: 1 gives "1 place
        // restante", 2 gives "2 places restantes".
        facts << QStringLiteral("%1 place%2 restante%2").arg(left).arg(left >= 2 ? QStringLiteral("s") : QString());
    }
    QString out;
    for (const QString& f : facts)
        out += QStringLiteral("<li>") + htmlEscaped(f) + QStringLiteral("</li>");
    return out.isEmpty() ? QString() : QStringLiteral("<ul>") + out + QStringLiteral("</ul>");
}

QString enrolmentTitle(const QVariantMap& session)
{
    // The page's own title comes first. enrolmentWrite stores titre in the enrolment, so the two
    // can differ.
    for (const char* key : {"pageTitre", "titre"}) {
        const QString t = text(session, QString::fromLatin1(key)).trimmed();
        if (!t.isEmpty())
            return t;
    }
    return QStringLiteral("Promotion");
}

QString enrolmentFormHtml(const QString& tenantId, const QString& sessionId, const EnrolmentForm& form)
{
    // Workspace and session travel in the address of the post, where enrolmentPage reads them
    // again, and not in hidden fields. They are percent-encoded as values first, then the whole
    // address is escaped for the attribute.
    const QString action = QStringLiteral("/inscription?t=%1&s=%2").arg(pageQueryValue(tenantId), pageQueryValue(sessionId));
    // The final arg applies to the last literal alone, as a member call binds tighter than +. A
    // "%1" typed in the name, number or e-mail is therefore not replaced by the note.
    return QStringLiteral("<section><form method=\"post\" action=\"%1\">").arg(htmlEscaped(action)) +
           pageField(QStringLiteral("nom"), QStringLiteral("Nom et prénom"), QStringLiteral("text"), form.nom,
                     QStringLiteral(" required maxlength=\"120\" autocomplete=\"name\"")) +
           pageField(QStringLiteral("phone"), QStringLiteral("Numéro WhatsApp"), QStringLiteral("tel"), form.phone,
                     QStringLiteral(" required placeholder=\"243…\" autocomplete=\"tel\"")) +
           pageField(QStringLiteral("email"), QStringLiteral("E-mail (facultatif)"), QStringLiteral("email"),
                     form.email, QStringLiteral(" maxlength=\"200\" autocomplete=\"email\"")) +
           QStringLiteral("<label for=\"note\">Un mot pour l’équipe (facultatif)</label>"
                          "<textarea id=\"note\" name=\"note\" rows=\"3\" maxlength=\"1000\">%1</textarea>"
                          "<button type=\"submit\">M’inscrire</button></form></section>")
               .arg(htmlEscaped(form.note));
}

// Carries the result of the transaction out to the code that builds the page. enrolmentPage reads
// it in a fixed order: not found, enrolled, closed, duplicate, then errors with the form.
struct EnrolmentOutcome {
    bool found = false;
    PageBrand brand;
    QVariantMap session;
    QString closed;      // why nobody is taken now
    QStringList errors;  // what the form lacks
    QString duplicate;   // the number is already enrolled
    bool enrolled = false;
    QString phone;       // the number enrolled, international
};

QStringList enrolmentCheck(const EnrolmentForm& form, QString* phone)
{
    // Errors are gathered rather than returned at the first one, so the client sees what to
    // correct in one go.
    QStringList errors;
    if (form.nom.trimmed().isEmpty())
        errors << QStringLiteral("Indiquez votre nom.");
    // The same conversion as for conversations, so an enrolment and a chat with the same person
    // share one number. The length is tested on the converted digits, after separators are gone
    // and a national number has its prefix.
    const QString digits = conversationIdForPhone(form.phone);
    if (digits.size() < 8 || digits.size() > 15)
        errors << QStringLiteral("Indiquez un numéro WhatsApp valable, avec l’indicatif du pays (243…).");
    *phone = digits;
    const QString email = form.email.trimmed();
    if (!email.isEmpty() && !isEmailAddress(email))
        errors << QStringLiteral("L’adresse e-mail n’est pas valable.");
    return errors;
}

// Adds the enrolment and raises the session's count in the caller's transaction, without
// committing. The caller must first have checked, in that same transaction, that this number has
// no enrolment yet: set would write over it and the count would rise a second time.
void enrolmentWrite(ServerTransaction& tx, const QString& tenantId, const QString& sessionId,
                    const QVariantMap& session, const EnrolmentForm& form, const QString& phone, const QDate& today)
{
    // A conversation is identified by the number itself. When there is none, the enrolment keeps
    // an empty conversationId and no conversation is created.
    const QString conversationPath = QStringLiteral("tenants/%1/conversations/%2").arg(tenantId, phone);
    // A continuous session starts for each trainee on the day they enrol.
    const bool continuous = text(session, QStringLiteral("mode")) == u"continu";
    // The price is copied as the agreed amount, so a later change of the session's price does not
    // alter this enrolment.
    const QVariantMap enrolment{
        {QStringLiteral("sessionId"), sessionId},
        {QStringLiteral("sessionTitre"), text(session, QStringLiteral("titre"))},
        {QStringLiteral("conversationId"), tx.exists(conversationPath) ? phone : QString()},
        {QStringLiteral("nom"), form.nom.simplified().left(kPageNameMax)},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("email"), form.email.trimmed()},
        {QStringLiteral("statut"), QStringLiteral("preinscrit")},
        {QStringLiteral("montantConvenu"), values::number(session, QStringLiteral("prix"))},
        {QStringLiteral("montantPaye"), 0.0},
        {QStringLiteral("devise"), values::currency(session, QStringLiteral("devise"))},
        {QStringLiteral("note"), form.note.trimmed().left(kPageNoteMax)},
        {QStringLiteral("source"), QStringLiteral("web")},
        {QStringLiteral("debut"), continuous ? today.toString(Qt::ISODate) : QString()},
        {QStringLiteral("fin"), QString()},
        {QStringLiteral("inscritLe"), cloud::FieldValue::serverTimestamp()},
    };
    // Session and number form the document's identifier, which limits a number to one enrolment
    // per session: session "s1" gives "s1__243…".
    tx.set(QStringLiteral("tenants/%1/inscriptions/%2__%3").arg(tenantId, sessionId, phone), enrolment);
    // This count is what enrolmentClosedReason compares with the capacity. An increment adds to
    // the stored value instead of writing back the one read earlier.
    tx.merge(QStringLiteral("tenants/%1/sessions/%2").arg(tenantId, sessionId),
             {{QStringLiteral("inscrits"), cloud::FieldValue::increment(qint64(1))}});
}

// ---- the signing page ----

const QString kContractGone = QStringLiteral("Ce lien de signature n’est pas valable : le contrat n’existe plus ou "
                                             "le lien est incomplet.");

struct ContractLink {
    QString tenantId;
    QString contractId;
    QString token;
    QString query; // the link's value after "?t=", as given
};

// "<workspace>.<contract>.<token>": the token and the contract have no dot,
// the workspace may.
std::optional<ContractLink> contractLinkOf(const PageFields& query)
{
    const QString t = query.value(QStringLiteral("t"));
    // Split from the right, since the workspace may hold dots: "a.b.c1.tok" has its last dot at 6
    // and the one before at 3, giving workspace "a.b", contract "c1" and token "tok".
    const qsizetype last = t.lastIndexOf(u'.');
    // The guard on last matters: with a dot at position 0 the search would start from -1, which
    // QString takes as the last character. A middle of 0 or less, refused below, means a missing
    // dot or an empty workspace.
    const qsizetype middle = last > 0 ? t.lastIndexOf(u'.', last - 1) : -1;
    if (middle <= 0)
        return std::nullopt;
    ContractLink link{t.left(middle), t.mid(middle + 1, last - middle - 1), t.mid(last + 1), t};
    // An empty contract, as in "w..tok", is caught here by pageIdOk.
    if (!pageIdOk(link.tenantId) || !pageIdOk(link.contractId) || link.token.isEmpty() || link.token.size() > 200)
        return std::nullopt;
    return link;
}

// When found is false the other fields hold their defaults, so callers test it before using them.
struct ContractView {
    bool found = false;
    PageBrand brand;
    QVariantMap contract;
    QString pdfFile; // the unsigned PDF in the workspace's storage; empty when missing
};

bool contractSigned(const QVariantMap& contract)
{
    return text(contract, QStringLiteral("status")) == u"signed";
}

// On the worker: the contract the link names, when its token is the contract's.
ContractView contractRead(ServerTransaction& tx, const ContractLink& link, bool withBrand)
{
    ContractView view;
    const std::optional<QVariantMap> contract =
        tx.get(QStringLiteral("tenants/%1/contracts/%2").arg(link.tenantId, link.contractId));
    if (!contract)
        return view;
    const QString token = text(*contract, QStringLiteral("signToken"));
    // A wrong token leaves found false, just like a contract that does not exist, so the page
    // answers the same in both cases. A contract stored without a token cannot be opened by a
    // link.
    if (token.isEmpty() || !sameSecret(token, link.token))
        return view;
    view.found = true;
    view.contract = *contract;
    // Skipped for the PDF and for the second read during signing, which show no brand; view.brand
    // then holds the defaults.
    if (withBrand)
        view.brand = pageBrand(tx, link.tenantId);
    bool inStorage = false;
    const QUrl pdf(text(*contract, QStringLiteral("pdfUrl")).trimmed(), QUrl::TolerantMode);
    // An address that leads to no file in the workspace's storage leaves pdfFile empty.
    // contractOpenPage then offers no form and contractPdf answers as for a dead link.
    if (pdf.isValid())
        view.pdfFile = mailStoredFile(tx.store().storageFolder(), link.tenantId, pdf, &inStorage);
    return view;
}

QString contractMoment(const QVariantMap& contract)
{
    const std::optional<QDateTime> at = values::optionalDate(contract, QStringLiteral("signedAt"));
    // Without a readable date the text is empty and contractSignedPage leaves the line out.
    if (!at)
        return {};
    const QDateTime local = subscribers::kinshasaTime(*at);
    return QStringLiteral("le %1 à %2").arg(local.toString(QStringLiteral("dd/MM/yyyy")),
                                              local.toString(QStringLiteral("HH:mm")));
}

QString contractHeading(const QVariantMap& contract)
{
    const QString number = text(contract, QStringLiteral("number")).trimmed();
    QString out = QStringLiteral("<h1>%1</h1>")
                      .arg(htmlEscaped(number.isEmpty() ? QStringLiteral("Contrat") : QStringLiteral("Contrat n° ") + number));
    const QString model = text(contract, QStringLiteral("templateName")).trimmed();
    if (!model.isEmpty())
        out += QStringLiteral("<p>%1</p>").arg(htmlEscaped(model));
    const QString client = text(contract, QStringLiteral("clientName")).trimmed();
    if (!client.isEmpty())
        out += QStringLiteral("<p>Client : <strong>%1</strong></p>").arg(htmlEscaped(client));
    return out;
}

// Shown after a signature and for a contract signed before. The caller picks the status: 200 for a
// fresh signature or a link merely opened, 409 when a form was posted for a contract already
// signed.
PageAnswer contractSignedPage(int status, const ContractView& view, const QString& lead)
{
    const QString when = contractMoment(view.contract);
    return pageAnswer(status, view.brand, QStringLiteral("Contrat signé"),
                      QStringLiteral("<section>") + contractHeading(view.contract) +
                          QStringLiteral("<p class=\"ok\">%1</p>").arg(htmlEscaped(lead)) +
                          (when.isEmpty() ? QString()
                                          : QStringLiteral("<p class=\"petit\">Signé %1 (heure de Kinshasa).</p>")
                                                .arg(htmlEscaped(when))) +
                          QStringLiteral("</section>"));
}

PageAnswer contractOpenPage(const ContractView& view, const ContractLink& link, const QStringList& errors,
                            const QString& name)
{
    QString body = QStringLiteral("<section>") + contractHeading(view.contract);
    // The link's whole value is encoded again as one parameter, so the PDF link and the form's
    // address both come back through contractLinkOf with the same three parts.
    const QString query = QStringLiteral("?t=") + pageQueryValue(link.query);
    // Without the document there is nothing to read, so the page stops before the form. A form
    // posted in that state also ends here.
    if (view.pdfFile.isEmpty()) {
        body += QStringLiteral("<p class=\"erreur\">Le document du contrat n’est pas encore prêt : demandez-le à "
                               "votre interlocuteur avant de signer.</p></section>");
        return pageAnswer(200, view.brand, QStringLiteral("Signature du contrat"), body);
    }
    body += QStringLiteral("<p><a href=\"%1\" target=\"_blank\" rel=\"noopener\">Lire le contrat (PDF)</a></p>"
                           "<p class=\"petit\">Lisez le contrat en entier avant de le signer. Une fois signé, ce "
                           "lien ne sert plus.</p></section>")
                .arg(htmlEscaped(QStringLiteral("/zerya/contrat.pdf") + query));
    body += QStringLiteral("<section><form method=\"post\" action=\"%1\">")
                .arg(htmlEscaped(QStringLiteral("/zerya/contrat.html") + query)) +
            pageMessages(errors) +
            pageField(QStringLiteral("nom"), QStringLiteral("Votre nom et prénom"), QStringLiteral("text"), name,
                      QStringLiteral(" required maxlength=\"120\" autocomplete=\"name\"")) +
            QStringLiteral("<label class=\"case\"><input type=\"checkbox\" name=\"accord\" value=\"oui\" required>"
                           "J’ai lu le contrat et j’en accepte les conditions.</label>"
                           "<button type=\"submit\">Signer le contrat</button></form></section>");
    // With errors the name is filled in again, but the box comes back unticked and has to be
    // ticked anew.
    return pageAnswer(errors.isEmpty() ? 200 : 400, view.brand, QStringLiteral("Signature du contrat"), body);
}

// The values the attestation prints, copied out beforehand so that drawing it needs no access to
// the store.
struct SignatureFacts {
    QString workspace;
    QString number;
    QString client;
    QString signer;
    QDateTime at; // UTC
};

// The signed contract: its pages as they were read, then the record of the
// signature. Empty when it cannot be drawn here (no graphical application to
// lay out text, an unreadable original).
QByteArray signedContractPdf(const QString& original, const SignatureFacts& facts)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const pdf::OpenedPdf opened = pdf::openPdf(original);
    if (opened.error != pdf::PdfError::None || opened.document->pageCount() < 1)
        return {};
    pdf::PdfReading& source = *opened.document;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        // The inner block matters: painter and writer must be destroyed, in that order, before out
        // is read, because the end of the PDF is written when painting finishes.
        QPdfWriter writer(&out);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // With no margins and 144 dots per inch, an A4 page is about 1190 by 1684 pixels, and
        // pageRect covers it whole.
        writer.setResolution(144);
        writer.setTitle(QStringLiteral("Contrat %1 signé").arg(facts.number));
        writer.setCreator(QStringLiteral("Zerya Business"));
        QPainter painter(&writer);
        const QRect pageRect(0, 0, writer.width(), writer.height());
        for (int i = 0; i < source.pageCount(); ++i) {
            const QSizeF points = source.pagePointSize(i);
            // Page sizes come in points, 72 to the inch, so at 144 dots per inch they double: 595
            // by 842 points give 1190 by 1684 pixels.
            QSize pixels = (points * 144.0 / 72.0).toSize();
            if (pixels.isEmpty())
                pixels = pageRect.size();
            const QImage rendered = source.render(i, pixels);
            // Transparent parts of the page stay white, not black.
            QImage page(pixels, QImage::Format_RGB32);
            page.fill(Qt::white);
            {
                QPainter flat(&page);
                flat.drawImage(0, 0, rendered);
            }
            painter.drawImage(pageRect, page);
            // Called after the last page too, so the attestation starts on a page of its own: a
            // contract of 3 pages gives 4.
            writer.newPage();
        }
        const int margin = writer.width() / 10;
        QRect area = pageRect.adjusted(margin, margin, -margin, -margin);
        QFont heading(QStringLiteral("Roboto"));
        // Font sizes are set in pixels from the page's width, so they follow the resolution: for
        // 1190 pixels the heading is 42 pixels high, the body 26 and the margin 119.
        heading.setPixelSize(writer.width() / 28);
        heading.setBold(true);
        painter.setFont(heading);
        painter.setPen(Qt::black);
        // Measures the title with the same font and wrapping as the drawing below, so the body can
        // start under it even when it takes two lines.
        const QRect used =
            painter.boundingRect(area, Qt::TextWordWrap, QStringLiteral("Attestation de signature électronique"));
        painter.drawText(area, Qt::TextWordWrap, QStringLiteral("Attestation de signature électronique"));
        area.setTop(used.bottom() + margin / 2);
        QFont body(QStringLiteral("Roboto"));
        body.setPixelSize(writer.width() / 45);
        painter.setFont(body);
        const QDateTime local = subscribers::kinshasaTime(facts.at);
        QStringList lines{
            QStringLiteral("Contrat n° %1").arg(facts.number),
            QStringLiteral("Émis par : %1").arg(facts.workspace),
        };
        if (!facts.client.isEmpty())
            lines << QStringLiteral("Client : %1").arg(facts.client);
        lines << QStringLiteral("Signé en ligne par : %1").arg(facts.signer)
              << QStringLiteral("Le %1 à %2 (heure de Kinshasa)")
                     .arg(local.toString(QStringLiteral("dd/MM/yyyy")), local.toString(QStringLiteral("HH:mm")))
              << QString()
              << QStringLiteral("Le signataire a lu le contrat ci-dessus et en a accepté les conditions par le lien "
                                "de signature personnel qui lui a été envoyé.");
        painter.drawText(area, Qt::TextWordWrap, lines.join(u'\n'));
    }
    return out.data();
}

// The name depends on the contract alone, so a file left by an earlier attempt is replaced rather
// than kept beside the new one.
QString contractSignedPath(const ContractLink& link)
{
    return QStringLiteral("tenants/%1/config/contracts/%2_signe.pdf").arg(link.tenantId, link.contractId);
}

} // namespace

QString htmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // Going character by character means the "&" of a replacement is not escaped again. Both kinds
    // of quotes are covered, so the result fits in an attribute as well as between tags.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

bool sameSecret(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Every byte of the longer one is looked at, whatever differs first.
    const qsizetype n = std::max(x.size(), y.size());
    // Starting from the lengths matters because missing bytes are read as 0 below: without it, "a"
    // and "a" followed by a zero byte would compare equal.
    unsigned difference = x.size() == y.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char p = i < x.size() ? static_cast<unsigned char>(x[i]) : 0;
        const unsigned char q = i < y.size() ? static_cast<unsigned char>(y[i]) : 0;
        // Differences are gathered with OR, so later equal bytes cannot cancel one, and the loop
        // does not stop early and so does not show by its duration where the texts part.
        difference |= unsigned(p ^ q);
    }
    return difference == 0;
}

PageAnswer enrolmentPage(ServerEnvironment& env, const PageFields& query, const PageFields* form)
{
    const QString tenantId = query.value(QStringLiteral("t"));
    const QString sessionId = query.value(QStringLiteral("s"));
    // "__" separates the session from the number in the enrolment's identifier, so a session
    // identifier holding it is refused to keep that identifier unambiguous.
    if (!pageIdOk(tenantId) || !pageIdOk(sessionId) || sessionId.contains(QLatin1String("__")))
        return pageGone(kEnrolmentGone);

    EnrolmentForm typed;
    if (form) {
        // Cut at twice the stored length: enrolmentWrite first squeezes the spaces and then cuts
        // to 120, so extra spaces do not cost the client letters of the name.
        typed.nom = form->value(QStringLiteral("nom")).left(kPageNameMax * 2);
        typed.phone = form->value(QStringLiteral("phone")).left(40);
        typed.email = form->value(QStringLiteral("email")).left(200);
        typed.note = form->value(QStringLiteral("note")).left(kPageNoteMax * 2);
    }
    const QDate today = subscribers::kinshasaTime(zerya::now()).date();
    EnrolmentOutcome outcome;
    try {
        // The lambda fills outcome by reference. An early return in it is a normal result, told by
        // the fields set so far, while an exception goes to the catch below.
        env.store()->runSync([&](Store& backend) {
            ServerTransaction tx(backend);
            const std::optional<QVariantMap> session =
                tx.get(QStringLiteral("tenants/%1/sessions/%2").arg(tenantId, sessionId));
            if (!session)
                return;
            outcome.found = true;
            outcome.session = *session;
            outcome.brand = pageBrand(tx, tenantId);
            outcome.closed = enrolmentClosedReason(*session, today);
            // Merely opening the page ends here, before any write. A form sent after the session
            // closed is refused too, even if the page was opened while it was still open.
            if (!form || !outcome.closed.isEmpty())
                return;
            outcome.errors = enrolmentCheck(typed, &outcome.phone);
            if (!outcome.errors.isEmpty())
                return;
            // Checked in the transaction that writes, so a form sent twice finds its first
            // enrolment and does not raise the count again.
            if (tx.exists(QStringLiteral("tenants/%1/inscriptions/%2__%3").arg(tenantId, sessionId, outcome.phone))) {
                outcome.duplicate = QStringLiteral("Ce numéro est déjà inscrit à cette promotion : l’équipe vous "
                                                   "recontactera.");
                return;
            }
            enrolmentWrite(tx, tenantId, sessionId, *session, typed, outcome.phone, today);
            tx.commit();
            // Set after the commit, so a commit that throws cannot lead to the page of thanks.
            outcome.enrolled = true;
        });
    } catch (...) {
        zlog(kPagesTag, QStringLiteral("page d'inscription %1/%2 : %3")
                            .arg(tenantId, sessionId, errorText(std::current_exception())));
        return pageGone(QStringLiteral("La page ne répond pas pour l’instant : réessayez dans un moment."));
    }
    if (!outcome.found)
        return pageGone(kEnrolmentGone);

    const QString title = enrolmentTitle(outcome.session);
    QString body = QStringLiteral("<section><h1>%1</h1>").arg(htmlEscaped(title));
    const QString lead = text(outcome.session, QStringLiteral("pageTexte")).trimmed();
    body += pageParagraphs(lead.isEmpty() ? text(outcome.session, QStringLiteral("description")) : lead);
    body += enrolmentFacts(outcome.session) + QStringLiteral("</section>");
    if (outcome.enrolled) {
        body += QStringLiteral("<section><p class=\"ok\">%1</p><p>%2</p></section>")
                    .arg(htmlEscaped(QStringLiteral("Merci, %1 ! Votre inscription est enregistrée.")
                                         .arg(typed.nom.simplified().left(kPageNameMax))),
                         htmlEscaped(QStringLiteral("L’équipe du centre vous contactera sur WhatsApp au +%1.")
                                         .arg(outcome.phone)));
        return pageAnswer(200, outcome.brand, title, body);
    }
    // A closed session still shows its title and facts, without the form. The status is 200 when
    // the page was opened and 409 when a form was refused.
    if (!outcome.closed.isEmpty()) {
        body += QStringLiteral("<section>%1</section>").arg(pageMessages({outcome.closed}));
        return pageAnswer(form ? 409 : 200, outcome.brand, title, body);
    }
    if (!outcome.duplicate.isEmpty()) {
        body += QStringLiteral("<section>%1</section>").arg(pageMessages({outcome.duplicate}, QStringLiteral("ok")));
        return pageAnswer(409, outcome.brand, title, body);
    }
    if (!outcome.errors.isEmpty())
        body += QStringLiteral("<section>%1</section>").arg(pageMessages(outcome.errors));
    // On a first opening typed is empty and the fields are blank; after errors they hold what the
    // client sent.
    body += enrolmentFormHtml(tenantId, sessionId, typed);
    return pageAnswer(outcome.errors.isEmpty() ? 200 : 400, outcome.brand, title, body);
}

namespace {

const QString kContractUnreachable = QStringLiteral("La page ne répond pas pour l’instant : réessayez dans un moment.");

// The contract behind a link, read on the worker; none when the store failed.
std::optional<ContractView> contractViewOf(ServerEnvironment& env, const ContractLink& link, bool withBrand)
{
    try {
        return env.store()->runSync([&](Store& backend) {
            ServerTransaction tx(backend);
            return contractRead(tx, link, withBrand);
        });
    } catch (...) {
        zlog(kPagesTag, QStringLiteral("page de signature : %1").arg(errorText(std::current_exception())));
        // Means the store failed, which contractPage and contractPdf tell apart from a view with
        // found false, where the link names nothing.
        return std::nullopt;
    }
}

} // namespace

// Shows the contract, or signs it when a form is posted. Signing draws the PDF first, then, in one
// transaction, reads the contract again, saves the file and commits the signature that refers to
// it. This order keeps the slow drawing out of the transaction and keeps the stored address from
// pointing at a file not yet written.
PageAnswer contractPage(ServerEnvironment& env, const PageFields& query, const PageFields* form)
{
    const std::optional<ContractLink> link = contractLinkOf(query);
    if (!link)
        return pageGone(kContractGone);
    std::optional<ContractView> read = contractViewOf(env, *link, true);
    if (!read)
        return pageGone(kContractUnreachable);
    ContractView& view = *read;
    if (!view.found)
        return pageGone(kContractGone);
    if (contractSigned(view.contract))
        return contractSignedPage(form ? 409 : 200, view, QStringLiteral("Ce contrat est déjà signé : ce lien ne sert plus."));
    if (!form)
        return contractOpenPage(view, *link, {}, {});

    // Spaces are squeezed before the test, so a name made of spaces counts as empty.
    const QString signer = form->value(QStringLiteral("nom")).simplified().left(kPageNameMax);
    QStringList errors;
    if (signer.isEmpty())
        errors << QStringLiteral("Indiquez votre nom pour signer.");
    // The form marks the box as required, but that binds the browser alone; a post without the
    // value "oui" is turned back here.
    if (form->value(QStringLiteral("accord")) != u"oui")
        errors << QStringLiteral("Cochez la case pour confirmer que vous acceptez le contrat.");
    // A missing document prevents signing even when the form is complete.
    if (view.pdfFile.isEmpty() || !errors.isEmpty())
        return contractOpenPage(view, *link, errors, signer);

    // Drawn away from the worker: the other calls go on meanwhile.
    SignatureFacts facts{view.brand.name, text(view.contract, QStringLiteral("number")),
                         text(view.contract, QStringLiteral("clientName")), signer, zerya::now().toUTC()};
    const QByteArray signedPdf = signedContractPdf(view.pdfFile, facts);
    // Failing to draw does not stop the signature: the contract becomes signed and signedPdfUrl is
    // not written.
    if (signedPdf.isEmpty())
        zlog(kPagesTag, QStringLiteral("contrat %1 : PDF signé impossible à dessiner ici, signé sans lui")
                            .arg(link->contractId));

    // Still false after a run without exception when the contract was gone or already signed;
    // view.found then tells which.
    bool signedNow = false;
    try {
        env.store()->runSync([&](Store& backend) {
            ServerTransaction tx(backend);
            // Read again: another signature may have come in between.
            const ContractView now = contractRead(tx, *link, false);
            if (!now.found || contractSigned(now.contract)) {
                // Takes over the contract as it is now, so the page shows the time of the other
                // signature. The brand stays from the first read, as this one was made without it.
                view.contract = now.contract;
                view.found = now.found;
                return;
            }
            QString url;
            QString file;
            if (!signedPdf.isEmpty() && !backend.storageFolder().isEmpty()) {
                file = QDir::cleanPath(backend.storageFolder() + u'/' + contractSignedPath(*link));
                QDir().mkpath(QFileInfo(file).path());
                // QSaveFile puts the file in place on its commit, so an incomplete one does not
                // appear under the final name. If a step fails, url stays empty and the signature
                // is stored without a PDF; file is cleared so that the clean-up below has nothing
                // to remove.
                QSaveFile save(file);
                if (save.open(QIODevice::WriteOnly) && save.write(signedPdf) == signedPdf.size() && save.commit())
                    url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
                else
                    file.clear();
            }
            QVariantMap signature{{QStringLiteral("status"), QStringLiteral("signed")},
                                  {QStringLiteral("signedAt"), cloud::FieldValue::serverTimestamp()},
                                  {QStringLiteral("signerName"), signer}};
            if (!url.isEmpty())
                signature.insert(QStringLiteral("signedPdfUrl"), url);
            tx.merge(QStringLiteral("tenants/%1/contracts/%2").arg(link->tenantId, link->contractId), signature);
            try {
                tx.commit();
            } catch (...) {
                // Nothing would refer to the file once the commit has failed, so it is removed
                // before the error goes on to the outer catch.
                if (!file.isEmpty())
                    QFile::remove(file);
                throw;
            }
            signedNow = true;
            view.contract.insert(signature);
            // signature holds the server timestamp marker, which is not a date contractMoment
            // could show, so the page's copy gets the time printed in the PDF.
            view.contract.insert(QStringLiteral("signedAt"), facts.at);
        });
    } catch (...) {
        zlog(kPagesTag, QStringLiteral("signature du contrat %1 : %2")
                            .arg(link->contractId, errorText(std::current_exception())));
        return pageGone(QStringLiteral("La signature n’a pas pu être enregistrée : réessayez dans un moment."));
    }
    // Tested before signedNow, because a contract that vanished also leaves signedNow false and
    // must not be reported as signed.
    if (!view.found)
        return pageGone(kContractGone);
    if (!signedNow)
        return contractSignedPage(409, view, QStringLiteral("Ce contrat est déjà signé : ce lien ne sert plus."));
    return contractSignedPage(200, view,
                              QStringLiteral("Merci, %1 : le contrat est signé. %2 en reçoit la confirmation.")
                                  .arg(signer, view.brand.name));
}

PageAnswer contractPdf(ServerEnvironment& env, const PageFields& query)
{
    const std::optional<ContractLink> link = contractLinkOf(query);
    if (!link)
        return pageGone(kContractGone);
    const std::optional<ContractView> read = contractViewOf(env, *link, false);
    if (!read)
        return pageGone(kContractUnreachable);
    const ContractView& view = *read;
    // The link serves until the signature, and no longer.
    if (!view.found || contractSigned(view.contract) || view.pdfFile.isEmpty())
        return pageGone(kContractGone);
    QFile file(view.pdfFile);
    // The size is checked before opening, so an oversized file is not loaded into memory. A file
    // that has disappeared reports size 0 and is caught by the failed open.
    if (file.size() > kPageContractMaxBytes || !file.open(QIODevice::ReadOnly))
        return pageGone(kContractGone);
    return PageAnswer{200, file.readAll(), "application/pdf"};
}

} // namespace zerya::server
