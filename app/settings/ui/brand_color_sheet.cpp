/*
 * Lets an administrator choose the brand colour from preset discs or by typing its code, and
 * writes it when the apply button is pressed. pick() and onHex() both end in m_selected, and
 * refresh() redraws the discs, preview, error and button from m_selected, m_error and m_busy, so a
 * change of state needs a refresh() to be seen. save() writes a copy of the chosen colour, then
 * emits applied() and closes the sheet, or stays open with the error. Without the right to edit or
 * a repository, just a title and a refusal are built.
 */
#include "settings/ui/brand_color_sheet.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/shared_texts.h"

#include "base/errors.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui::settings {

namespace {

const QString kBrandAdminOnly = ui::texts::reserveAdministrateur();
constexpr int kBrandDiscSize = 40;

// Half the size as radius turns the square button into a circle: 40 gives 20. HexRgb leaves out
// the alpha, and the chosen disc gets a 3px border in the ring colour while the others get none.
QString discStyle(const QColor& color, bool chosen, const QColor& ring)
{
    return QStringLiteral("QToolButton { background: %1; border-radius: %2px; border: %3; }")
        .arg(color.name(QColor::HexRgb))
        .arg(kBrandDiscSize / 2)
        .arg(chosen ? QStringLiteral("3px solid %1").arg(ring.name(QColor::HexRgb)) : QStringLiteral("none"));
}

} // namespace

QList<QColor> BrandColorSheet::presets()
{
    QList<QColor> colors;
    // fromRgba() keeps the alpha of each value, where the plain QColor constructor would drop it;
    // refresh() compares colours with their alpha.
    for (QRgb value : theme::brandColourChoices())
        colors.append(QColor::fromRgba(value));
    return colors;
}

BrandColorSheet::BrandColorSheet(QColor start, bool mayEdit, std::optional<data::BrandColorRepository> repository,
                                 QWidget* parent)
    : QWidget(parent), m_repository(std::move(repository)), m_selected(start)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, theme::space::xl);
    layout->setSpacing(theme::space::m);
    auto* title = new QLabel(QStringLiteral("Couleur de l'entreprise"), this);
    QFont bold = title->font();
    bold.setPixelSize(theme::text::title);
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    // The early return leaves m_discs empty and the other widget pointers null. That holds because
    // refresh() is first hooked up at the end of the full path, and nothing built on this one
    // calls pick(), onHex() or save().
    if (!mayEdit || !m_repository) {
        auto* refusal = new QLabel(kBrandAdminOnly, this);
        refusal->setObjectName(QStringLiteral("refusal"));
        layout->addWidget(refusal);
        return;
    }

    auto* note = new QLabel(
        QStringLiteral("Appliquée à toute l'application, aux e-mails envoyés et aux factures — immédiatement, pour "
                       "toute votre équipe."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* discs = new QHBoxLayout;
    discs->setSpacing(theme::space::s);
    int index = 0;
    // Discs are appended in the order of presets(), which refresh() relies on to match disc i with
    // colour i.
    for (const QColor& color : presets()) {
        auto* disc = new QToolButton(this);
        disc->setObjectName(QStringLiteral("preset_%1").arg(index++));
        disc->setFixedSize(kBrandDiscSize, kBrandDiscSize);
        disc->setIconSize(QSize(20, 20));
        disc->setCursor(Qt::PointingHandCursor);
        disc->setToolTip(data::brandHex(color));
        // The colour is captured by value: the loop variable refers into a temporary list that is
        // gone by the time of a click.
        connect(disc, &QToolButton::clicked, this, [this, color] { pick(color); });
        discs->addWidget(disc);
        m_discs.append(disc);
    }
    discs->addStretch();
    layout->addLayout(discs);

    auto* codeRow = new QHBoxLayout;
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFixedSize(44, 44);
    codeRow->addWidget(m_preview);
    m_hex = new QLineEdit(data::brandHex(start), this);
    m_hex->setObjectName(QStringLiteral("hexField"));
    m_hex->setPlaceholderText(theme::css(theme::infoBlue()).toUpper());
    m_hex->setAccessibleName(QStringLiteral("Code exact (charte graphique)"));
    m_hex->setToolTip(QStringLiteral("Code exact (charte graphique)"));
    // textEdited fires for the user's typing and not for setText(), so pick() can fill the field
    // without coming back through onHex().
    connect(m_hex, &QLineEdit::textEdited, this, &BrandColorSheet::onHex);
    codeRow->addWidget(m_hex, 1);
    layout->addLayout(codeRow);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    layout->addWidget(m_errorLabel);

    m_apply = new QPushButton(this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    m_apply->setMinimumHeight(44);
    // The returned task is dropped; the coroutine runs on without anyone awaiting it, and m_busy
    // keeps a second click from starting another write.
    connect(m_apply, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(m_apply);
    // The ring round the chosen disc is drawn in the text colour of the look.
    theme::ZeryaTheme::follow(this, [this] { refresh(); });
}

void BrandColorSheet::pick(const QColor& color)
{
    m_selected = color;
    m_hex->setText(data::brandHex(color));
    m_error.clear();
    refresh();
}

// Text that does not parse, such as a half-typed code, changes nothing: m_selected and the preview
// keep the last colour that did. The field itself is not rewritten, so the cursor stays where the
// user is typing.
void BrandColorSheet::onHex(const QString& text)
{
    if (const auto color = data::parseBrandHex(text)) {
        m_selected = *color;
        m_error.clear();
        refresh();
    }
}

QCoro::Task<void> BrandColorSheet::save()
{
    if (m_busy || !m_repository)
        co_return;
    m_busy = true;
    m_error.clear();
    refresh();
    // Copied before the wait, because the discs and the field stay usable during the write.
    // applied() thus reports the colour that was written, not one picked since.
    const QColor color = m_selected;
    const data::BrandColorRepository repository = *m_repository;
    const Attempt<void> saved = co_await attempt(this, repository.save(color));
    // On failure the sheet stays open with the error shown and the button enabled again, so the
    // same choice can be retried.
    if (!saved) {
        m_error = errorText(saved.error());
        m_busy = false;
        refresh();
        co_return;
    }
    m_busy = false;
    // Emitted before the sheet is popped, while this widget is still in place. ZeryaSheet::of()
    // may find no sheet, in which case nothing is closed.
    emit applied(color);
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop(true);
}

void BrandColorSheet::refresh()
{
    const QColor ring = theme::ZeryaTheme::current().onSurface;
    const QList<QColor> colors = presets();
    // Indexing both lists by i needs them equally long, which holds as both come from
    // theme::brandColourChoices().
    for (int i = 0; i < m_discs.size(); ++i) {
        // The alpha counts: a half-transparent start colour matches no opaque preset, even with
        // the same red, green and blue. A typed code equal to a preset marks its disc.
        const bool chosen = colors.at(i).rgba() == m_selected.rgba();
        m_discs.at(i)->setStyleSheet(discStyle(colors.at(i), chosen, ring));
        m_discs.at(i)->setIcon(chosen ? icons::icon(u"check", Qt::white, 20) : QIcon());
        m_discs.at(i)->setProperty("chosen", chosen);
    }
    // The preview keeps the transparency of a starting colour.
    m_preview->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                 .arg(theme::cssRgba(m_selected))
                                 .arg(theme::radius::m));
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_apply->setEnabled(!m_busy);
    m_apply->setText(m_busy ? QStringLiteral("Application…") : QStringLiteral("Appliquer cette couleur"));
    m_apply->setIcon(m_busy ? QIcon(ProgressRing::frame(16, 2, Qt::white, 0)) : icons::icon(u"palette", Qt::white, 20));
    // The button is painted without the colour's transparency, unlike the preview, so its white
    // label does not sit on a see-through background.
    QColor opaque = m_selected;
    opaque.setAlpha(255);
    m_apply->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: %2px; "
                                          "font-size: %3px; font-weight: 600; }")
                               .arg(opaque.name(QColor::HexRgb))
                               .arg(theme::radius::m)
                               .arg(theme::text::body));
}

QCoro::Task<void> BrandColorSheet::showSheet(QWidget* context, QColor start, QString tenantId, bool mayEdit)
{
    std::optional<data::BrandColorRepository> repository;
    // An empty tenant id leaves the repository unset, and the constructor then shows the refusal
    // even when mayEdit is true.
    if (!tenantId.isEmpty())
        repository.emplace(tenantId);
    // Captures by value, so the builder does not depend on this function's variables. The sheet
    // becomes the parent of the new widget and so owns it.
    SheetBuilder builder = [start, mayEdit, repository](ZeryaSheet& sheet) -> QWidget* {
        return new BrandColorSheet(start, mayEdit, repository, &sheet);
    };
    SheetOptions options;
    options.showDragHandle = true;
    options.useSafeArea = true;
    options.isScrollControlled = true;
    co_await showZeryaSheet(context, builder, options);
}

} // namespace zerya::ui::settings
