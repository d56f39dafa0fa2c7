/*
 * Builds the report form and turns its state into a ReportAnswer for the caller that awaits
 * show(). show() opens a ZeryaSheet whose builder creates the form; the send button pops the sheet
 * with answer(), the cancel button pops it without a value, and show() maps the result back to an
 * optional. The checked reason drives both redraw(), which enables sending, and answer(), which
 * gives nothing without one.
 */
#include "conversation/ui/report_sheet.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr double kReportStartShare = 0.72;
constexpr int kPrecisionLines = 3;

// Changes a copy of the label's font, then puts it back; wrapping lets a long contact name take
// several lines.
QLabel* boldLabel(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(pixelSize);
    label->setFont(f);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The position in this list is also the radio button's id and the number in its object name, and
// answer() uses it to get the text back. Reordering moves those together; rewording changes the
// motif callers receive.
const QStringList& ReportSheet::motifs()
{
    static const QStringList list{
        QStringLiteral("Contenu choquant ou violent"),    QStringLiteral("Harcèlement ou insultes"),
        QStringLiteral("Arnaque ou tentative de fraude"), QStringLiteral("Contenu à caractère sexuel"),
        QStringLiteral("Publicité non sollicitée (spam)"), QStringLiteral("Autre"),
    };
    return list;
}

ReportSheet::ReportSheet(const QString& contactName, ZeryaSheet* sheet, QWidget* parent)
    : QWidget(parent), m_sheet(sheet)
{
    setObjectName(QStringLiteral("reportSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The body follows the viewport's width, so wrapped labels reflow, and it scrolls when the
    // sheet is lower than the form.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    layout->setSpacing(theme::space::s);

    auto* titleRow = new QHBoxLayout;
    auto* flag = new QLabel(body);
    flag->setPixmap(icons::pixmap(u"flag", theme::brandRed(), 22));
    titleRow->addWidget(flag);
    auto* title = boldLabel(QStringLiteral("Signaler ") + contactName, 17, body);
    title->setObjectName(QStringLiteral("reportTitle"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    layout->addWidget(sheetHint(
        QStringLiteral("Votre administrateur recevra ce signalement avec la conversation. Rien n'est supprimé."), body));

    layout->addWidget(boldLabel(QStringLiteral("Motif"), 13, body));
    m_motifs = new QButtonGroup(this);
    for (int i = 0; i < motifs().size(); ++i) {
        auto* choice = new QRadioButton(motifs()[i], body);
        choice->setObjectName(QStringLiteral("reportMotif%1").arg(i));
        // The explicit id matters: without it QButtonGroup hands out ids from -2 downwards, which
        // redraw() and answer() would read as no choice.
        m_motifs->addButton(choice, i);
        layout->addWidget(choice);
    }
    connect(m_motifs, &QButtonGroup::idClicked, this, [this] { redraw(); });

    layout->addWidget(sheetCaption(QStringLiteral("Précision (facultatif)"), body));
    m_note = new QPlainTextEdit(body);
    m_note->setObjectName(QStringLiteral("reportNote"));
    m_note->setPlaceholderText(QStringLiteral("Ce qui s'est passé, en une phrase"));
    const int line = m_note->fontMetrics().lineSpacing();
    // Room for the lines plus the frame: with a line spacing of 16 and a frame of 1, 3 * 16 + 2 *
    // 1 + 8 = 58 pixels.
    m_note->setFixedHeight(kPrecisionLines * line + 2 * m_note->frameWidth() + 8);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        if (text.size() > kNoteMaxLength) {
            // Setting the text fires textChanged again, but the second pass sees 500 characters
            // and stops. It also sends the cursor to the start, hence the move to the end.
            m_note->setPlainText(text.left(kNoteMaxLength));
            m_note->moveCursor(QTextCursor::End);
        }
    });
    layout->addWidget(m_note);

    m_bloquer = new QCheckBox(QStringLiteral("Bloquer aussi ce contact"), body);
    m_bloquer->setObjectName(QStringLiteral("reportBloquer"));
    m_bloquer->setChecked(true);
    layout->addWidget(m_bloquer);
    layout->addWidget(
        sheetHint(QStringLiteral("Il quitte votre boîte de réception et ne peut plus vous alerter"), body));

    m_envoyer = new QPushButton(icons::icon(u"send", theme::onBrandRed(), 18), QStringLiteral("Envoyer le signalement"),
                                body);
    m_envoyer->setObjectName(QStringLiteral("reportEnvoyer"));
    m_envoyer->setMinimumHeight(46);
    // The first arg() call fills %1 to %3 with the colours, so the radius of the second lands in
    // %4.
    m_envoyer->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:%4px;}"
                                            "QPushButton:disabled{background:%3;}")
                                 .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()),
                                      theme::css(theme::brandRed(0.38)))
                                 .arg(theme::radius::m));
    connect(m_envoyer, &QPushButton::clicked, this, [this] {
        // Without a reason or a sheet the click does nothing.
        if (const auto result = answer(); result && m_sheet)
            m_sheet->pop(QVariant::fromValue(*result));
    });
    layout->addWidget(m_envoyer);

    auto* annuler = new QPushButton(QStringLiteral("Annuler"), body);
    annuler->setObjectName(QStringLiteral("reportAnnuler"));
    annuler->setFlat(true);
    connect(annuler, &QPushButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->pop();
    });
    layout->addWidget(annuler);
    layout->addStretch(1);
    // Comes last because it needs m_envoyer; with no reason checked yet, sending starts disabled.
    redraw();
}

std::optional<ReportAnswer> ReportSheet::answer() const
{
    const int chosen = m_motifs->checkedId();
    if (chosen < 0)
        return std::nullopt;
    return ReportAnswer{m_bloquer->isChecked(), motifs()[chosen], m_note->toPlainText().trimmed()};
}

void ReportSheet::redraw()
{
    m_envoyer->setEnabled(m_motifs->checkedId() >= 0);
}

QCoro::Task<std::optional<ReportAnswer>> ReportSheet::show(QWidget* parent, QString contactName)
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.heightRange = std::make_pair(0.45, 0.95);
    // A window 1000 pixels high gives 720; without a parent the 0 leaves the sheet's initial
    // height unset.
    const int height = parent ? int(parent->window()->height() * kReportStartShare) : 0;
    SheetBuilder builder = [contactName, height](ZeryaSheet& sheet) -> QWidget* {
        if (height > 0)
            sheet.setInitialHeight(height);
        return new ReportSheet(contactName, &sheet);
    };
    const QVariant value = co_await showZeryaSheet(parent, builder, options);
    // Closing without sending yields a value that is not a ReportAnswer. It becomes nullopt here,
    // where value() would give a default answer with bloquer set.
    if (value.metaType() != QMetaType::fromType<ReportAnswer>())
        co_return std::nullopt;
    co_return value.value<ReportAnswer>();
}

} // namespace zerya::ui
