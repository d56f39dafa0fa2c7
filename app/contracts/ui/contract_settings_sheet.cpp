#include "contracts/ui/contract_settings_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/cloud/storage_media.h"
#include "common/documents/logo_cache.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "contracts/data/contract_paths.h"
#include "contracts/ui/contract_ui_parts.h"
#include "templates/data/template_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zone_de_signature.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kContractStampSide = 800;

QString contractSettingsPickPath(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir le cachet"), QString(),
                                        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
}

// The user's picture, fitted within 800 x 800 and re-encoded; none when it is no picture.
std::optional<QByteArray> contractSettingsFitStamp(const QByteArray& raw)
{
    QImage image = QImage::fromData(raw);
    if (image.isNull())
        return std::nullopt;
    if (image.width() > kContractStampSide || image.height() > kContractStampSide)
        image = image.scaled(kContractStampSide, kContractStampSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 92);
    return out;
}

} // namespace

ContractSettingsPanel::ContractSettingsPanel(ContractSettingsDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("contractSettingsSheet"));
    if (!m_deps.pickImagePath)
        m_deps.pickImagePath = contractSettingsPickPath;
    if (!m_deps.drawSignature)
        m_deps.drawSignature = [](QWidget* context) { return dessinerUneSignature(context); };
    if (!m_deps.upload)
        m_deps.upload = [](QByteArray bytes, QString fileName, QString folder, QString contentType, QString tenantId) {
            return services::uploadConfigMedia(std::move(bytes), std::move(fileName), std::move(folder),
                                               std::move(contentType), std::move(tenantId));
        };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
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
    connect(m_draw, &QPushButton::clicked, this, [this] { drawStamp(); });
    buttons->addWidget(m_draw);
    stampRow->addLayout(buttons, 1);
    col->addLayout(stampRow);

    m_signatory = new QLineEdit(body);
    m_signatory->setObjectName(QStringLiteral("contractSettingsSignatory"));
    m_signatory->setPlaceholderText(QStringLiteral("Nom du signataire de l'entreprise"));
    m_signatory->setAccessibleName(QStringLiteral("Nom du signataire de l'entreprise"));
    col->addWidget(m_signatory);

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

    redraw();
    load();
}

ContractSettingsPanel::~ContractSettingsPanel() = default;

void ContractSettingsPanel::redraw()
{
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    m_pick->setEnabled(!m_busy);
    m_draw->setEnabled(!m_busy);
    m_templateRow->setEnabled(!m_busy);
    m_save->setEnabled(!m_busy);
    m_save->setText(m_busy ? QStringLiteral("…") : QStringLiteral("Enregistrer"));
    m_templateRow->subtitleLabel()->setText(
        m_settings.templateName.isEmpty()
            ? QStringLiteral("À choisir : c'est lui qui porte le lien de signature et le fichier signé hors fenêtre "
                             "de 24 h.")
            : m_settings.templateName + QStringLiteral(" · ") + m_settings.templateLang);
}

QCoro::Task<void> ContractSettingsPanel::load()
{
    const std::shared_ptr<const data::ContractRepository> repository = m_deps.repository;
    auto fetching = repository->fetchSettings();
    const Attempt<models::ContractSettings> read = co_await attempt(this, std::move(fetching));
    if (read) {
        m_settings = *read;
        m_signatory->setText(read->signatoryName);
    }
    m_loading = false;
    redraw();
    co_await showStamp();
}

QCoro::Task<void> ContractSettingsPanel::showStamp()
{
    const QString url = m_settings.stampUrl;
    std::optional<QByteArray> bytes;
    if (!url.isEmpty()) {
        auto fetching = documents::fetchLogo(url);
        bytes = co_await guarded(this, std::move(fetching));
    }
    if (url != m_settings.stampUrl)
        co_return;
    QImage image = bytes ? QImage::fromData(*bytes) : QImage();
    if (image.isNull()) {
        m_stampPreview->setPixmap(icons::pixmap(u"approval", theme::ZeryaTheme::current().hint, 36));
        co_return;
    }
    m_stampPreview->setPixmap(QPixmap::fromImage(
        image.scaled(m_stampPreview->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QCoro::Task<void> ContractSettingsPanel::pickStamp()
{
    if (m_busy)
        co_return;
    const QPointer<ContractSettingsPanel> self(this);
    const QString path = m_deps.pickImagePath(this);
    endIfGone(self); // the dialog's own loop may have closed the sheet
    if (path.isEmpty())
        co_return;
    // Read on the pool: a slow disk or a large file leaves the window free; the sheet stays busy meanwhile.
    m_busy = true;
    redraw();
    const Attempt<QByteArray> raw = co_await attempt(this, services::lireFichier(path));
    const std::optional<QByteArray> picked = raw ? contractSettingsFitStamp(*raw) : std::nullopt;
    if (!picked) {
        m_busy = false;
        redraw();
        co_return;
    }
    co_await uploadStamp(detourerLeFond(*picked));
}

QCoro::Task<void> ContractSettingsPanel::drawStamp()
{
    if (m_busy)
        co_return;
    auto drawing = m_deps.drawSignature(this);
    const std::optional<QByteArray> drawn = co_await guarded(this, std::move(drawing));
    if (!drawn)
        co_return;
    co_await uploadStamp(*drawn);
}

QCoro::Task<void> ContractSettingsPanel::uploadStamp(QByteArray png)
{
    const QPointer<ContractSettingsPanel> self(this);
    m_busy = true;
    redraw();
    std::optional<QString> url;
    try {
        url = co_await m_deps.upload(png, QStringLiteral("cachet.png"), cloudpath::kContractsStorageFolder,
                                     QStringLiteral("image/png"), m_deps.repository->tenantId());
    } catch (...) {
        // Logged even once the sheet is gone.
        zlog("[CONTRATS]", QStringLiteral("cachet non envoyé — ") + errorText(std::current_exception()));
    }
    endIfGone(self);
    if (url)
        m_settings.stampUrl = *url;
    m_busy = false;
    redraw();
    co_await showStamp();
}

QCoro::Task<void> ContractSettingsPanel::pickWaTemplate()
{
    if (m_busy)
        co_return;
    const QPointer<ContractSettingsPanel> self(this);
    m_busy = true;
    redraw();
    QList<models::WhatsAppTemplate> approved;
    try {
        QList<models::WhatsAppTemplate> all;
        if (m_deps.listTemplates) {
            all = co_await m_deps.listTemplates();
        } else {
            const data::TemplateRepository templates;
            all = co_await templates.list();
        }
        for (const models::WhatsAppTemplate& t : std::as_const(all))
            if (t.status().toUpper() == QLatin1String("APPROVED"))
                approved << t;
        std::stable_sort(approved.begin(), approved.end(),
                         [](const models::WhatsAppTemplate& a, const models::WhatsAppTemplate& b) {
                             return a.name() < b.name();
                         });
    } catch (...) {
        approved.clear();
    }
    endIfGone(self);
    m_busy = false;
    redraw();
    if (approved.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp."));
        co_return;
    }
    SheetBuilder builder = [approved](ZeryaSheet& sheet) -> QWidget* {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("contractSettingsTemplatePicker"));
        auto* col = new QVBoxLayout(list);
        col->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        for (int i = 0; i < approved.size(); ++i) {
            auto* row = new ContractRow(QStringLiteral("contractSettingsTemplateChoice"), u"description", QColor(),
                                        approved.at(i).name(), approved.at(i).language(), list);
            QObject::connect(row, &QPushButton::clicked, &sheet, [&sheet, i] { sheet.pop(i); });
            col->addWidget(row);
        }
        return list;
    };
    SheetOptions options;
    options.useSafeArea = true;
    auto picking = showZeryaSheet(this, builder, options);
    const QVariant chosen = co_await guarded(this, std::move(picking));
    if (!chosen.isValid())
        co_return;
    const models::WhatsAppTemplate picked = approved.value(chosen.toInt(), approved.first());
    m_settings.templateName = picked.name();
    m_settings.templateLang = picked.language().isEmpty() ? QStringLiteral("fr") : picked.language();
    redraw();
}

QCoro::Task<void> ContractSettingsPanel::save()
{
    if (m_busy)
        co_return;
    m_busy = true;
    redraw();
    models::ContractSettings settings = m_settings;
    settings.signatoryName = m_signatory->text();
    const std::shared_ptr<const data::ContractRepository> repository = m_deps.repository;
    auto saving = repository->saveSettings(settings);
    const Attempt<void> saved = co_await attempt(this, std::move(saving));
    if (saved) {
        m_busy = false;
        ZeryaSheet* sheet = ZeryaSheet::of(this);
        QWidget* over = sheet && sheet->parentWidget() ? sheet->parentWidget() : this;
        SnackBar::showMessage(over, QStringLiteral("Réglages des contrats enregistrés ✅"), SnackKind::Success, 4000);
        if (sheet)
            sheet->pop(true);
        co_return;
    }
    SnackBar::showMessage(this, QStringLiteral("Échec : ") + errorText(saved.error()), SnackKind::Failure);
    m_busy = false;
    redraw();
}

QCoro::Task<void> ContractSettingsSheet::show(QWidget* context, ContractSettingsDeps deps)
{
    SheetBuilder builder = [deps](ZeryaSheet&) -> QWidget* { return new ContractSettingsPanel(deps); };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
