/*
 * Builds the content of two choice sheets, assignment and status. Each public function returns a
 * builder that makes its widgets when it is handed a sheet. The builder starts from a titled
 * column and stacks clickable rows in it, and a click on a row pops the sheet with that row's
 * value, which is how the choice gets out.
 */
#include "inbox/ui/bulk_choice_sheet.h"

#include "common/theme/zerya_theme.h"
#include "inbox/ui/inbox_selection.h"
#include "widgets/basics/material_icons.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// A row of a choice sheet: icon, label, and the value the sheet closes with.
QPushButton* sheetRow(ZeryaSheet& sheet, QWidget* parent, const QString& objectName, const QIcon& icon,
                      const QString& label, const QVariant& value)
{
    auto* b = new QPushButton(icon, label, parent);
    b->setObjectName(objectName);
    b->setFlat(true);
    b->setIconSize(QSize(28, 28));
    b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:%1px %2px;border:none;}")
                         .arg(theme::space::s)
                         .arg(theme::space::l));
    // The sheet is also the connection's context object, so the connection ends with it and the
    // captured reference is not used after the sheet is gone.
    QObject::connect(b, &QPushButton::clicked, &sheet, [&sheet, value] { sheet.pop(value); });
    return b;
}

QWidget* sheetColumn(const QString& title)
{
    auto* w = new QWidget;
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, theme::space::m, 0, theme::space::m);
    auto* t = new QLabel(title, w);
    t->setObjectName(QStringLiteral("sheetTitle"));
    QFont f = t->font();
    f.setBold(true);
    f.setPixelSize(theme::text::subtitle);
    t->setFont(f);
    // The right margin keeps the title off the sheet's close button.
    t->setContentsMargins(theme::space::l, 0, theme::space::xxl + theme::space::s, theme::space::s);
    lay->addWidget(t);
    return w;
}

// Drawn at 28 by 28, the icon size set in sheetRow, so member avatars and the 24 px glyph icons
// share one slot.
QPixmap letterAvatar(const QString& letter)
{
    QPixmap pm(28, 28);
    // A new QPixmap holds undefined pixels; without this fill the corners around the circle could
    // show garbage.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = theme::brandRed();
    tint.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(pm.rect());
    p.setPen(theme::brandRed());
    QFont f;
    f.setPixelSize(theme::text::label);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, letter);
    return pm;
}

} // namespace

SheetBuilder BulkChoiceSheet::assign(int n, QList<data::TeamMember> members, QString myUid)
{
    // The list and uid are moved into the closure because the builder runs after assign() has
    // returned.
    return [n, members = std::move(members), myUid = std::move(myUid)](ZeryaSheet& sheet) -> QWidget* {
        QWidget* w = sheetColumn(bulk_texts::assignTitle(n));
        // Added ahead of the loop, so this row is there even when the member list is empty.
        w->layout()->addWidget(sheetRow(sheet, w, QStringLiteral("assignNone"),
                                        icons::icon(u"person_off", theme::brandRed(), 24),
                                        QStringLiteral("Non assignée"), QStringLiteral("")));
        for (const auto& m : members)
            w->layout()->addWidget(sheetRow(sheet, w, QStringLiteral("assign:") + m.uid,
                                            QIcon(letterAvatar(bulk_texts::memberLetter(m.name))),
                                            bulk_texts::memberLabel(m.name, m.uid == myUid), m.uid));
        return w;
    };
}

SheetBuilder BulkChoiceSheet::status(int n)
{
    return [n](ZeryaSheet& sheet) -> QWidget* {
        QWidget* w = sheetColumn(bulk_texts::statusTitle(n));
        // Read when the sheet is built, so a status added to bulkStatusChoices() gets its row
        // without a change here.
        for (const auto& s : bulkStatusChoices())
            w->layout()->addWidget(sheetRow(sheet, w, QStringLiteral("status:") + s.key,
                                            icons::icon(s.icon, theme::brandRed(), 24), s.label, s.key));
        return w;
    };
}

} // namespace zerya::ui
