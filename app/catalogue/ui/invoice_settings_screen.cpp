/*
 * Shows and saves what goes on a workspace's invoices: identity, logo, legal mentions, currency,
 * VAT, demonstration fees and the WhatsApp receipt template. The constructor builds a stack of
 * three pages and starts load(); fill() copies the record into the form, and save() gathers it
 * back through fromPage(). The controller holds the record, the logo address and the busy states,
 * and its changed signal runs refresh(). Choices from switches and drop-downs are kept in members
 * such as m_devise, while typed text stays in its field until the save. The form is not built
 * without a workspace or for another role than administrator.
 */
#include "catalogue/ui/invoice_settings_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/state/invoice_settings_controller.h"
#include "common/models/currency.h"
#include "common/models/montant_saisi.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zerya::ui {

namespace {

// Side of the square that shows the logo. refreshLogo() asks the image cache for twice this, 128,
// and scales the result down to 64.
constexpr int kInvoiceLogoPreview = 64;
constexpr int kInvoiceSnackMs = 4000;

// Plain text is forced because QLabel otherwise guesses the format: a template name or an error
// message that looks like markup would be drawn as rich text.
QLabel* invoiceLabel(const QString& text, QWidget* parent, const QString& style = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

QLabel* invoiceRole(QLabel* label, theme::TextRole role)
{
    theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

QLabel* invoiceHint(const QString& text, QWidget* parent)
{
    return invoiceRole(invoiceLabel(text, parent), theme::TextRole::hint);
}

QLabel* invoiceSection(const QString& title, QWidget* parent)
{
    auto* label = invoiceRole(invoiceLabel(title, parent), theme::TextRole::subtitle);
    label->setContentsMargins(0, theme::space::m, 0, 0);
    return label;
}

// A field's label over the field, in a column of its own.
QVBoxLayout* invoiceLabelled(const QString& label, QWidget* field, QWidget* parent)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(theme::space::xs);
    column->addWidget(invoiceRole(invoiceLabel(label, parent), theme::TextRole::caption));
    column->addWidget(field);
    return column;
}

QLineEdit* invoiceLine(const QString& objectName, const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    return field;
}

QPlainTextEdit* invoiceLines(const QString& objectName, int lines, const QString& hint, QWidget* parent)
{
    auto* field = new QPlainTextEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    // Without this, Tab would type a tab character and the keyboard could not move on to the next
    // field.
    field->setTabChangesFocus(true);
    const QFontMetrics metrics(field->font());
    // Room for the given number of lines plus a fixed 16: with a line spacing of 17, two lines
    // give 50 and three give 67. Longer text scrolls inside the field.
    field->setFixedHeight(metrics.lineSpacing() * lines + 16);
    return field;
}

// A switch with its title and, under it, its subtitle.
QCheckBox* invoiceSwitchRow(QVBoxLayout* into, const QString& objectName, const QString& title,
                            const QString& subtitle, QWidget* parent)
{
    // The texts take the spare width, which pushes the switch to the right edge. The switch is
    // returned unconnected, so that the caller decides what a change does.
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    texts->addWidget(invoiceLabel(title, parent, QStringLiteral("font-weight: 600;")));
    if (!subtitle.isEmpty())
        texts->addWidget(invoiceHint(subtitle, parent));
    row->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(parent);
    toggle->setObjectName(objectName);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    into->addLayout(row);
    return toggle;
}

// Used when Deps brings no chooser. The call blocks in a modal dialog and returns an empty string
// on a cancel, which pickLogo() takes as a stop.
QString invoiceDefaultImageFile(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir un logo"), QString(),
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
}

// The approved templates in a sheet; the chosen row's index, or none.
QCoro::Task<std::optional<int>> invoiceTemplateSheet(QWidget* context, QList<models::WhatsAppTemplate> templates)
{
    // The builder holds its own copy of the list, so the rows do not depend on the caller's.
    SheetBuilder builder = [templates](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(QStringLiteral("invoiceTemplatesSheet"));
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, theme::space::m, 0, theme::space::m);
        column->setSpacing(0);
        auto* title = invoiceRole(invoiceLabel(QStringLiteral("Modèles approuvés"), body), theme::TextRole::title);
        title->setContentsMargins(theme::space::l, 0, theme::space::xxl, theme::space::s);
        column->addWidget(title);
        for (int i = 0; i < templates.size(); ++i) {
            const models::WhatsAppTemplate& t = templates.at(i);
            // A template without a document header can still be chosen, but its glyph and its
            // second line warn that the invoice will not go with it.
            const bool document = InvoiceSettingsScreen::hasDocumentHeader(t);
            auto* row = new TapFrame(body);
            row->setObjectName(QStringLiteral("invoiceTemplateRow_") + t.name());
            row->setCursor(Qt::PointingHandCursor);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
            h->setSpacing(theme::space::l);
            auto* icon = new QLabel(row);
            theme::ZeryaTheme::follow(icon, [icon, document] {
                icons::setGlyph(icon, document ? u"picture_as_pdf" : u"notes",
                                document ? SnackBar::colorFor(SnackKind::Success) : theme::ZeryaTheme::current().hint, 24);
            });
            h->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(theme::space::xxs);
            texts->addWidget(invoiceLabel(t.name(), row));
            auto* line = invoiceHint(
                t.language() + QStringLiteral(" · ")
                    + (document ? QStringLiteral("porte la facture PDF (en-tête document)")
                                : QStringLiteral("texte seul — la facture ne suivra pas")),
                row);
            line->setObjectName(QStringLiteral("invoiceTemplateLine"));
            texts->addWidget(line);
            h->addLayout(texts, 1);
            // Closes the sheet with the row's index as its result. The index is captured by value,
            // because the loop is long over when the row is tapped.
            row->onTap = [&sheet, i] { sheet.pop(i); };
            column->addWidget(row);
        }
        column->addStretch(1);
        return body;
    };
    SheetOptions options;
    options.useSafeArea = true;
    options.isScrollControlled = true;
    const QVariant chosen = co_await showZeryaSheet(context, std::move(builder), std::move(options));
    // The type is tested because toInt() on an empty QVariant gives 0, which would pass for the
    // first template when the sheet is closed without a choice.
    if (chosen.typeId() != QMetaType::Int)
        co_return std::nullopt;
    co_return chosen.toInt();
}

} // namespace

namespace {

// The one reading of a rate, so that parseRate() and rateRefusal() judge the same text by the same
// maximum of 100.
models::MontantSaisi invoiceRateRead(const QString& text)
{
    models::ReglesMontant regles;
    regles.maximum = 100;
    return models::lireMontantSaisi(text, regles);
}

} // namespace

// Gives the value without telling whether the text was accepted. A caller that means to store it
// asks rateRefusal() first, as save() does.
double InvoiceSettingsScreen::parseRate(const QString& text)
{
    return invoiceRateRead(text).valeur;
}

QString InvoiceSettingsScreen::rateRefusal(const QString& text)
{
    // An empty result means that the rate is accepted. Otherwise the reader's own message is
    // returned, with the field named in front, since it is shown in a snack bar away from the
    // field.
    const models::MontantSaisi lu = invoiceRateRead(text);
    return lu.ok() ? QString() : QStringLiteral("Taux de TVA : ") + lu.erreur;
}

// A rate of 0 gives an empty field, as does an infinite or undefined one. The C locale writes a
// point and the shortest form: 16.0 becomes 16 and 5.5 stays 5.5, whatever the system's language.
QString InvoiceSettingsScreen::rateText(double rate)
{
    if (rate == 0 || !std::isfinite(rate))
        return {};
    return QLocale::c().toString(rate, 'f', QLocale::FloatingPointShortest);
}

// Makes sure that the current language can be selected: sw gives sw, fr, fr_FR, en, en_US, while
// en, already among the usual ones, gives the four as they are.
QStringList InvoiceSettingsScreen::languageChoices(const QString& current)
{
    const QStringList usual{QStringLiteral("fr"), QStringLiteral("fr_FR"), QStringLiteral("en"), QStringLiteral("en_US")};
    if (current.isEmpty() || usual.contains(current))
        return usual;
    return QStringList{current} + usual;
}

// Forwards to the controller, so that the page and the controller follow one rule.
// approvedTemplates() and prepareLogo() do the same.
bool InvoiceSettingsScreen::hasDocumentHeader(const models::WhatsAppTemplate& t)
{
    return state::InvoiceSettingsController::hasDocumentHeader(t);
}

QList<models::WhatsAppTemplate> InvoiceSettingsScreen::approvedTemplates(const QList<models::WhatsAppTemplate>& all)
{
    return state::InvoiceSettingsController::approvedTemplates(all);
}

InvoiceSettingsScreen::LogoFile InvoiceSettingsScreen::prepareLogo(const QByteArray& bytes, const QString& fileName)
{
    return state::InvoiceSettingsController::prepareLogo(bytes, fileName);
}

InvoiceSettingsScreen::InvoiceSettingsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("invoiceSettingsScreen"));
    // Filled in at the start because pickLogo() calls the chooser without testing it.
    if (!m_deps.chooseImageFile)
        m_deps.chooseImageFile = invoiceDefaultImageFile;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Facturation"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.tenant)
        bar->followWorkspace(m_deps.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    const QString tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    // The order of the two tests matters: with no user the tenant id is empty, so the condition is
    // settled before the user pointer is followed. The message then depends on which test stopped
    // the page.
    if (tenantId.isEmpty() || !m_deps.user->isAdmin()) {
        auto* message = new QLabel(tenantId.isEmpty()
                                       ? ui::texts::aucuneEntreprise()
                                       : QStringLiteral("Seul l'administrateur de l'entreprise tient cette liste."),
                                   this);
        message->setObjectName(QStringLiteral("invoiceMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        lay->addWidget(message, 1);
        return;
    }
    // A child of the screen, destroyed with it. The early return above leaves the pointer null,
    // which load(), save() and the state functions test before using it.
    m_controleur = new state::InvoiceSettingsController(tenantId, m_deps.documents, m_deps.cleanupOwner, this);
    connect(m_controleur, &state::InvoiceSettingsController::changed, this, &InvoiceSettingsScreen::refresh);

    // The order of the pages counts, because refresh() selects them by number: 0 is the ring, 1
    // the failure message and 2 the form.
    m_stack = new QStackedWidget(this);
    lay->addWidget(m_stack, 1);
    auto* loading = new QWidget(m_stack);
    auto* ring = new ProgressRing(28, 3, loading);
    ring->setObjectName(QStringLiteral("invoiceLoading"));
    (new QVBoxLayout(loading))->addWidget(ring, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);

    auto* failure = new QWidget(m_stack);
    {
        auto* column = new QVBoxLayout(failure);
        column->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        column->addStretch(1);
        m_readMessage = invoiceLabel(QString(), failure);
        m_readMessage->setObjectName(QStringLiteral("invoiceReadFailure"));
        m_readMessage->setAlignment(Qt::AlignCenter);
        column->addWidget(m_readMessage);
        auto* retry = new QPushButton(QStringLiteral("Réessayer"), failure);
        retry->setObjectName(QStringLiteral("invoiceRetry"));
        theme::ZeryaTheme::makeOutlined(retry);
        // A new try runs the whole load() again. The callback is empty because load() updates the
        // page itself when it ends.
        connect(retry, &QPushButton::clicked, this, [this] { QCoro::connect(load(), this, [] {}); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_stack->addWidget(failure);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    buildForm(page);
    scroll->setWidget(readableColumn(page, scroll));
    m_stack->addWidget(scroll);

    // Called once by hand before the read starts, so that the ring page shows and the idle rings
    // are hidden from the outset. It has to follow buildForm(), whose widgets it sets.
    refresh();
    QCoro::connect(load(), this, [] {});
}

InvoiceSettingsScreen::~InvoiceSettingsScreen() = default;

void InvoiceSettingsScreen::buildForm(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::m);

    v->addWidget(invoiceHint(QStringLiteral("Ces informations apparaissent en haut de chaque facture et de chaque reçu "
                                            "envoyé au client. Le nom saisi ici n'a pas à être celui validé par Meta : "
                                            "l'un identifie l'expéditeur WhatsApp, l'autre engage juridiquement "
                                            "l'entreprise."),
                             page));

    // Logo
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(theme::space::m);
        auto* frame = new QWidget(page);
        // The frame has a fixed size and no layout: the preview and the ring lie at the same place
        // and take turns, and the texts beside them do not move.
        frame->setFixedSize(kInvoiceLogoPreview, kInvoiceLogoPreview);
        m_logoPreview = new QLabel(frame);
        m_logoPreview->setObjectName(QStringLiteral("invoiceLogoPreview"));
        m_logoPreview->setFixedSize(kInvoiceLogoPreview, kInvoiceLogoPreview);
        m_logoPreview->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::styleWith(m_logoPreview, [](const theme::ThemeData& t) {
            return QStringLiteral("background: %1; border-radius: %2px;").arg(theme::css(t.inputFill)).arg(theme::radius::m);
        });
        m_logoRing = new ProgressRing(22, 2, frame);
        m_logoRing->setObjectName(QStringLiteral("invoiceLogoUploading"));
        // Centres the ring by hand: (64 - 22) / 2 puts it 21 from the left and from the top.
        m_logoRing->move((kInvoiceLogoPreview - 22) / 2, (kInvoiceLogoPreview - 22) / 2);
        row->addWidget(frame, 0, Qt::AlignTop);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xs);
        texts->addWidget(invoiceLabel(QStringLiteral("Logo"), page, QStringLiteral("font-weight: 600;")));
        texts->addWidget(invoiceHint(QStringLiteral("Placé en tête de facture, à gauche de la raison sociale. Carré "
                                                    "ou presque, fond transparent de préférence."),
                                     page));
        auto* buttons = new QHBoxLayout;
        m_logoPick = new QPushButton(QStringLiteral("Choisir"), page);
        m_logoPick->setObjectName(QStringLiteral("invoiceLogoPick"));
        theme::ZeryaTheme::makeOutlined(m_logoPick);
        connect(m_logoPick, &QPushButton::clicked, this, [this] { QCoro::connect(pickLogo(), this, [] {}); });
        buttons->addWidget(m_logoPick);
        m_logoRemove = new QPushButton(QStringLiteral("Retirer"), page);
        m_logoRemove->setObjectName(QStringLiteral("invoiceLogoRemove"));
        theme::ZeryaTheme::makeTextButton(m_logoRemove);
        m_logoRemove->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
        connect(m_logoRemove, &QPushButton::clicked, this, &InvoiceSettingsScreen::removeLogo);
        buttons->addWidget(m_logoRemove);
        buttons->addStretch(1);
        texts->addLayout(buttons);
        row->addLayout(texts, 1);
        v->addLayout(row);
    }

    m_companyName = invoiceLine(QStringLiteral("invoiceCompanyName"), {}, page);
    v->addLayout(invoiceLabelled(QStringLiteral("Raison sociale *"), m_companyName, page));
    m_mention = invoiceLines(QStringLiteral("invoiceMention"), 2,
                             QStringLiteral("Ex. : Kivu Lumière, une marque du groupe Makasi Holding"), page);
    v->addLayout(invoiceLabelled(QStringLiteral("Mention sous le nom"), m_mention, page));
    m_address = invoiceLines(QStringLiteral("invoiceAddress"), 2, {}, page);
    v->addLayout(invoiceLabelled(QStringLiteral("Adresse du siège"), m_address, page));
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(theme::space::m);
        m_phone = invoiceLine(QStringLiteral("invoicePhone"), {}, page);
        row->addLayout(invoiceLabelled(QStringLiteral("Téléphone"), m_phone, page), 1);
        m_email = invoiceLine(QStringLiteral("invoiceEmail"), {}, page);
        row->addLayout(invoiceLabelled(QStringLiteral("Email"), m_email, page), 1);
        v->addLayout(row);
    }

    v->addWidget(invoiceSection(QStringLiteral("Mentions légales"), page));
    v->addWidget(invoiceHint(QStringLiteral("Sans elles, le document n'a aucune valeur devant un contrôle."), page));
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(theme::space::m);
        m_rccm = invoiceLine(QStringLiteral("invoiceRccm"), {}, page);
        row->addLayout(invoiceLabelled(QStringLiteral("RCCM"), m_rccm, page), 1);
        m_idNational = invoiceLine(QStringLiteral("invoiceIdNational"), {}, page);
        row->addLayout(invoiceLabelled(QStringLiteral("Identifiant national"), m_idNational, page), 1);
        v->addLayout(row);
    }
    m_footer = invoiceLines(QStringLiteral("invoiceFooter"), 3,
                            QStringLiteral("Conditions, coordonnées bancaires, remerciements…"), page);
    v->addLayout(invoiceLabelled(QStringLiteral("Bas de page"), m_footer, page));

    v->addWidget(invoiceSection(QStringLiteral("Comptabilité"), page));
    m_currency = new DropDown(page);
    m_currency->setObjectName(QStringLiteral("invoiceCurrency"));
    // activated comes from a choice by the user and not from changes made in code, so refilling
    // the box in fill() does not overwrite m_devise. The code is read from the item's data, as its
    // text also holds the name.
    connect(m_currency, &QComboBox::activated, this, [this](int index) {
        const QString code = m_currency->itemData(index).toString();
        if (!code.isEmpty())
            m_devise = code;
    });
    v->addLayout(invoiceLabelled(QStringLiteral("Devise par défaut"), m_currency, page));
    m_crmIdm = invoiceLine(QStringLiteral("invoiceCrmIdm"), QStringLiteral("Fourni par Dosra"), page);
    v->addLayout(invoiceLabelled(QStringLiteral("Identifiant de l'entreprise dans le CRM (idm)"), m_crmIdm, page));
    v->addWidget(invoiceHint(QStringLiteral("Sans cet identifiant, le bouton « Envoyer à Dosra » reste inactif : mieux "
                                            "vaut ne rien envoyer que d'écrire dans le compte d'une autre entreprise."),
                             page));

    v->addWidget(invoiceSection(QStringLiteral("TVA"), page));
    v->addWidget(invoiceHint(QStringLiteral("Éteinte, aucune facture ne porte de taxe et rien ne change. Activée, elle "
                                            "apparaît sur les factures, les reçus et les duplicatas, et alimente le "
                                            "rapport de TVA."),
                             page));
    m_tvaSwitch = invoiceSwitchRow(v, QStringLiteral("invoiceTvaSwitch"), QStringLiteral("Facturer la TVA"), {}, page);
    // toggled also fires on setChecked(), which is why fill() blocks it. refresh() is needed
    // because the fields below show or hide with m_tvaEnabled.
    connect(m_tvaSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_tvaEnabled = on;
        refresh();
    });
    // One widget holds the mode, the rate and the switch for inclusive prices, so that refresh()
    // shows or hides them together. Hidden fields keep their content, and fromPage() still reads
    // them.
    m_tvaBlock = new QWidget(page);
    m_tvaBlock->setObjectName(QStringLiteral("invoiceTvaBlock"));
    {
        auto* column = new QVBoxLayout(m_tvaBlock);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::space::m);
        auto* row = new QHBoxLayout;
        row->setSpacing(theme::space::m);
        m_tvaModeBox = new DropDown(m_tvaBlock);
        m_tvaModeBox->setObjectName(QStringLiteral("invoiceTvaMode"));
        m_tvaModeBox->addItem(QStringLiteral("Un seul taux"), QStringLiteral("global"));
        m_tvaModeBox->addItem(QStringLiteral("Taux par produit"), QStringLiteral("produit"));
        // The page is refreshed because the hint under the rate depends on the mode. An item
        // without data counts as the single rate.
        connect(m_tvaModeBox, &QComboBox::activated, this, [this](int index) {
            const QString mode = m_tvaModeBox->itemData(index).toString();
            m_tvaMode = mode.isEmpty() ? QStringLiteral("global") : mode;
            refresh();
        });
        row->addLayout(invoiceLabelled(QStringLiteral("Application"), m_tvaModeBox, m_tvaBlock), 2);
        auto* rateRow = new QHBoxLayout;
        rateRow->setSpacing(theme::space::xs);
        m_tvaRate = invoiceLine(QStringLiteral("invoiceTvaRate"), {}, m_tvaBlock);
        m_tvaRate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        rateRow->addWidget(m_tvaRate, 1);
        rateRow->addWidget(invoiceLabel(QStringLiteral("%"), m_tvaBlock));
        auto* rateColumn = new QVBoxLayout;
        rateColumn->setSpacing(theme::space::xs);
        rateColumn->addWidget(invoiceRole(invoiceLabel(QStringLiteral("Taux"), m_tvaBlock), theme::TextRole::caption));
        rateColumn->addLayout(rateRow);
        row->addLayout(rateColumn, 1);
        column->addLayout(row);
        m_tvaHint = invoiceHint(QString(), m_tvaBlock);
        m_tvaHint->setObjectName(QStringLiteral("invoiceTvaHint"));
        column->addWidget(m_tvaHint);
        m_tvaIncluseSwitch = invoiceSwitchRow(
            column, QStringLiteral("invoiceTvaIncluse"), QStringLiteral("Les prix du catalogue contiennent la TVA"),
            QStringLiteral("Activé, la taxe est extraite du prix affiché plutôt que d'y être ajoutée : le client paie "
                           "le prix annoncé."),
            m_tvaBlock);
        // No refresh() here: nothing else on the page depends on this member.
        connect(m_tvaIncluseSwitch, &QCheckBox::toggled, this, [this](bool on) { m_tvaIncluse = on; });
    }
    v->addWidget(m_tvaBlock);

    v->addWidget(invoiceSection(QStringLiteral("Frais de démonstration"), page));
    m_demoFeesSwitch = invoiceSwitchRow(
        v, QStringLiteral("invoiceDemoFees"), QStringLiteral("Facturer des frais de déplacement"),
        QStringLiteral("Le technicien encaisse une avance imputable sur la commande. Désactivé, l'équipe enregistre "
                       "directement des ventes."),
        page);
    connect(m_demoFeesSwitch, &QCheckBox::toggled, this, [this](bool on) { m_demoFees = on; });

    v->addWidget(invoiceSection(QStringLiteral("Reçu hors fenêtre de 24 h"), page));
    v->addWidget(invoiceHint(QStringLiteral("Passé 24 h sans message du client, WhatsApp n'accepte plus que des modèles "
                                            "approuvés par Meta. Indiquez ici celui qui porte vos reçus : il emporte la "
                                            "facture PDF en pièce jointe."),
                             page));
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(theme::space::s);
        m_receiptTemplate = invoiceLine(QStringLiteral("invoiceReceiptTemplate"), QStringLiteral("recu_paiement"), page);
        row->addLayout(invoiceLabelled(QStringLiteral("Nom du modèle"), m_receiptTemplate, page), 3);
        m_templatePick = new QToolButton(page);
        m_templatePick->setObjectName(QStringLiteral("invoiceTemplatePick"));
        m_templatePick->setToolTip(QStringLiteral("Choisir parmi les modèles approuvés"));
        m_templatePick->setAccessibleName(QStringLiteral("Choisir parmi les modèles approuvés"));
        m_templatePick->setAutoRaise(true);
        theme::ZeryaTheme::follow(m_templatePick, [pick = m_templatePick] {
            pick->setIcon(icons::icon(u"list", theme::ZeryaTheme::current().onSurface, 22));
        });
        m_templatePick->setIconSize(QSize(22, 22));
        connect(m_templatePick, &QToolButton::clicked, this, [this] { QCoro::connect(pickTemplate(), this, [] {}); });
        row->addWidget(m_templatePick, 0, Qt::AlignBottom);
        m_templateRing = new ProgressRing(18, 2, page);
        m_templateRing->setObjectName(QStringLiteral("invoiceTemplateLoading"));
        row->addWidget(m_templateRing, 0, Qt::AlignBottom);
        m_languageBox = new DropDown(page);
        m_languageBox->setObjectName(QStringLiteral("invoiceLanguage"));
        // setLanguage() clears and refills this same box, so it is given the text of the item, a
        // copy that outlasts the clearing, and not the index.
        connect(m_languageBox, &QComboBox::activated, this,
                [this](int index) { setLanguage(m_languageBox->itemText(index)); });
        row->addLayout(invoiceLabelled(QStringLiteral("Langue"), m_languageBox, page), 1);
        v->addLayout(row);
    }
    v->addWidget(invoiceHint(QStringLiteral("Le nom et la langue doivent correspondre EXACTEMENT à ceux du modèle "
                                            "approuvé dans le gestionnaire WhatsApp. Laissé vide, aucun reçu ne part "
                                            "au-delà de 24 h — plutôt que de laisser croire le contraire."),
                             page));

    auto* saveRow = new QHBoxLayout;
    m_saveButton = new QPushButton(QStringLiteral("Enregistrer"), page);
    m_saveButton->setObjectName(QStringLiteral("invoiceSave"));
    theme::ZeryaTheme::makeRaised(m_saveButton);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
    saveRow->addWidget(m_saveButton, 1);
    m_saveRing = new ProgressRing(18, 2, page);
    m_saveRing->setObjectName(QStringLiteral("invoiceSaving"));
    saveRow->addWidget(m_saveRing);
    v->addSpacing(theme::space::s);
    v->addLayout(saveRow);
    // The placeholder of the logo is drawn in the theme's grey: drawn again on a change of look.
    theme::ZeryaTheme::follow(m_logoPreview, [this] {
        // Without this reset, refreshLogo() would see an unchanged address and return before
        // drawing with the new colours.
        m_logoPreview->setProperty("logoShown", false);
        refreshLogo();
    });
    v->addStretch(1);
}

QCoro::Task<void> InvoiceSettingsScreen::load()
{
    if (!m_controleur)
        co_return;
    // fill() follows a successful read only, as it is given the record itself. After a failure the
    // fields are left alone, and refresh() shows the message page if no record is held.
    const bool read = co_await m_controleur->load();
    if (read)
        fill(*m_controleur->record());
    refresh();
}

// True once the controller holds a record. With no controller the answer is false, and the state
// functions below follow the same pattern.
bool InvoiceSettingsScreen::loaded() const
{
    return m_controleur && m_controleur->record().has_value();
}

bool InvoiceSettingsScreen::readFailed() const
{
    return m_controleur && !m_controleur->readError().isEmpty();
}

bool InvoiceSettingsScreen::saving() const
{
    return m_controleur && m_controleur->saving();
}

bool InvoiceSettingsScreen::uploading() const
{
    return m_controleur && m_controleur->uploading();
}

bool InvoiceSettingsScreen::loadingTemplates() const
{
    return m_controleur && m_controleur->loadingTemplates();
}

QString InvoiceSettingsScreen::logoUrl() const
{
    return m_controleur ? m_controleur->logoUrl() : QString();
}

// Puts a stored record on the page. The values behind switches and boxes go into their members
// first and the widgets are then set from these, so the two agree even though the signals are
// blocked.
void InvoiceSettingsScreen::fill(const models::InvoiceSettings& record)
{
    m_companyName->setText(record.companyName);
    m_mention->setPlainText(record.mention);
    m_address->setPlainText(record.address);
    m_phone->setText(record.phone);
    m_email->setText(record.email);
    m_rccm->setText(record.rccm);
    m_idNational->setText(record.idNational);
    m_footer->setPlainText(record.footer);
    m_crmIdm->setText(record.crmIdm);
    m_receiptTemplate->setText(record.receiptTemplate);
    m_tvaRate->setText(rateText(record.tvaPercent));

    m_devise = record.devise;
    m_demoFees = record.demoFeesEnabled;
    m_tvaEnabled = record.tvaEnabled;
    m_tvaMode = record.tvaMode;
    m_tvaIncluse = record.tvaIncluse;

    // The currencies offered: the workspace's, then the record's own if it
    // is not among them, so that it stays selectable.
    m_currency->clear();
    // Used for the lookup alone: " usd " is searched as USD. m_devise keeps the spelling of the
    // record and goes back unchanged in fromPage() unless the user picks another currency.
    const QString current = m_devise.trimmed().toUpper();
    for (const QString& code : models::Currency::choix({m_devise})) {
        QString name;
        for (const models::Currency& c : models::Currency::all())
            if (c.code == code)
                name = c.name;
        // Shown as the name with the code behind it, such as "Dollar américain (USD)", or as the
        // bare code when no known currency has it. The item's data is the code alone, which
        // findData() and the activated handler rely on.
        m_currency->addItem(name.isEmpty() ? code : name + QStringLiteral(" (") + code + QLatin1Char(')'), code);
    }
    m_currency->setCurrentIndex(m_currency->findData(current));

    {
        // setChecked() would fire toggled, and the VAT handler would then call refresh() and emit
        // changed() with the page half filled. load() refreshes once, after everything is set.
        const QSignalBlocker a(m_tvaSwitch);
        const QSignalBlocker b(m_tvaIncluseSwitch);
        const QSignalBlocker c(m_demoFeesSwitch);
        m_tvaSwitch->setChecked(m_tvaEnabled);
        m_tvaIncluseSwitch->setChecked(m_tvaIncluse);
        m_demoFeesSwitch->setChecked(m_demoFees);
    }
    // findData() gives -1 for a mode that is not offered: the box then shows no selection while
    // m_tvaMode keeps the value, and refresh() falls back on the hint for a single rate.
    m_tvaModeBox->setCurrentIndex(m_tvaModeBox->findData(m_tvaMode));
    setLanguage(record.receiptTemplateLang);
    refreshLogo();
}

void InvoiceSettingsScreen::setLanguage(const QString& language)
{
    // An empty language becomes fr, so m_language is not empty when the box is rebuilt and when
    // fromPage() reads it.
    m_language = language.isEmpty() ? QStringLiteral("fr") : language;
    rebuildLanguages();
}

void InvoiceSettingsScreen::rebuildLanguages()
{
    if (!m_languageBox)
        return;
    const QSignalBlocker block(m_languageBox);
    m_languageBox->clear();
    // languageChoices() adds a language that is not among the usual ones, so findText() below
    // finds m_language.
    m_languageBox->addItems(languageChoices(m_language));
    m_languageBox->setCurrentIndex(m_languageBox->findText(m_language));
}

models::InvoiceSettings InvoiceSettingsScreen::fromPage() const
{
    // Without a form the record is returned with its default values, since there are no fields to
    // read.
    models::InvoiceSettings s;
    if (!m_companyName)
        return s;
    s.companyName = m_companyName->text();
    s.address = m_address->toPlainText();
    s.phone = m_phone->text();
    s.email = m_email->text();
    s.rccm = m_rccm->text();
    s.idNational = m_idNational->text();
    s.mention = m_mention->toPlainText();
    s.footer = m_footer->toPlainText();
    // The logo has no field of its own: its address is held by the controller, where uploadLogo()
    // and removeLogo() act.
    s.logoUrl = logoUrl();
    s.devise = m_devise;
    s.crmIdm = m_crmIdm->text();
    s.demoFeesEnabled = m_demoFees;
    s.receiptTemplate = m_receiptTemplate->text();
    s.receiptTemplateLang = m_language;
    s.tvaEnabled = m_tvaEnabled;
    s.tvaMode = m_tvaMode;
    // Unreadable text is not reported from here; save() has already refused it before calling this
    // method.
    s.tvaPercent = parseRate(m_tvaRate->text());
    s.tvaIncluse = m_tvaIncluse;
    return s;
}

QCoro::Task<void> InvoiceSettingsScreen::pickLogo()
{
    // A second upload is not started over a running one, and the logo waits until a record has
    // been read.
    if (uploading() || !loaded())
        co_return;
    // The chooser can run an event loop of its own, as the default file dialog does, and the
    // screen can be destroyed during it. The check therefore stands before the next use of a
    // member.
    const QPointer<InvoiceSettingsScreen> self(this);
    const QString path = m_deps.chooseImageFile(this);
    endIfGone(self);
    if (path.isEmpty())
        co_return;
    const QString failure = co_await m_controleur->uploadLogo(path);
    // An empty text means that there is nothing to report.
    if (!failure.isEmpty())
        SnackBar::failure(this, failure);
}

void InvoiceSettingsScreen::removeLogo()
{
    if (m_controleur)
        m_controleur->removeLogo();
}

QCoro::Task<void> InvoiceSettingsScreen::pickTemplate()
{
    // Asks once at a time: the button is also disabled by refresh() during the request, but this
    // method can be called without it.
    if (!m_controleur || m_controleur->loadingTemplates())
        co_return;
    const state::InvoiceSettingsController::Templates templates = co_await m_controleur->listTemplates();
    // No list differs from an empty list. Here the request brought none, and the user is told why
    // if there is a reason; an empty list gets an information message further down.
    if (!templates.approved) {
        if (!templates.failure.isEmpty())
            SnackBar::failure(this, templates.failure);
        co_return;
    }
    // A reference into templates, which lives in the coroutine frame and so lasts through the wait
    // for the sheet. The index that comes back refers to this same list.
    const QList<models::WhatsAppTemplate>& approved = *templates.approved;
    if (approved.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp."), SnackKind::Info,
                              kInvoiceSnackMs);
        co_return;
    }
    const std::optional<int> chosen = co_await guarded(this, invoiceTemplateSheet(this, approved));
    // Nothing is chosen when the sheet is closed without a tap. The bounds are tested because at()
    // requires a valid index.
    if (!chosen || *chosen < 0 || *chosen >= approved.size())
        co_return;
    const models::WhatsAppTemplate& t = approved.at(*chosen);
    // The name and the language change together, since they must designate the same template. This
    // only fills the form: the choice is stored by save().
    m_receiptTemplate->setText(t.name());
    setLanguage(t.language().isEmpty() ? QStringLiteral("fr") : t.language());
    emit changed();
}

QCoro::Task<void> InvoiceSettingsScreen::save()
{
    // Before a record is loaded the fields are empty, and saving them would send those blanks as
    // the workspace's settings. A save already under way is not doubled either.
    if (!m_controleur || saving() || !loaded())
        co_return;
    // A refused rate is said, never saved as no VAT.
    if (const QString refusal = m_tvaRate ? rateRefusal(m_tvaRate->text()) : QString(); !refusal.isEmpty()) {
        // The rate is checked even with VAT switched off, because fromPage() reads it in both
        // cases. A text such as 120 is above the maximum of 100.
        SnackBar::failure(this, refusal);
        co_return;
    }
    const std::optional<QString> failure = co_await m_controleur->save(fromPage());
    // The answer has three forms: none, and nothing is said; an empty text, and the save is
    // confirmed; any other text, and it is shown as the failure.
    if (!failure)
        co_return;
    if (failure->isEmpty())
        SnackBar::showMessage(this, QStringLiteral("Identité de facturation enregistrée ✅"), SnackKind::Success,
                              kInvoiceSnackMs);
    else
        SnackBar::failure(this, *failure);
}

void InvoiceSettingsScreen::refreshLogo()
{
    if (!m_logoPreview)
        return;
    const theme::ThemeData& look = theme::ZeryaTheme::current();
    // The ring takes the place of the preview for the time of an upload.
    m_logoRing->setVisible(uploading());
    m_logoPreview->setVisible(!uploading());
    const QString url = logoUrl().trimmed();
    // refresh() runs often, for instance when a save starts or ends. A logo already drawn for the
    // same address is left alone, which spares a new fetch and a return to the placeholder.
    if (m_logoPreview->property("logoShown").toBool() && m_logoPreview->property("logoUrl").toString() == url)
        return;
    // Recorded before the image is asked for, because showImage compares its address with this
    // property, even when a cached image is drawn at once.
    m_logoPreview->setProperty("logoUrl", url);
    m_logoPreview->setProperty("logoShown", true);
    if (url.isEmpty()) {
        m_logoPreview->setPixmap(icons::pixmap(u"image", look.hint, 28));
        return;
    }
    // An answer can come late. If the logo goes from A to B while A is being fetched, the property
    // holds B when A arrives, and A is dropped. The QPointer covers a label destroyed in the
    // meantime.
    const auto showImage = [label = QPointer<QLabel>(m_logoPreview), url](const QImage& image) {
        if (!label || label->property("logoUrl").toString() != url)
            return;
        if (image.isNull()) {
            label->setPixmap(icons::pixmap(u"broken_image", theme::ZeryaTheme::current().hint, 28));
            return;
        }
        // Fits the image in the square without distorting it: 128 by 64 becomes 64 by 32, centred
        // by the label's alignment.
        label->setPixmap(QPixmap::fromImage(image.scaled(kInvoiceLogoPreview, kInvoiceLogoPreview,
                                                         Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    };
    auto& cache = services::ImageCache::instance();
    // An image already in the cache is drawn straight away, without passing through the
    // placeholder. The lookup and the fetch below ask for the same size.
    if (auto hit = cache.cached(QUrl(url), kInvoiceLogoPreview * 2)) {
        showImage(*hit);
        return;
    }
    // The placeholder stays until the fetch answers, with the logo or with the broken image glyph.
    m_logoPreview->setPixmap(icons::pixmap(u"image", look.hint, 28));
    cache.fetch(QUrl(url), kInvoiceLogoPreview * 2, m_logoPreview, showImage);
}

// Brings the page in line with the current state: called after a change in the controller, a
// change of the VAT switch or mode, and the end of load(). It does not write to the input fields,
// so text being typed is not lost when an upload or a save ends.
void InvoiceSettingsScreen::refresh()
{
    if (!m_stack)
        return;
    // A loaded record wins over a read error, so a failure that comes while a record is held does
    // not take the form away. With neither, the ring shows.
    m_stack->setCurrentIndex(loaded() ? 2 : readFailed() ? 1 : 0);
    // The controller is not tested here because the constructor creates it before m_stack, which
    // was tested above.
    m_readMessage->setText(m_controleur->readError());

    const bool hasLogo = !logoUrl().trimmed().isEmpty();
    m_logoPick->setText(hasLogo ? QStringLiteral("Remplacer") : QStringLiteral("Choisir"));
    // Choosing and removing are both blocked during an upload, so that the logo is not changed by
    // two actions at once.
    m_logoPick->setEnabled(!uploading());
    m_logoRemove->setVisible(hasLogo);
    m_logoRemove->setEnabled(!uploading());
    refreshLogo();

    // This hides the fields without clearing them: switching VAT off and on again brings back the
    // rate and the mode.
    m_tvaBlock->setVisible(m_tvaEnabled);
    // A mode other than "produit" gets the text of the single rate.
    m_tvaHint->setText(m_tvaMode == u"produit"
                           ? QStringLiteral("Ce taux s'applique aux articles dont la fiche n'en précise aucun. Un "
                                            "article à 0 % reste exonéré.")
                           : QStringLiteral("Ce taux s'applique à tous les articles."));

    m_templatePick->setEnabled(!loadingTemplates());
    m_templateRing->setVisible(loadingTemplates());
    // Disabled while a save runs, in step with the guard in save(), and the ring beside it shows
    // that work is going on.
    m_saveButton->setEnabled(!saving());
    m_saveRing->setVisible(saving());
    // Emitted after the widgets are set, so that a listener finds the page already up to date.
    emit changed();
}

} // namespace zerya::ui
