/*
 * Builds the company's contract settings form and keeps the stored values out of it: a
 * ContractSettingsController holds them and the panel mirrors it. Button handlers hand the
 * controller a picture, a drawing, a template or the typed name, and return at once while it is
 * busy. Its signals come back the other way: changed redraws the form, loaded fills the name,
 * stampChanged repaints the preview, failed shows a message and saved closes the sheet. The
 * signals are connected before the widgets they touch exist, so loading has to start last in the
 * constructor.
 */
#include "contracts/ui/contract_settings_sheet.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contracts/ui/contract_ui_parts.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zone_de_signature.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// A cancelled dialog gives an empty string, which pickStamp takes as no choice.
QString contractSettingsPickPath(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir le cachet"), QString(),
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
}

} // namespace

ContractSettingsPanel::ContractSettingsPanel(ContractSettingsDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("contractSettingsSheet"));
    // Calling an empty std::function throws std::bad_function_call, so both gaps are filled here,
    // before a button can reach them. A function given by the caller is kept.
    if (!m_deps.pickImagePath)
        m_deps.pickImagePath = contractSettingsPickPath;
    if (!m_deps.drawSignature)
        m_deps.drawSignature = [](QWidget* context) { return dessinerUneSignature(context); };
    m_controller = new state::ContractSettingsController(m_deps, this);
    // These lambdas use m_stack, m_signatory and m_stampPreview only when a signal arrives. A
    // signal sent before the widgets below are built would go through null pointers.
    connect(m_controller, &state::ContractSettingsController::changed, this, [this] { redraw(); });
    connect(m_controller, &state::ContractSettingsController::loaded, this,
            [this](const QString& signatoryName) { m_signatory->setText(signatoryName); });
    connect(m_controller, &state::ContractSettingsController::stampChanged, this, [this] { showStamp(); });
    connect(m_controller, &state::ContractSettingsController::saved, this, [this] { onSaved(); });
    connect(m_controller, &state::ContractSettingsController::failed, this,
            [this](const QString& text) { SnackBar::showMessage(this, text, SnackKind::Failure); });
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The order of insertion matters: redraw selects index 0 for the progress ring and index 1 for
    // the form.
    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack);
    auto* loading = new QWidget(m_stack);
    loading->setObjectName(QStringLiteral("contractSettingsLoading"));
    loading->setFixedHeight(160);
    (new QVBoxLayout(loading))->addWidget(new ProgressRing(28, 3, loading), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);

    auto* body = new QWidget(m_stack);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    col->setSpacing(theme::space::m);
    auto* title = new QLabel(QStringLiteral("Cachet et signature de l'entreprise"), body);
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    col->addWidget(title);
    auto* intro = new QLabel(QStringLiteral("Posés D'AVANCE sur chaque contrat émis : le client, lui, signe via son "
                                            "lien — dessin ou image, une seule fois."),
                             body);
    intro->setWordWrap(true);
    setContractHint(intro);
    col->addWidget(intro);

    auto* stampRow = new QHBoxLayout;
    m_stampPreview = new QLabel(body);
    m_stampPreview->setObjectName(QStringLiteral("contractSettingsStamp"));
    m_stampPreview->setFixedSize(120, 80);
    m_stampPreview->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::styleWith(m_stampPreview, [](const theme::ThemeData& t) {
        return QStringLiteral("border:1px solid %1;border-radius:%2px;")
            .arg(theme::css(t.divider))
            .arg(theme::radius::m);
    });
    stampRow->addWidget(m_stampPreview);
    auto* buttons = new QVBoxLayout;
    m_pick = new QPushButton(QStringLiteral("Choisir le cachet (PNG)"), body);
    setContractIcon(m_pick, u"upload", 18);
    m_pick->setObjectName(QStringLiteral("contractSettingsPick"));
    connect(m_pick, &QPushButton::clicked, this, [this] { QCoro::connect(pickStamp(), this, [] {}); });
    buttons->addWidget(m_pick);
    m_draw = new QPushButton(QStringLiteral("Signer en dessinant"), body);
    setContractIcon(m_draw, u"gesture", 18);
    m_draw->setObjectName(QStringLiteral("contractSettingsDraw"));
    // The returned task is dropped on purpose: a QCoro task starts running when it is called and
    // goes on without its handle.
    connect(m_draw, &QPushButton::clicked, this, [this] { drawStamp(); });
    buttons->addWidget(m_draw);
    stampRow->addLayout(buttons, 1);
    col->addLayout(stampRow);

    m_signatory = new QLineEdit(body);
    m_signatory->setObjectName(QStringLiteral("contractSettingsSignatory"));
    m_signatory->setPlaceholderText(QStringLiteral("Nom du signataire de l'entreprise"));
    m_signatory->setAccessibleName(QStringLiteral("Nom du signataire de l'entreprise"));
    col->addWidget(m_signatory);

    // The blank subtitle only holds the place until redraw writes the template's name or the hint.
    m_templateRow = new ContractRow(QStringLiteral("contractSettingsTemplate"), u"chat", QColor(),
                                    QStringLiteral("Modèle WhatsApp des contrats"), QStringLiteral(" "), body);
    connect(m_templateRow, &QPushButton::clicked, this, [this] { pickWaTemplate(); });
    col->addWidget(m_templateRow);

    m_save = new QPushButton(QStringLiteral("Enregistrer"), body);
    m_save->setObjectName(QStringLiteral("contractSettingsSave"));
    theme::ZeryaTheme::makeRaised(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    col->addWidget(m_save);
    m_stack->addWidget(body);

    // The first redraw matches the widgets to the controller's starting state. Loading comes after
    // it, once there is a widget behind every signal handler.
    redraw();
    m_controller->load();
}

ContractSettingsPanel::~ContractSettingsPanel() = default;

// Brings the buttons, the page and the template row in line with the controller. The signatory
// field is left out, so a changed signal does not overwrite what the user is typing; only loaded
// writes there.
void ContractSettingsPanel::redraw()
{
    const bool busy = m_controller->isBusy();
    const models::ContractSettings& settings = m_controller->settings();
    m_stack->setCurrentIndex(m_controller->isLoading() ? 0 : 1);
    m_pick->setEnabled(!busy);
    m_draw->setEnabled(!busy);
    m_templateRow->setEnabled(!busy);
    m_save->setEnabled(!busy);
    m_save->setText(busy ? QStringLiteral("…") : QStringLiteral("Enregistrer"));
    // With a template named "contrat" in language "fr" the row reads "contrat · fr"; with no name
    // it explains why one is needed.
    m_templateRow->subtitleLabel()->setText(
        settings.templateName.isEmpty()
            ? QStringLiteral("À choisir : c'est lui qui porte le lien de signature et le fichier signé hors fenêtre "
                             "de 24 h.")
            : settings.templateName + QStringLiteral(" · ") + settings.templateLang);
}

void ContractSettingsPanel::showStamp()
{
    const std::optional<QByteArray>& bytes = m_controller->stamp();
    // Absent bytes and bytes that cannot be decoded both end as a null image, so one test below
    // sends both to the placeholder icon.
    QImage image = bytes ? QImage::fromData(*bytes) : QImage();
    if (image.isNull()) {
        m_stampPreview->setPixmap(icons::pixmap(u"approval", theme::ZeryaTheme::current().hint, 36));
        return;
    }
    // The label is 120 by 80, so the picture gets 112 by 72 and stays clear of the border. A 600
    // by 200 stamp is limited by its width and becomes 112 by 37.
    m_stampPreview->setPixmap(QPixmap::fromImage(
        image.scaled(m_stampPreview->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QCoro::Task<void> ContractSettingsPanel::pickStamp()
{
    if (isBusy())
        co_return;
    // Taken before the dialog opens, because a QPointer turns null when the panel is deleted while
    // a raw this would dangle.
    const QPointer<ContractSettingsPanel> self(this);
    const QString path = m_deps.pickImagePath(this);
    endIfGone(self); // the dialog's own loop may have closed the sheet
    if (path.isEmpty())
        co_return;
    // A picked file is handed over with detourerLeFond as its processing step; drawStamp sends its
    // bytes without one.
    co_await m_controller->uploadPicture(path, detourerLeFond);
}

QCoro::Task<void> ContractSettingsPanel::drawStamp()
{
    if (isBusy())
        co_return;
    auto drawing = m_deps.drawSignature(this);
    // The user may close the sheet while drawing, and the lines after this wait use the panel's
    // members, so the wait is tied to the panel.
    const std::optional<QByteArray> drawn = co_await guarded(this, std::move(drawing));
    // An empty optional means no drawing was made, and the current stamp stays.
    if (!drawn)
        co_return;
    co_await m_controller->uploadStamp(*drawn);
}

QCoro::Task<void> ContractSettingsPanel::pickWaTemplate()
{
    if (isBusy())
        co_return;
    const QList<models::WhatsAppTemplate> approved = co_await m_controller->approvedTemplates();
    // Leaving here also protects approved.first() below, which must not be called on an empty
    // list.
    if (approved.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp."));
        co_return;
    }
    // The list is captured by value, so the rows and the lookup after the wait use the same order
    // and index i means the same template in both.
    SheetBuilder builder = [approved](ZeryaSheet& sheet) -> QWidget* {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("contractSettingsTemplatePicker"));
        auto* col = new QVBoxLayout(list);
        col->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        for (int i = 0; i < approved.size(); ++i) {
            auto* row = new ContractRow(QStringLiteral("contractSettingsTemplateChoice"), u"description", QColor(),
                                        approved.at(i).name(), approved.at(i).language(), list);
            // The sheet is also the context of the connection, which therefore ends with it and
            // cannot call a deleted sheet.
            QObject::connect(row, &QPushButton::clicked, &sheet, [&sheet, i] { sheet.pop(i); });
            col->addWidget(row);
        }
        return list;
    };
    SheetOptions options;
    options.useSafeArea = true;
    auto picking = showZeryaSheet(this, builder, options);
    const QVariant chosen = co_await guarded(this, std::move(picking));
    // The test is on validity, not on the number: row 0 is a real choice, while closing the sheet
    // without one gives an invalid QVariant.
    if (!chosen.isValid())
        co_return;
    m_controller->chooseTemplate(approved.value(chosen.toInt(), approved.first()));
}

QCoro::Task<void> ContractSettingsPanel::save()
{
    if (isBusy())
        co_return;
    // Only the name travels from the form; the stamp and the template already went to the
    // controller when they were chosen. Success and failure are reported through its signals.
    co_await m_controller->save(m_signatory->text());
}

void ContractSettingsPanel::onSaved()
{
    ZeryaSheet* sheet = ZeryaSheet::of(this);
    // The message is placed on the sheet's parent because the sheet is popped just below and would
    // take its own children with it. Outside a sheet, the panel hosts the message itself.
    QWidget* over = sheet && sheet->parentWidget() ? sheet->parentWidget() : this;
    SnackBar::showMessage(over, QStringLiteral("Réglages des contrats enregistrés ✅"), SnackKind::Success, 4000);
    if (sheet)
        sheet->pop(true);
}

QCoro::Task<void> ContractSettingsSheet::show(QWidget* context, ContractSettingsDeps deps)
{
    // The builder owns a copy of the dependencies, and the new panel takes another, so neither
    // relies on the caller's object.
    SheetBuilder builder = [deps](ZeryaSheet&) -> QWidget* { return new ContractSettingsPanel(deps); };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    // The sheet's result is dropped, so a caller cannot tell a save, which pops true, from a plain
    // close.
    Q_UNUSED(closed);
}

} // namespace zerya::ui
