/*
 * Builds two flows around a workspace's WhatsApp Business account: a bottom sheet that lays out
 * Meta's diagnostic report, and a dialog that edits the Meta App ID. In the first, a spinner sheet
 * covers the window while the report is fetched, then the report travels as a QVariantMap through
 * the small diag helpers, which append rows to the layout they are given. A failed fetch becomes a
 * report holding an error entry, so success and failure share one sheet. The billing block makes a
 * second call of its own after the sheet is built. Since both flows are coroutines, widgets may
 * die during an await, and guards are checked before widgets are touched again.
 */
#include "templates/ui/whatsapp_diagnostics.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "base/values.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "templates/data/template_repository.h"
#include "templates/models/whatsapp_diagnostic.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The badges' own colours, as WhatsApp and Meta draw them.

QLabel* diagLabel(const QString& text, QWidget* parent, const QString& style = {})
{
    // Base of the text helpers here: wrapping keeps long French sentences and IDs inside the
    // sheet, and mouse selection lets an administrator copy a single value without taking the
    // whole report.
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An empty style leaves the label without a sheet of its own, which diagNote relies on to let
    // the text role decide its look.
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// Grey text at `pixels`, in the hint colour of the look of the moment.
QLabel* diagNote(const QString& text, QWidget* parent, int pixels)
{
    auto* label = diagLabel(text, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    // The hint role is applied first; a style sheet is added just for sizes other than the hint
    // size, and it sets the size alone so the role's colour is left out of it.
    if (pixels != theme::text::hint)
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
    return label;
}

// Fixed-colour variant, for icons whose colour carries a meaning (a badge, a status, an error) and
// must not change with the look. The overload below takes a pointer to a ThemeData member instead.
QLabel* diagIcon(QStringView name, const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    icons::setGlyph(label, name, colour, size);
    return label;
}

// An icon in one of the colours of the look of the moment.
QLabel* diagIcon(QStringView name, QColor theme::ThemeData::*colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The lambda may run again when the look changes, so it reads the colour through the member
    // pointer each time. The name is copied into a QString because a QStringView owns nothing and
    // could dangle by then.
    theme::ZeryaTheme::follow(label, [label, name = name.toString(), colour, size] {
        icons::setGlyph(label, name, theme::ZeryaTheme::current().*colour, size);
    });
    return label;
}

// A rounded block under an upper-cased title.
QVBoxLayout* diagSection(QVBoxLayout* into, QWidget* parent, QStringView icon, const QString& title)
{
    auto* block = new QFrame(parent);
    block->setObjectName(QStringLiteral("diagSection"));
    // The rule is tied to the object name because QLabel derives from QFrame: a plain QFrame
    // selector would also paint the background and rounded corners on the labels inside the block.
    theme::ZeryaTheme::styleWith(block, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#diagSection { background: %1; border-radius: %2px; }")
            .arg(theme::css(t.dark ? t.inputFill : t.pageBackground))
            .arg(theme::radius::xl);
    });
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    auto* head = new QHBoxLayout;
    head->addWidget(diagIcon(icon, &theme::ThemeData::hint, 16, block));
    QLabel* heading = diagLabel(
        title.toUpper(), block,
        QStringLiteral("font-size: %1px; font-weight: 700; letter-spacing: 1px;").arg(theme::text::caption));
    theme::ZeryaTheme::setTextRole(heading, theme::TextRole::muted);
    head->addWidget(heading, 1);
    column->addLayout(head);
    into->addWidget(block);
    // The caller gets the inner column, already holding the title row, and appends its own rows to
    // it; the block itself has been added to the outer layout.
    return column;
}

// Label on the left, value on the right, sharing the width 4 to 5: with 450 pixels to share, about
// 200 go to the label and 250 to the value. The same factors on each row keep the columns aligned
// down a section.
void diagRow(QVBoxLayout* into, QWidget* parent, const QString& label, const QString& value)
{
    auto* row = new QHBoxLayout;
    row->addWidget(diagNote(label, parent, theme::text::label), 4);
    auto* shown
        = diagLabel(value, parent, QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::label));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(shown, 5);
    into->addLayout(row);
}

// Icon and text in one colour. The tooltip sits on the wrapper, so hovering either child shows it:
// Qt passes an unanswered tooltip event up to the parent.
QWidget* diagBadge(QStringView icon, const QString& text, const QColor& colour, const QString& tip, QWidget* parent)
{
    auto* badge = new QWidget(parent);
    badge->setToolTip(tip);
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::space::xxs);
    row->addWidget(diagIcon(icon, colour, 16, badge));
    row->addWidget(diagLabel(text, badge,
                             QStringLiteral("font-size: %2px; font-weight: 600; color: %1;")
                                 .arg(theme::css(colour))
                                 .arg(theme::text::hint)));
    return badge;
}

// Shows the account's name, a badge for each status that holds, and one note gathering the
// statuses that don't. With both badges earned the note is left out; with neither, its two
// sentences are joined by a space.
void diagNameWithBadges(QVBoxLayout* into, QWidget* parent, const QVariantMap& report)
{
    const QVariant phoneValue = report.value(QStringLiteral("phone"));
    // Anything other than a map under "phone" counts as an empty map, so the lookups below find
    // nothing and fall back instead of needing checks of their own.
    const QVariantMap phone = phoneValue.typeId() == QMetaType::QVariantMap ? phoneValue.toMap() : QVariantMap();
    // The name is tried in order: the number's verified name, then the account's name, then a
    // dash, so the title is not left blank.
    QString name = values::text(phone, QStringLiteral("verified_name"));
    if (name.isEmpty())
        name = values::text(report, QStringLiteral("name"));
    if (name.isEmpty())
        name = QStringLiteral("—");
    const QVariant officialValue = phone.value(QStringLiteral("is_official_business_account"));
    // Only a real boolean true earns the badge. A text "true" is rejected by the type test,
    // although QVariant's toBool would have accepted it.
    const bool official = officialValue.typeId() == QMetaType::Bool && officialValue.toBool();
    // Whole-value comparison after lowering the case: "VERIFIED" passes, while "not_verified" does
    // not, which a search for the word inside the text would have let through.
    const bool verified =
        values::text(report, QStringLiteral("business_verification_status")).toLower() == QLatin1String("verified");

    auto* row = new QHBoxLayout;
    auto* title = diagLabel(name, parent, QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::title));
    title->setObjectName(QStringLiteral("accountName"));
    row->addWidget(title);
    if (official)
        row->addWidget(diagBadge(u"verified", QStringLiteral("Compte officiel"), theme::whatsappGreen(),
                                 QStringLiteral("Coche verte WhatsApp : décernée par Meta aux marques notoires. Elle "
                                                "ne se demande pas."),
                                 parent));
    if (verified)
        row->addWidget(diagBadge(u"business", QStringLiteral("Entreprise vérifiée"), theme::metaBlue(),
                                 QStringLiteral("Vérification d'entreprise validée par Meta : c'est elle qui débloque "
                                                "les quotas d'envoi."),
                                 parent));
    row->addStretch();
    into->addLayout(row);
    QStringList missing;
    if (!verified)
        missing << QStringLiteral("Entreprise non vérifiée — vos quotas d'envoi restent bridés.");
    if (!official)
        missing << QStringLiteral("Pas de coche verte : Meta la décerne, elle ne se demande pas.");
    if (!missing.isEmpty())
        into->addWidget(diagNote(missing.join(QLatin1Char(' ')), parent, theme::text::hint));
}

// Expects the "phone" map itself, not the whole report; the sheet calls it after checking that the
// entry is a map.
void diagQualityRows(QVBoxLayout* into, QWidget* parent, const QVariantMap& phone)
{
    const models::Pastille quality = models::qualiteMeta(phone.value(QStringLiteral("quality_rating")));
    auto* row = new QHBoxLayout;
    row->addWidget(diagLabel(QStringLiteral("Cotation Meta : "), parent,
                             QStringLiteral("font-size: %1px;").arg(theme::text::label)));
    // The pill's background is the rating's own colour at 15 percent opacity, so text and
    // background stay matched whichever rating qualiteMeta returns.
    QColor tint = quality.couleur;
    tint.setAlphaF(0.15);
    // The numbered markers follow the order of the arg calls, not their place in the text: %1 and
    // %2 are the two colours, filled together, then %3 is the font size, %4 and %5 the padding.
    auto* pill = diagLabel(QStringLiteral("● ") + quality.libelle, parent,
                           QStringLiteral("font-size: %3px; font-weight: 600; color: %1; background: %2; "
                                          "border-radius: 9px; padding: %4px %5px;")
                               .arg(theme::css(quality.couleur), theme::css(tint))
                               .arg(theme::text::hint)
                               .arg(theme::space::xxs)
                               .arg(theme::space::s));
    pill->setObjectName(QStringLiteral("qualityPill"));
    row->addWidget(pill);
    row->addStretch();
    into->addLayout(row);
    // The raw value is first turned into text by valeurDiagnostic, then palierMeta maps that text
    // to the wording shown, so palierMeta also receives whatever text stands for an absent tier.
    diagRow(into, parent, QStringLiteral("Palier de volume"),
            models::palierMeta(models::valeurDiagnostic(phone.value(QStringLiteral("messaging_limit_tier")))));
    diagRow(into, parent, QStringLiteral("Numéro"),
            models::valeurDiagnostic(phone.value(QStringLiteral("display_phone_number"))));
    diagRow(into, parent, QStringLiteral("Nom vérifié"),
            models::valeurDiagnostic(phone.value(QStringLiteral("verified_name"))));
    into->addWidget(diagNote(QStringLiteral("La cotation reflète la qualité perçue par les destinataires (blocages / "
                                            "signalements). Élevée = tout va bien ; Faible = risque de restriction. "
                                            "Le palier plafonne le nombre de conversations initiées par jour."),
                             parent, theme::text::hint));
}

// A "calling" map decides the matter: its status is shown and "callingError" is not read, even if
// present. Without the map the section says calls are unavailable and explains why.
void diagCallingRows(QVBoxLayout* into, QWidget* parent, const QVariantMap& report)
{
    const QVariant callingValue = report.value(QStringLiteral("calling"));
    if (callingValue.typeId() == QMetaType::QVariantMap) {
        const QVariantMap calling = callingValue.toMap();
        const models::EtatAppels etat = models::appelsMeta(values::text(calling, QStringLiteral("status")));
        auto* row = new QHBoxLayout;
        // Icon choice follows the active flag, while the tint comes from the state itself, so two
        // inactive states can share the crossed-out phone and still differ in colour.
        row->addWidget(diagIcon(etat.actif ? u"phone_enabled" : u"phone_disabled", etat.couleur, 18, parent));
        row->addWidget(
            diagLabel(QStringLiteral("Statut : "), parent, QStringLiteral("font-size: %1px;").arg(theme::text::label)));
        auto* status = diagLabel(etat.libelle, parent,
                                 QStringLiteral("font-size: %2px; font-weight: 600; color: %1;")
                                     .arg(theme::css(etat.couleur))
                                     .arg(theme::text::label));
        status->setObjectName(QStringLiteral("callingStatus"));
        row->addWidget(status, 1);
        into->addLayout(row);
        diagRow(into, parent, QStringLiteral("Visibilité de l'icône"),
                models::valeurDiagnostic(calling.value(QStringLiteral("call_icon_visibility"))));
        into->addWidget(diagNote(etat.note, parent, theme::text::hint));
        return;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(diagIcon(u"phone_disabled", theme::neutralGrey(), 18, parent));
    row->addWidget(diagLabel(QStringLiteral("Appels non disponibles sur cette WABA"), parent,
                             QStringLiteral("font-size: %1px;").arg(theme::text::label)),
                   1);
    into->addLayout(row);
    // Meta's own message is quoted when there is one, followed by the general explanation on a new
    // line; with no message, the explanation stands alone.
    const QString error = values::text(report, QStringLiteral("callingError"));
    into->addWidget(diagNote(error.isEmpty()
                                 ? QStringLiteral("La fonctionnalité Appels n'est pas activée pour ton numéro "
                                                  "(déploiement Meta progressif).")
                                 : QStringLiteral("Meta : ") + error
                                     + QStringLiteral("\nLa fonctionnalité Appels WhatsApp Business est déployée "
                                                      "progressivement — elle n'est pas (encore) activée pour ton "
                                                      "numéro."),
                             parent, theme::text::hint));
}

// Meta's billing summary of the last 30 days, loaded once when built.
class DiagBillingBlock : public QWidget {
public:
    // Leaves a small ring as the sole item of the layout, then starts the load. The layout must
    // exist before load runs, since display writes into it.
    DiagBillingBlock(data::TemplateRepository repository, QWidget* parent)
        : QWidget(parent), m_repository(std::move(repository))
    {
        setObjectName(QStringLiteral("billingBlock"));
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->addWidget(new ProgressRing(18, 2, this), 0, Qt::AlignLeft);
        // The task is not awaited, as a constructor cannot suspend: QCoro starts it at once and it
        // carries on by itself after the returned task object is dropped.
        load();
    }

private:
    QCoro::Task<void> load()
    {
        // Closing the sheet can delete this widget while the call is pending, so a QPointer taken
        // before the await tells afterwards whether it still exists.
        QPointer<DiagBillingBlock> self(this);
        // The copy lives in the coroutine's frame, so the running call does not depend on a member
        // that disappears with the widget.
        const data::TemplateRepository repository = m_repository;
        std::optional<QVariantMap> summary;
        QString error;
        // The outcome is kept in locals and shown after the try block: either summary is set, or
        // it stays empty and error holds the text to show. Nothing inside the block touches the
        // widget.
        try {
            summary = co_await repository.billing();
        } catch (const data::TemplateException& e) {
            error = e.message();
        } catch (...) {
            error = QStringLiteral("Facturation indisponible.");
        }
        // Must stay between the await and display, which uses this object's layout.
        endIfGone(self);
        display(summary, error);
    }

    void display(const std::optional<QVariantMap>& summary, const QString& error)
    {
        // At this point the layout holds the progress ring. takeAt hands over the item but not its
        // widget, so both are deleted; without the first delete the ring would remain on screen as
        // a child of this block.
        while (QLayoutItem* item = m_layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!summary) {
            auto* failure = diagNote(error, this, theme::text::label);
            failure->setObjectName(QStringLiteral("billingError"));
            m_layout->addWidget(failure);
            return;
        }
        // One currency, read from the summary, serves all the amounts below: the total, the
        // average, the category costs and the credit line.
        const QString currency = values::text(*summary, QStringLiteral("currency"));
        const QVariantMap totals = values::map(*summary, QStringLiteral("totals"));
        auto* total = new QHBoxLayout;
        auto* cost = diagLabel(models::montant(totals.value(QStringLiteral("cost")), currency), this,
                               QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::headline));
        cost->setObjectName(QStringLiteral("billingTotal"));
        total->addWidget(cost);
        total->addWidget(diagNote(QStringLiteral("sur 30 jours"), this, theme::text::label), 1, Qt::AlignBottom);
        m_layout->addLayout(total);
        // An absent or null count is written as 0 here rather than left to valeurDiagnostic,
        // because no billed unit is a meaningful figure in this sentence.
        const QVariant conversations = totals.value(QStringLiteral("conversations"));
        m_layout->addWidget(diagNote(
            QStringLiteral("%1 unités facturées · moyenne %2")
                .arg(conversations.isValid() && !conversations.isNull() ? models::valeurDiagnostic(conversations)
                                                                        : QStringLiteral("0"),
                     models::montant(totals.value(QStringLiteral("avgPerConversation")), currency)),
            this, theme::text::hint));
        // One row per billing category, in the order received; an empty list adds no row, and the
        // total above still stands.
        for (const QVariant& entry : values::list(*summary, QStringLiteral("byCategory"))) {
            const QVariantMap category = values::asMap(entry);
            auto* row = new QHBoxLayout;
            row->addWidget(diagLabel(models::categorieFacturation(values::text(category, QStringLiteral("category"))),
                                     this, QStringLiteral("font-size: %1px;").arg(theme::text::label)),
                           1);
            const QVariant count = category.value(QStringLiteral("conversations"));
            row->addWidget(
                diagNote(count.isValid() && !count.isNull() ? models::valeurDiagnostic(count) : QStringLiteral("0"),
                         this, theme::text::label));
            row->addWidget(diagLabel(models::montant(category.value(QStringLiteral("cost")), currency), this,
                                     QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::label)));
            m_layout->addLayout(row);
        }
        const QVariant creditValue = summary->value(QStringLiteral("credit"));
        // The credit line is optional: when the entry is not a map, the sentence is skipped
        // instead of being shown with empty amounts.
        if (creditValue.typeId() == QMetaType::QVariantMap) {
            const QVariantMap credit = creditValue.toMap();
            m_layout->addWidget(
                diagLabel(QStringLiteral("Ligne de crédit %1 — solde %2 sur %3")
                              .arg(values::text(credit, QStringLiteral("legalEntityName")),
                                   models::montant(credit.value(QStringLiteral("balance")), currency),
                                   models::montant(credit.value(QStringLiteral("maxBalance")), currency)),
                          this, QStringLiteral("font-size: %1px;").arg(theme::text::label)));
        }
        m_layout->addWidget(diagNote(QStringLiteral("Montant estimé par Meta d'après votre usage réel. Les sommes déjà "
                                                    "réglées, les factures et le solde restant dû ne sont exposés par "
                                                    "aucune API WhatsApp : consultez-les dans le Gestionnaire "
                                                    "d'entreprise › Facturation."),
                                     this, theme::text::hint));
    }

    data::TemplateRepository m_repository;
    QVBoxLayout* m_layout = nullptr;
};

// Returns the content without a parent; the sheet's builder hands it over. The header and divider
// stay fixed while the rest scrolls. The report is read here once, and raw is the text already
// prepared for copying.
QWidget* diagSheetContent(ZeryaSheet& sheet, const QVariantMap& report, const QString& raw,
                          const data::TemplateRepository& repository)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("diagnosticSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, theme::space::s, 0, 0);
    column->setSpacing(0);

    auto* handle = new QFrame(content);
    // Four pixels high with a two-pixel radius, which makes the ends of the bar half circles.
    handle->setFixedSize(36, 4);
    theme::ZeryaTheme::styleWith(handle, [](const theme::ThemeData& t) {
        return QStringLiteral("background: %1; border-radius: 2px;").arg(theme::css(t.hint));
    });
    column->addWidget(handle, 0, Qt::AlignHCenter);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(theme::space::l, theme::space::s, theme::space::s, theme::space::s);
    auto* titles = new QVBoxLayout;
    titles->addWidget(diagLabel(QStringLiteral("Diagnostic Meta"), content,
                                QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::title)));
    titles->addWidget(diagNote(QStringLiteral("Compte WhatsApp Business"), content, theme::text::label));
    header->addLayout(titles, 1);
    auto* copy = new QToolButton(content);
    copy->setObjectName(QStringLiteral("copyReport"));
    copy->setToolTip(QStringLiteral("Copier le rapport brut"));
    copy->setAutoRaise(true);
    // raw is captured by value because the click comes long after this function has returned. With
    // content as the context object, the connection ends with the sheet's content.
    QObject::connect(copy, &QToolButton::clicked, content, [content, raw] {
        QGuiApplication::clipboard()->setText(raw);
        SnackBar::showMessage(content, QStringLiteral("Diagnostic copié dans le presse-papiers."));
    });
    header->addWidget(copy);
    auto* close = new QToolButton(content);
    close->setObjectName(QStringLiteral("closeDiagnostic"));
    // Both icons are redrawn from one callback, so it is set up only once the two buttons exist.
    // The icons are drawn in a given colour and need a new drawing when the look changes.
    theme::ZeryaTheme::follow(close, [copy, close] {
        const QColor onSurface = theme::ZeryaTheme::current().onSurface;
        copy->setIcon(icons::icon(u"content_copy", onSurface, 20));
        close->setIcon(icons::icon(u"close", onSurface, 20));
    });
    close->setToolTip(QStringLiteral("Fermer"));
    close->setAutoRaise(true);
    // The sheet is also the context object, so this lambda cannot run once the sheet its reference
    // points to is gone.
    QObject::connect(close, &QToolButton::clicked, &sheet, [&sheet] { sheet.pop(); });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(theme::ZeryaTheme::divider(content));

    auto* scroll = new QScrollArea(content);
    // The body follows the width of the view, which makes the wrapped labels break at the sheet's
    // edge and leaves only vertical scrolling for long reports.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);
    list->setSpacing(theme::space::m);

    // The presence of the key alone picks this branch, whatever its value. None of the sections
    // are built then, so no billing call is started for a report that failed.
    if (report.contains(QStringLiteral("error"))) {
        auto* box = new QFrame(body);
        box->setObjectName(QStringLiteral("diagError"));
        box->setStyleSheet(QStringLiteral("QFrame#diagError { background: %1; border-radius: %2px; }")
                               .arg(theme::css(theme::brandRed(0.10)))
                               .arg(theme::radius::l));
        auto* row = new QHBoxLayout(box);
        row->addWidget(diagIcon(u"error_outline", theme::brandRed(), 22, box), 0, Qt::AlignTop);
        auto* text = diagLabel(models::valeurDiagnostic(report.value(QStringLiteral("error"))), box,
                               QStringLiteral("font-size: %1px;").arg(theme::text::label));
        text->setObjectName(QStringLiteral("diagErrorText"));
        row->addWidget(text, 1);
        list->addWidget(box);
    } else {
        diagNameWithBadges(list, body, report);
        QVBoxLayout* account = diagSection(list, body, u"account_circle", QStringLiteral("Compte"));
        diagRow(account, body, QStringLiteral("WABA ID"), models::valeurDiagnostic(report.value(QStringLiteral("wabaId"))));
        diagRow(account, body, QStringLiteral("Revue du compte"),
                models::valeurDiagnostic(report.value(QStringLiteral("account_review_status"))));
        diagRow(account, body, QStringLiteral("Vérification entreprise"),
                models::valeurDiagnostic(report.value(QStringLiteral("business_verification_status"))));
        diagRow(account, body, QStringLiteral("Namespace modèles"),
                models::valeurDiagnostic(report.value(QStringLiteral("message_template_namespace"))));
        QVBoxLayout* billing = diagSection(list, body, u"receipt_long", QStringLiteral("Facturation Meta"));
        // The block starts its own request on construction, so the rest of the sheet appears at
        // once and a billing failure stays confined to this section.
        billing->addWidget(new DiagBillingBlock(repository, body));
        const QVariant phone = report.value(QStringLiteral("phone"));
        // Quality figures belong to the phone number, so the section disappears without one. The
        // calls section below is built either way, since it has wording for the unavailable case.
        if (phone.typeId() == QMetaType::QVariantMap) {
            QVBoxLayout* quality = diagSection(list, body, u"insights", QStringLiteral("Qualité du compte"));
            diagQualityRows(quality, body, phone.toMap());
        }
        QVBoxLayout* calling = diagSection(list, body, u"call", QStringLiteral("Appels (Calling)"));
        diagCallingRows(calling, body, report);
    }
    list->addWidget(diagNote(QStringLiteral("Pour créer des modèles, « Revue du compte » doit être APPROVED et la WABA "
                                            "doit être celle de ton vrai numéro (pas un numéro de test). Le token doit "
                                            "être un token « Système » admin."),
                             body, theme::text::hint));
    // Takes up the spare height, so a short report, such as a lone error box, stays at the top
    // instead of being spread over the sheet.
    list->addStretch();
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return content;
}

// A spinner over the window that only the caller takes away.
QPointer<ZeryaSheet> diagSpinner(QWidget* from)
{
    // The builder is moved away and receives the sheet as an argument, so a shared holder brings
    // the sheet back to this function. The QPointer inside it turns null if the sheet is destroyed
    // first.
    auto holder = std::make_shared<QPointer<ZeryaSheet>>();
    SheetBuilder builder = [holder](ZeryaSheet& sheet) -> QWidget* {
        *holder = &sheet;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        column->addWidget(new ProgressRing(32, 3, content), 0, Qt::AlignCenter);
        return content;
    };
    SheetOptions options;
    // These three options remove the close button, dismissal and dragging, so the caller must pop
    // the sheet on success and on failure alike; otherwise the window stays covered.
    options.closeButton = false;
    options.isDismissible = false;
    options.enableDrag = false;
    showZeryaSheet(from, std::move(builder), options);
    // Filled only if the builder ran during showZeryaSheet; otherwise this is null, and callers
    // must test it before use.
    return *holder;
}

QString diagDevelopersSite()
{
    // The cloud settings are read only when a cloud app exists; otherwise the public site serves
    // as the default.
    QString site = cloud::hasCloudApp() ? cloud::cloudSettings().metaDevelopersSite
                                        : QStringLiteral("https://developers.facebook.com");
    // A loop rather than a single test, so an address configured with two trailing slashes loses
    // both before it is placed in the dialog's sentence.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

} // namespace

// Runs in a fixed order: spinner up, report fetched, spinner down, page checked, report logged,
// sheet shown. The task finishes after the awaited report sheet does.
QCoro::Task<void> diagnoseWhatsapp(QWidget* from, state::AppContext)
{
    // Taken before the first await, because the page may be closed while the report is being
    // fetched.
    QPointer<QWidget> guard(from);
    QPointer<ZeryaSheet> spinner = diagSpinner(from);
    const data::TemplateRepository repository;
    QVariantMap report;
    try {
        report = co_await repository.wabaInfo();
    } catch (...) {
        // Any failure is turned into a report with the single key "error". A failure text "No
        // network" thus gives a map that sends the sheet to its error box, and the copy button
        // works as usual.
        report = {{QStringLiteral("error"), failureText(std::current_exception())}};
    }
    // The spinner goes, whether the page that asked is still there or not.
    if (spinner)
        spinner->pop();
    endIfGone(guard);
    // Built once and used for both the log and the copy button, so the two hold the same text.
    const QString raw = models::rapportBrut(report);
    zlog("[WHATSAPP]", QStringLiteral("=== DIAGNOSTIC META ===\n") + raw + QStringLiteral("\n======================="));

    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.cornerRadius = ZeryaSheet::kCornerRadius;
    options.backgroundColor = theme::ZeryaTheme::current().surface;
    options.heightRange = std::make_pair(0.45, 0.95);
    QWidget* window = from->window();
    SheetBuilder builder = [report, raw, repository, window](ZeryaSheet& sheet) -> QWidget* {
        if (window)
            sheet.setInitialHeight(qRound(window->height() * 0.72));
        return diagSheetContent(sheet, report, raw, repository);
    };
    co_await showZeryaSheet(from, std::move(builder), options);
}

// Reads the current ID, asks for a new one, then saves it. The widget is passed to attempt and
// guarded at each await, which is why the lines after them use it without a guard of their own.
QCoro::Task<void> configureMetaAppId(QWidget* from, state::AppContext)
{
    const data::TemplateRepository repository;
    const Attempt<QString> read = co_await attempt(from, repository.metaAppId());
    const QString current = read ? *read : QString(); // on failure the dialog opens empty

    const QString site = diagDevelopersSite();
    SheetBuilder builder = [current, site](ZeryaSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("appIdDialog"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        column->addWidget(diagLabel(QStringLiteral("App ID Meta"), content,
                                    QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::title)));
        column->addWidget(
            diagLabel(QStringLiteral("Nécessaire aux modèles dont l'en-tête porte une image, une vidéo ou "
                                     "un document : Meta réclame un échantillon du fichier, et ce "
                                     "téléversement passe par votre application."),
                      content, QStringLiteral("font-size: %1px;").arg(theme::text::label)));
        column->addWidget(
            diagLabel(QStringLiteral("App ID"), content, QStringLiteral("font-size: %1px;").arg(theme::text::label)));
        auto* field = new QLineEdit(current, content);
        field->setObjectName(QStringLiteral("appIdField"));
        field->setAccessibleName(QStringLiteral("App ID"));
        field->setPlaceholderText(QStringLiteral("ex. 1234567890123456"));
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        column->addWidget(field);
        // Queued so that the focus is set from the event loop, after the content has been returned
        // and placed in its sheet; at this point it has no window yet. With the field as context,
        // the call is dropped if the field is deleted first.
        QMetaObject::invokeMethod(field, [field] { field->setFocus(); }, Qt::QueuedConnection);
        column->addWidget(diagNote(QStringLiteral("Il se trouve sur ") + site
                                       + QStringLiteral(", en tête du tableau de bord de votre application. Ce "
                                                        "n'est pas un secret — à ne pas confondre avec l'App Secret, "
                                                        "qui lui ne se saisit jamais ici."),
                                   content, theme::text::hint));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Annuler"), content);
        cancel->setObjectName(QStringLiteral("appIdCancel"));
        theme::ZeryaTheme::makeTextButton(cancel);
        // Pops without a value, which later reads as an empty text and ends the flow with nothing
        // saved.
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(); });
        buttons->addWidget(cancel);
        auto* save = new QPushButton(QStringLiteral("Enregistrer"), content);
        save->setObjectName(QStringLiteral("appIdSave"));
        theme::ZeryaTheme::makeFilled(save);
        // The sheet's result is the text without surrounding spaces, so a pasted " 1234 " comes
        // back as "1234" and a field of spaces comes back empty.
        QObject::connect(save, &QPushButton::clicked, &sheet, [&sheet, field] { sheet.pop(field->text().trimmed()); });
        buttons->addWidget(save);
        column->addLayout(buttons);
        return content;
    };
    SheetOptions options;
    options.closeButton = false;
    QCoro::Task<QVariant> asking = showZeryaSheet(from, std::move(builder), options);
    const QVariant chosen = co_await guarded(from, std::move(asking));
    const QString appId = chosen.toString();
    // Cancelling and saving an empty field are treated alike: no call is made, and the stored ID
    // stays as it was. This dialog therefore replaces an ID but cannot erase one.
    if (appId.isEmpty())
        co_return;
    const Attempt<QVariantMap> saved = co_await attempt(from, repository.setMetaAppId(appId));
    // A failed save is reported with its cause and stops here, so the success message appears only
    // after the call has gone through. The dialog has already closed, and a new try starts from a
    // fresh read.
    if (!saved) {
        SnackBar::failure(from, failureText(saved.error()));
        co_return;
    }
    SnackBar::success(from, QStringLiteral("App ID enregistré ✅ — les en-têtes média sont désormais possibles."));
}

} // namespace zerya::ui
