/*
 * Turns a help subject into a column of labels and shows it in a sheet when the toolbar button is
 * clicked. feuilleAide lays out the header, the introduction, the blocks and a closing sentence,
 * with two local helpers for a wrapped text and for a bulleted line. afficherLAide hands that
 * content to showZeryaSheet through a builder and waits for the sheet to end. The widgets are
 * parented as they are made, so they go away with the sheet.
 */
#include "agent/ui/bouton_aide.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* feuilleAideTexte(const QString& text, QWidget* parent, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Without this Qt guesses the format: a text holding "<b>" would be read as markup instead of
    // being shown as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* feuilleAidePuce(const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("aideBullet"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::space::s);
    auto* dot = new QWidget(row);
    dot->setObjectName(QStringLiteral("aideBulletDot"));
    dot->setFixedSize(6, 6);
    theme::ZeryaTheme::styleWith(dot, [](const theme::ThemeData& t) {
        return QStringLiteral("background: %1; border-radius: 3px;").arg(t.primary.name());
    });
    // The dot has a column of its own with a stretch below it, so it stays beside the first line
    // when the text wraps over several.
    auto* dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, theme::space::helpDotDrop, 0, 0); // level with the first line
    dotColumn->addWidget(dot);
    dotColumn->addStretch(1);
    layout->addLayout(dotColumn);
    layout->addWidget(feuilleAideTexte(text, row, QStringLiteral("aideBulletText")), 1);
    return row;
}

} // namespace

QWidget* feuilleAide(const models::SujetAide& sujet, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("aideSheet"));
    auto* column = new QVBoxLayout(page);
    // The sides stay at zero here because the header and the body each bring their own insets.
    column->setContentsMargins(0, 0, 0, theme::space::xl);
    column->setSpacing(0);
    column->addWidget(new SheetHeader(sujet.titre, {}, {}, SheetHeader::standardInsets(), page));

    auto* body = new QVBoxLayout;
    // Level with the header's title.
    body->setContentsMargins(theme::space::sheetInset, theme::space::s, theme::space::sheetInset, 0);
    body->setSpacing(theme::space::s);
    body->addWidget(feuilleAideTexte(sujet.intro, page, QStringLiteral("aideIntro")));
    for (const models::BlocAide& bloc : sujet.blocs) {
        body->addSpacing(theme::space::m);
        auto* title = feuilleAideTexte(bloc.titre.toUpper(), page, QStringLiteral("aideBlockTitle"));
        // font() gives a read-only reference, so a copy is changed and set back; the label keeps
        // its family and other traits.
        QFont font = title->font();
        font.setPixelSize(theme::text::hint);
        font.setWeight(QFont::ExtraBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        title->setFont(font);
        theme::ZeryaTheme::styleWith(title, [](const theme::ThemeData& t) {
            return QStringLiteral("color: %1;").arg(t.primary.name());
        });
        body->addWidget(title);
        // Paragraphs come before bullets in each block; an empty list adds nothing.
        for (const QString& paragraph : bloc.paragraphes)
            body->addWidget(feuilleAideTexte(paragraph, page, QStringLiteral("aideParagraph")));
        for (const QString& bullet : bloc.puces)
            body->addWidget(feuilleAidePuce(bullet, page));
    }
    body->addSpacing(theme::space::l);
    auto* closing = feuilleAideTexte(
        QStringLiteral("Rien de ce qui est proposé ici ne s'applique tant que vous ne l'avez pas retenu."), page,
        QStringLiteral("aideClosing"));
    QFont italic = closing->font();
    italic.setItalic(true);
    closing->setFont(italic);
    theme::ZeryaTheme::styleWith(closing, [](const theme::ThemeData& t) {
        return QStringLiteral("color: %1;").arg(t.hint.name());
    });
    body->addWidget(closing);
    column->addLayout(body);
    // Takes up spare height, so that a short subject stays at the top instead of spreading out.
    column->addStretch(1);
    return page;
}

QCoro::Task<void> afficherLAide(QWidget* context)
{
    // The sheet is the parent of the content and therefore owns it.
    SheetBuilder builder = [](ZeryaSheet& sheet) -> QWidget* {
        return feuilleAide(models::sujetApprentissage(), &sheet);
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.closeButton = false; // the header has its own
    QCoro::Task<QVariant> shown = showZeryaSheet(context, std::move(builder), options);
    co_await std::move(shown);
}

BoutonAide::BoutonAide(models::SujetAide sujet, QWidget* parent) : QToolButton(parent), m_sujet(std::move(sujet))
{
    setObjectName(QStringLiteral("boutonAide"));
    setAutoRaise(true);
    setToolTip(QStringLiteral("À quoi ça sert ?"));
    setCursor(Qt::PointingHandCursor);
    // The colour is drawn into the icon, so the icon has to be made again for another theme; hence
    // a callback rather than a single setIcon.
    theme::ZeryaTheme::follow(this, [this] {
        setIcon(icons::icon(QStringLiteral("help_outline"), theme::ZeryaTheme::current().appBarForeground, 22));
    });
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without being awaited.
    connect(this, &QToolButton::clicked, this, [this] { afficherLAide(this); });
}

} // namespace zerya::ui
