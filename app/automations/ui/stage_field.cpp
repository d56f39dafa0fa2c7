/*
 * A labelled drop-down for choosing a sale stage, with an optional icon and help text. m_value and
 * m_stages are the source, and fill() rebuilds the list from them after each change made by code.
 * A user's pick goes the other way, from the list into m_value, then to the callback and the
 * signal.
 */
#include "automations/ui/stage_field.h"

#include "automations/models/stage_choice.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zerya::ui {

// Label, help and icon serve only to build the widgets and are not kept; an empty help or icon
// adds no widget at all.
StageField::StageField(QString value, QList<models::SaleStage> stages, OnChanged onChanged, QString label,
                       QString help, QString icon, QWidget* parent)
    : QWidget(parent), m_value(std::move(value)), m_stages(std::move(stages)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("stageField"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::xxs);

    auto* title = new QLabel(label, this);
    title->setObjectName(QStringLiteral("stageFieldLabel"));
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::hint);
    column->addWidget(title);

    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("stageFieldBox"));
    // Has Qt paint the stylesheet's box on this plain QWidget. The border surrounds icon and list
    // together, which is why the list's own frame is turned off below.
    frame->setAttribute(Qt::WA_StyledBackground);
    theme::ZeryaTheme::styleWith(frame, [](const theme::ThemeData& t) {
        return QStringLiteral("#stageFieldBox { border: 1px solid %1; border-radius: %2px; }")
            .arg(theme::css(t.hint))
            .arg(theme::radius::s);
    });
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(theme::space::s, theme::space::xxs, theme::space::xs, theme::space::xxs);
    row->setSpacing(theme::space::xs);
    if (!icon.isEmpty()) {
        auto* glyph = new QLabel(frame);
        glyph->setObjectName(QStringLiteral("stageFieldIcon"));
        theme::ZeryaTheme::follow(
            glyph, [glyph, icon] { icons::setGlyph(glyph, icon, theme::ZeryaTheme::current().hint, 20); });
        row->addWidget(glyph);
    }
    m_combo = new DropDown(frame);
    m_combo->setObjectName(QStringLiteral("stageFieldCombo"));
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_combo->setFrame(false);
    row->addWidget(m_combo, 1);
    column->addWidget(frame);

    if (!help.isEmpty()) {
        auto* helpText = new QLabel(help, this);
        helpText->setObjectName(QStringLiteral("stageFieldHelp"));
        helpText->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(helpText, theme::TextRole::hint);
        helpText->setStyleSheet(QStringLiteral("font-size: %1px;").arg(theme::text::caption));
        // At most three lines.
        helpText->setMaximumHeight(QFontMetrics(helpText->font()).lineSpacing() * 3 + 2);
        column->addWidget(helpText);
    }

    fill();
    // activated is sent for a user's pick only, so fill() can change the list without notifying
    // anyone. m_value is set before the callback, so that a callback which calls setStages() keeps
    // the new pick.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QString picked = index < 0 ? QString() : m_combo->itemData(index).toString();
        m_value = picked;
        if (m_onChanged)
            m_onChanged(picked);
        emit valueChanged(picked);
    });
}

QString StageField::describe(const QString& value)
{
    return models::stage_choice::describe(value);
}

// Changes the selection silently: neither the callback nor the signal runs.
void StageField::setValue(const QString& value)
{
    m_value = value;
    fill();
}

// m_value is kept, and fill() looks for it again among the new items.
void StageField::setStages(const QList<models::SaleStage>& stages)
{
    m_stages = stages;
    fill();
}

void StageField::fill()
{
    m_combo->clear();
    // Stays -1 when nothing matches. It has to be applied after the loop, because a QComboBox
    // selects the first item added to an empty list by itself.
    int selected = -1;
    const QList<models::StageChoiceItem> items = models::stage_choice::items(m_value, m_stages);
    for (const models::StageChoiceItem& item : items) {
        // The count before adding is the index the item is about to get: a match on the third item
        // gives 2. The first match wins if a value appears twice.
        if (selected < 0 && item.value == m_value)
            selected = int(m_combo->count());
        m_combo->addItem(item.text, item.value);
    }
    // A value that matches no item (only spaces) shows an empty field.
    m_combo->setCurrentIndex(selected);
}

} // namespace zerya::ui
