/*
 * Loads one knowledge text, parses it into sections held by the model and lists them as cards, of
 * which the open one carries a real editor. The delegate paints the cards, the list view turns
 * clicks and drags into callbacks, and the screen applies them to the model. Typed text lives in
 * the editor until ranger() hands it to the model, so searching, opening, moving, adding,
 * splitting, copying and saving call it first. After a change of sections, syncEditor() makes the
 * editor match the model's open section and the refresh methods redraw the header, body and
 * button. Nothing is stored before enregistrer() sends the whole text.
 */
#include "agent/ui/knowledge_screen.h"

#include "base/text.h"
#include "agent/models/ai_usage.h"
#include "agent/models/knowledge_sections.h"
#include "agent/ui/knowledge_paste_edit.h"
#include "agent/ui/knowledge_section_model.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/record_reading.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using Role = KnowledgeSectionModel::Role;

// These margins lie inside each list item, around its card. The size hint, painting, hit tests and
// drop line all count with them.
constexpr int kKnowledgeMarginH = theme::space::l;
constexpr int kKnowledgeMarginV = theme::space::xs;
constexpr int kKnowledgeHeadTall = 64;  // title and preview
constexpr int kKnowledgeHeadShort = 46; // title alone
constexpr int kKnowledgeHandle = 20;
constexpr int kKnowledgeArrow = 22;

QRect knowledgeCard(const QRect& item)
{
    return item.adjusted(kKnowledgeMarginH, kKnowledgeMarginV, -kKnowledgeMarginH, -kKnowledgeMarginV);
}

// The one source for the head's height: painting, hit tests, the size hint and the editor's
// position must agree on it. An open card or one without a preview gets 46, a closed card with a
// preview 64.
int knowledgeHeadHeight(const QModelIndex& index)
{
    const bool open = index.data(Role::OpenRole).toBool();
    return open || index.data(Role::ApercuRole).toString().isEmpty() ? kKnowledgeHeadShort : kKnowledgeHeadTall;
}

QRect knowledgeHeadRect(const QRect& item, const QModelIndex& index)
{
    const QRect card = knowledgeCard(item);
    return QRect(card.left(), card.top(), card.width(), knowledgeHeadHeight(index));
}

// The grab zone takes the full height of the head and is wider than the 20-pixel glyph, so the
// press need not land on the drawing itself. It is part of the head, so hit tests must try it
// first.
QRect knowledgeHandleRect(const QRect& item, const QModelIndex& index)
{
    const QRect head = knowledgeHeadRect(item, index);
    return QRect(head.left() + theme::space::xs, head.top(), kKnowledgeHandle + theme::space::s, head.height());
}

// Closed cards are painted, not built: a document of hundreds of sections
// filters at each keystroke. The open card's editor lies under its head.
class KnowledgeCardDelegate : public QStyledItemDelegate {
public:
    // Both values are asked for through callbacks at each layout or paint, since the panel and the
    // reorder state change during the delegate's life.
    KnowledgeCardDelegate(std::function<int()> panelHeight, std::function<bool()> reorderable, QObject* parent)
        : QStyledItemDelegate(parent), m_panelHeight(std::move(panelHeight)), m_reorderable(std::move(reorderable))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool open = index.data(Role::OpenRole).toBool();
        // An open card is its head, both margins and the editor panel. The panel's height is read
        // live, so whoever changes it must call changed() for the view to ask again.
        return QSize(option.rect.width(),
                     knowledgeHeadHeight(index) + 2 * kKnowledgeMarginV + (open ? m_panelHeight() : 0));
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        const QRect card = knowledgeCard(option.rect);
        const int head = knowledgeHeadHeight(index);
        // The panel starts right under the head and stays one pixel inside the left, right and
        // bottom edges, so it does not cover the card's outline.
        editor->setGeometry(card.left() + 1, card.top() + head, card.width() - 2, card.height() - head - 1);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        const bool open = index.data(Role::OpenRole).toBool();
        const bool untitled = index.data(Role::SansTitreRole).toBool();
        const QRect card = knowledgeCard(option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        // The half-pixel inset puts the one-pixel pen on pixel centres; without it, antialiasing
        // would smear the outline over two rows.
        outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::l, theme::radius::l);
        painter->fillPath(outline, t.surface);
        painter->setPen(QPen(open ? theme::brandRed() : t.divider, open ? 1.5 : 1.0));
        painter->drawPath(outline);

        const QRect head = knowledgeHeadRect(option.rect, index);
        int left = head.left() + theme::space::m;
        if (m_reorderable()) {
            const QPixmap& handle = glyph(u"drag_indicator", t.hint, kKnowledgeHandle);
            painter->drawPixmap(head.left() + theme::space::xs + theme::space::xxs,
                                head.top() + (head.height() - kKnowledgeHandle) / 2, handle);
            // This is exactly where knowledgeHandleRect ends, so a press on the title opens the
            // card instead of dragging it.
            left = head.left() + theme::space::xs + kKnowledgeHandle + theme::space::s;
        }
        // The right side is laid out inwards: the arrow, then the line count of a closed card.
        // What remains between left and right goes to the title and preview.
        int right = head.right() - theme::space::m;
        const QPixmap& arrow = glyph(open ? u"expand_less" : u"expand_more", t.hint, kKnowledgeArrow);
        painter->drawPixmap(right - kKnowledgeArrow, head.top() + (head.height() - kKnowledgeArrow) / 2, arrow);
        right -= kKnowledgeArrow + theme::space::s;

        QFont base = option.font;
        if (!open) {
            QFont small = base;
            small.setPixelSize(theme::text::hint);
            painter->setFont(small);
            painter->setPen(t.hint);
            const QString count = QString::number(index.data(Role::LignesRole).toInt());
            const int w = QFontMetrics(small).horizontalAdvance(count);
            painter->drawText(QRect(right - w, head.top(), w, head.height()), Qt::AlignVCenter | Qt::AlignRight,
                              count);
            right -= w + theme::space::m;
        }
        // In a very narrow card right can fall before left; the clamp keeps a negative width out
        // of the rectangles and the eliding.
        const int width = std::max(0, right - left);
        const QString apercu = open ? QString() : index.data(Role::ApercuRole).toString();
        QFont titleFont = base;
        titleFont.setPixelSize(theme::text::body);
        titleFont.setBold(true);
        titleFont.setItalic(untitled);
        const QFontMetrics tm(titleFont);
        // A title alone is centred in the head; with a preview it moves up to leave room for the
        // second line.
        const int titleTop = apercu.isEmpty() ? head.top() + (head.height() - tm.height()) / 2
                                              : head.top() + theme::space::m;
        painter->setFont(titleFont);
        painter->setPen(untitled ? t.hint : t.onSurface);
        painter->drawText(QRect(left, titleTop, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          tm.elidedText(index.data(Role::LibelleRole).toString(), Qt::ElideRight, width));
        if (!apercu.isEmpty()) {
            QFont small = base;
            small.setPixelSize(theme::text::hint);
            const QFontMetrics sm(small);
            painter->setFont(small);
            painter->setPen(t.hint);
            painter->drawText(QRect(left, titleTop + tm.height() + theme::space::xxs, width, sm.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(apercu, Qt::ElideRight, width));
        }
        painter->restore();
    }

    // The view answers sizeHintChanged by laying its items out again. It is needed when the panel
    // grows or is swapped, which the model does not announce.
    void changed(const QModelIndex& index) { emit sizeHintChanged(index); }

private:
    // Drawn once per name and colour: every visible card shows the same three.
    const QPixmap& glyph(QStringView name, const QColor& color, int size) const
    {
        // The colour is part of the key, so a theme change draws new glyphs instead of reusing the
        // old ones. The size is not: each name is drawn here at one size, and a second size would
        // get the first one's pixmap.
        const QString key = name.toString() + QLatin1Char('/') + color.name(QColor::HexArgb);
        auto it = m_glyphs.find(key);
        if (it == m_glyphs.end())
            it = m_glyphs.insert(key, icons::pixmap(name, color, size));
        // The reference points into the hash, and a later insert may move its entries. Use it
        // before asking for another glyph, as paint() does.
        return it.value();
    }

    // Mutable because paint() is const and fills it on first use.
    mutable QHash<QString, QPixmap> m_glyphs;
    std::function<int()> m_panelHeight;
    std::function<bool()> m_reorderable;
};

// Taps on a card's head open it; a drag that starts on its handle moves it.
class KnowledgeListView : public QListView {
public:
    explicit KnowledgeListView(QWidget* parent) : QListView(parent)
    {
        // Without tracking, moves arrive only while a button is down, and the cursor could not
        // change over a head or handle.
        setMouseTracking(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // An open card can hold 24 lines of text and be taller than the viewport; scrolling by
        // item would jump over its middle.
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setFrameShape(QFrame::NoFrame);
        setResizeMode(QListView::Adjust);
        // The list takes no keyboard focus, so a click on it does not pull the focus to the list
        // itself.
        setFocusPolicy(Qt::NoFocus);
        setViewportMargins(0, 0, 0, 88); // room for the floating button
    }

    // The callbacks carry view rows. The screen maps the row of onHead to a document position but
    // passes those of onMove unchanged, since dragging starts only while the model is reorderable.
    std::function<void(int row)> onHead;
    std::function<void(int from, int to)> onMove;
    std::function<bool()> reorderable;
    // Paints the lifted card during a drag. When null, the drag still works but shows neither the
    // card nor the landing line.
    KnowledgeCardDelegate* cards = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        const QModelIndex index = indexAt(pos);
        // Cleared on each press, so that a press elsewhere cannot be completed by a release on a
        // head pressed earlier.
        m_pressRow = -1;
        if (event->button() == Qt::LeftButton && index.isValid()) {
            const QRect item = visualRect(index);
            if (reorderable && reorderable() && knowledgeHandleRect(item, index).contains(pos)) {
                m_dragRow = index.row();
                // The distance from the item's top to the pointer keeps the lifted card from
                // jumping. Pressed at 130 on an item whose top is 100, the grab is 30; with the
                // pointer at 250 the card is drawn from 220.
                m_grab = pos.y() - item.top();
                m_dragY = pos.y();
                viewport()->setCursor(Qt::ClosedHandCursor);
                viewport()->update();
                return;
            }
            // A press on the head is only remembered and kept from the base class; the card opens
            // on release.
            if (knowledgeHeadRect(item, index).contains(pos)) {
                m_pressRow = index.row();
                return;
            }
        }
        QListView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        if (m_dragRow >= 0) {
            m_dragY = pos.y();
            // Within 24 pixels of the top or bottom, each mouse move scrolls the list by 24
            // pixels. The scrolling follows the moves, so a pointer held still does not scroll,
            // and the scroll bar clamps the value at both ends.
            const int edge = 24;
            if (pos.y() < edge)
                verticalScrollBar()->setValue(verticalScrollBar()->value() - edge);
            else if (pos.y() > viewport()->height() - edge)
                verticalScrollBar()->setValue(verticalScrollBar()->value() + edge);
            // The lifted card, its shadow and the landing line cross several items, so the whole
            // viewport is repainted.
            viewport()->update();
            return;
        }
        const QModelIndex index = indexAt(pos);
        const bool onHandle = index.isValid() && reorderable && reorderable() &&
                              knowledgeHandleRect(visualRect(index), index).contains(pos);
        const bool onHead = index.isValid() && knowledgeHeadRect(visualRect(index), index).contains(pos);
        viewport()->setCursor(onHandle ? Qt::OpenHandCursor : onHead ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QListView::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        if (m_dragRow >= 0) {
            const int from = m_dragRow;
            const int to = targetRow(pos.y());
            // The drag ends before onMove runs, because the move changes the rows: a repaint
            // during it must not lift whatever card now stands at the old row.
            m_dragRow = -1;
            viewport()->setCursor(Qt::OpenHandCursor);
            viewport()->update();
            if (onMove)
                onMove(from, to);
            return;
        }
        const QModelIndex index = indexAt(pos);
        // Counts as a tap only when the release is on the head that was pressed; sliding off it
        // before letting go cancels.
        if (m_pressRow >= 0 && index.isValid() && index.row() == m_pressRow &&
            knowledgeHeadRect(visualRect(index), index).contains(pos)) {
            m_pressRow = -1;
            if (onHead)
                onHead(index.row());
            return;
        }
        m_pressRow = -1;
        QListView::mouseReleaseEvent(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        // The cards come first, since the landing line and the lifted card are drawn over them.
        QListView::paintEvent(event);
        if (m_dragRow < 0 || !cards)
            return;
        const QModelIndex dragged = model()->index(m_dragRow, 0);
        const int to = targetRow(m_dragY);
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        // Where it lands: a red line above or below the card it replaces.
        const QRect target = visualRect(model()->index(to, 0));
        // Dragging row 1 onto row 3 draws the line under card 3, as the cards between move up;
        // dragging row 3 onto row 1 draws it above card 1. Over its own row the line is above the
        // card, and deplacer() then moves nothing.
        const int lineY = to > m_dragRow ? target.bottom() : target.top();
        p.fillRect(QRect(kKnowledgeMarginH, lineY - 1, viewport()->width() - 2 * kKnowledgeMarginH, 3),
                   theme::brandRed());
        // The card lifted under the pointer, over its shadow.
        QStyleOptionViewItem option;
        // Brings in the view's font, from which paint() derives its own, so the lifted card looks
        // like the listed ones.
        initViewItemOption(&option);
        option.rect = visualRect(dragged);
        option.rect.moveTop(m_dragY - m_grab);
        const QRect card = knowledgeCard(option.rect);
        // Six rounded outlines, largest first, pile up towards the card and sit three pixels low.
        // The first reaches 6 pixels out at the sides, 3 above and 9 below.
        for (int k = 6; k > 0; --k) {
            QPainterPath shadow;
            shadow.addRoundedRect(QRectF(card).adjusted(-k, -k + 3, k, k + 3), 14 + k, 14 + k);
            p.fillPath(shadow, theme::black(6));
        }
        cards->paint(&p, option, dragged);
    }

private:
    // The row a drop at height y would take. The test point is at the middle of the viewport, so
    // the pointer may drift sideways. Above the first card gives 0, past the last one gives the
    // last row (4 of 5 cards), and an empty list gives 0.
    int targetRow(int y) const
    {
        const int rows = model() ? model()->rowCount() : 0;
        if (rows == 0)
            return 0;
        const QModelIndex under = indexAt(QPoint(viewport()->width() / 2, y));
        if (under.isValid())
            return under.row();
        return y < visualRect(model()->index(0, 0)).top() ? 0 : rows - 1;
    }

    // -1 means no head is pressed, and likewise no card dragged for m_dragRow. A row in m_dragRow
    // switches the move, release and paint handlers to drag mode.
    int m_pressRow = -1;
    int m_dragRow = -1;
    int m_grab = 0;
    int m_dragY = 0;
};

// The small dialog that asks a section's title; none when cancelled.
QCoro::Task<std::optional<QString>> knowledgeAskTitle(QWidget* from, QString name, QString title, QString label,
                                                      QString placeholder, QString note, QString initial,
                                                      QString confirmLabel)
{
    QDialog* dialog = alertDialog(from, name + QStringLiteral("Dialog"), title);
    // The cast holds only as long as alertDialog() lays its dialog out with a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(dialog->layout());
    if (!label.isEmpty())
        layout->addWidget(sheetCaption(label, dialog));
    auto* field = new QLineEdit(dialog);
    field->setObjectName(name + QStringLiteral("Field"));
    field->setText(initial);
    field->setPlaceholderText(placeholder);
    // Only a hint to on-screen keyboards: lower-case letters typed on a real keyboard still come
    // through, and the text is returned as entered.
    field->setInputMethodHints(Qt::ImhUppercaseOnly);
    field->setMinimumWidth(320);
    layout->addWidget(field);
    layout->addWidget(sheetHint(note, dialog));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, name + QStringLiteral("Cancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, name + QStringLiteral("Confirm"), confirmLabel);
    layout->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    field->setFocus();
    QString typed;
    // The field belongs to the dialog, which may be gone once the await returns, so its text is
    // copied out through this callback. The variable typed lives in the coroutine's frame, so the
    // reference to it holds across the await.
    const std::function<void(int)> read = [&typed, field](int) { typed = field->text(); };
    const int answer = co_await runAlertDialog(dialog, read);
    // Only cancelling gives none. Confirming an empty field returns an empty string, which the
    // callers have to test for themselves.
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return typed;
}

} // namespace

KnowledgeScreen::KnowledgeScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("knowledgeScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_copy = new QToolButton(this);
    m_copy->setObjectName(QStringLiteral("knowledgeCopy"));
    m_copy->setToolTip(QStringLiteral("Copier tout le document"));
    m_copy->setAutoRaise(true);
    // Stays off until load() succeeds, as there is no document to copy before that.
    m_copy->setEnabled(false);
    theme::ZeryaTheme::follow(m_copy, [this] {
        m_copy->setIcon(icons::icon(u"content_copy", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    connect(m_copy, &QToolButton::clicked, this, &KnowledgeScreen::copier);
    auto* bar = new ZeryaAppBar(QStringLiteral("Base de connaissance"), {m_copy}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);

    const QString tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    const auto centred = [this, root](const QString& text, const QString& name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
        root->addWidget(label, 1);
    };
    // Without a workspace, or for a user who is not an administrator, the constructor stops at the
    // bar and a message. The repository, the model and the list are then never made, which is why
    // load() and enregistrer() test m_repository first.
    if (tenantId.isEmpty()) {
        centred(texts::aucuneEntreprise(), QStringLiteral("knowledgeNoWorkspace"));
        return;
    }
    // A tenant id that is not empty can only come from a present user, so the optional may be
    // dereferenced here. Keep this test after the previous one.
    if (!m_deps.user->isAdmin()) {
        centred(QStringLiteral("Accès refusé : réservé à l'administrateur."), QStringLiteral("knowledgeRefused"));
        return;
    }
    if (!m_deps.documents)
        m_deps.documents = cloud::cloudServices().documents;
    m_repository.emplace(tenantId, m_deps.documents);
    m_model = new KnowledgeSectionModel(this);

    const PageBody body = pageBody(this, QStringLiteral("knowledgeLoading"));
    m_stack = body.stack;
    root->addWidget(body.widget, 1);

    m_content = new QWidget(m_stack);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(m_content);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, theme::space::xs, 0, theme::space::s);
    headerLayout->setSpacing(theme::space::xs);
    m_search = new ZeryaSearchField(
        [this](const QString& text) {
            // Typed text goes to the model before the filter runs, so the search sees it, and it
            // is kept if the filter hides the open card and syncEditor() removes its editor.
            ranger();
            m_model->setQuery(text);
            syncEditor();
            refreshHeader();
            refreshBody();
        },
        QStringLiteral("Chercher un titre ou une phrase…"), ZeryaSearchField::standardInsets(), {}, header);
    m_search->setObjectName(QStringLiteral("knowledgeSearch"));
    headerLayout->addWidget(m_search);
    auto* infoRow = new QHBoxLayout;
    infoRow->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    infoRow->setSpacing(theme::space::s);
    auto* book = new QLabel(header);
    theme::ZeryaTheme::follow(
        book, [book] { icons::setGlyph(book, u"menu_book", theme::ZeryaTheme::current().hint, 16); });
    infoRow->addWidget(book);
    m_counts = new QLabel(header);
    m_counts->setObjectName(QStringLiteral("knowledgeCounts"));
    theme::ZeryaTheme::setTextRole(m_counts, theme::TextRole::hint);
    infoRow->addWidget(m_counts);
    m_reorderHint = new QLabel(QStringLiteral("Effacez la recherche pour réordonner"), header);
    m_reorderHint->setObjectName(QStringLiteral("knowledgeReorderHint"));
    theme::ZeryaTheme::setTextRole(m_reorderHint, theme::TextRole::hint);
    infoRow->addWidget(m_reorderHint);
    m_unsaved = new QLabel(QStringLiteral("Modifications non enregistrées"), header);
    m_unsaved->setObjectName(QStringLiteral("knowledgeUnsaved"));
    m_unsaved->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: %2px;")
                                 .arg(theme::css(theme::warningOrange()))
                                 .arg(theme::text::hint));
    infoRow->addWidget(m_unsaved);
    infoRow->addStretch(1);
    headerLayout->addLayout(infoRow);
    column->addWidget(readableColumn(header, m_content));

    m_listStack = new QStackedWidget(m_content);
    auto* list = new KnowledgeListView(m_listStack);
    m_list = list;
    m_list->setObjectName(QStringLiteral("knowledgeList"));
    // A height of 0 stands in until a panel exists: the model can already report a card as open
    // before syncEditor() has built its editor.
    auto* cards = new KnowledgeCardDelegate(
        [this] { return m_panel ? m_panel->height() : 0; }, [this] { return m_model->reorderable(); }, m_list);
    m_list->setItemDelegate(cards);
    m_list->setModel(m_model);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list->cards = cards;
    list->reorderable = [this] { return m_model->reorderable(); };
    // During a search the rows are not document positions: with only sections 2 and 5 listed, a
    // tap on row 1 must open section 5.
    list->onHead = [this](int row) { ouvrir(m_model->documentIndex(row)); };
    list->onMove = [this](int from, int to) { deplacer(from, to); };
    // The list is page 0 of this stack and the empty message page 1; refreshBody() switches
    // between them by number.
    m_listStack->addWidget(readableColumn(m_list, m_listStack));
    m_empty = new QLabel(m_listStack);
    m_empty->setObjectName(QStringLiteral("knowledgeEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    theme::ZeryaTheme::setTextRole(m_empty, theme::TextRole::muted);
    m_listStack->addWidget(m_empty);
    column->addWidget(m_listStack, 1);
    m_stack->addWidget(m_content);

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("knowledgeButton"));
    // One button, two roles: it saves while there are changes and otherwise adds a section.
    // refreshButton() labels it by the same rule, so change both together. Clicks during a save
    // are dropped.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_saving)
            return;
        if (m_model->modified())
            enregistrer();
        else
            ajouter();
    });
    m_buttonCorner = placeFloatingButton(body.grid, m_button);
    m_buttonCorner->hide();

    connect(m_model, &KnowledgeSectionModel::modifiedChanged, this, [this] {
        refreshHeader();
        refreshButton();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &KnowledgeScreen::refreshBody);
    // Comes last because load() runs at once up to its first await and already uses the stack, the
    // copy button and the floating button's corner.
    load();
}

KnowledgeScreen::~KnowledgeScreen() = default;

QPlainTextEdit* KnowledgeScreen::bodyEditor() const
{
    return m_editor.data();
}

QCoro::Task<void> KnowledgeScreen::load()
{
    if (!m_repository)
        co_return;
    // Turns null if the screen is destroyed during the await. endIfGone() tests it before any
    // member is used again; the other coroutines here follow the same pattern.
    QPointer<KnowledgeScreen> self(this);
    m_loaded = false;
    m_stack->setCurrentIndex(0);
    m_buttonCorner->hide();
    m_copy->setEnabled(false);
    // A copy in the coroutine's frame, so the call does not depend on a member of a screen that
    // may be closed meanwhile.
    const data::AiAgentRepository repository = *m_repository;
    QString text;
    std::exception_ptr error;
    try {
        const QVariantMap stored = co_await repository.loadMap();
        // A record without this field counts as an empty document, not as a failure: the screen
        // then invites the user to create a first section.
        text = models::reading::text(stored, QStringLiteral("knowledgeText")).value_or(QString());
    } catch (...) {
        // Kept for later, so that the test for a destroyed screen comes before both the failure
        // and the success path.
        error = std::current_exception();
    }
    endIfGone(self);
    if (error) {
        // A repeated failure replaces the earlier page. That page holds the retry control that
        // called load(), so it is removed with deleteLater() rather than destroyed while its click
        // may still be running.
        if (m_failure)
            m_failure->deleteLater();
        m_failure = new QWidget(m_stack);
        auto* page = new QVBoxLayout(m_failure);
        page->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        QWidget* box =
            loadFailure(failureText(error), [this] { load(); }, QStringLiteral("knowledgeFailure"), m_failure);
        box->setMaximumWidth(520);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(box, 4);
        row->addStretch(1);
        page->addStretch(1);
        page->addLayout(row);
        page->addStretch(2);
        m_stack->addWidget(m_failure);
        m_stack->setCurrentWidget(m_failure);
        emit loadFinished();
        co_return;
    }
    if (m_failure) {
        m_failure->deleteLater();
        m_failure = nullptr;
    }
    m_model->reset(models::analyserConnaissance(text));
    // From here on the editing methods, which return early while this is false, do their work.
    m_loaded = true;
    m_stack->setCurrentWidget(m_content);
    m_copy->setEnabled(true);
    m_buttonCorner->show();
    syncEditor();
    refreshHeader();
    refreshBody();
    refreshButton();
    emit loadFinished();
}

// The only way typed text reaches the model: the editor's textChanged merely sets the modified
// flag. Until this is called, the model's texte() still holds the old body of the open section.
// With no editor open it does nothing.
void KnowledgeScreen::ranger()
{
    if (m_editor && m_model)
        m_model->ranger(m_editor->toPlainText());
}

// Takes a document position, not a view row. The text of the card open so far is handed over
// first, because syncEditor() may delete its editor.
void KnowledgeScreen::ouvrir(int index)
{
    if (!m_loaded)
        return;
    ranger();
    m_model->ouvrir(index);
    syncEditor();
    // The editor is null if the model has no open section after the call, or if the current search
    // does not list it.
    if (m_editor)
        m_editor->setFocus();
}

void KnowledgeScreen::deplacer(int from, int to)
{
    if (!m_loaded)
        return;
    // Done even for a drop in place, and before the move, while the typed text still belongs to
    // the open section as the model knows it.
    ranger();
    if (from == to)
        return;
    m_model->deplacer(from, to);
    syncEditor();
    refreshHeader();
}

QCoro::Task<void> KnowledgeScreen::supprimer(int index)
{
    if (!m_loaded || index < 0 || index >= m_model->total())
        co_return;
    QPointer<KnowledgeScreen> self(this);
    // Copied, because the title and line count are used for a question that stays open across an
    // await.
    const models::SectionConnaissance section = m_model->sections().at(index);
    // A position can shift while the question waits, so the section is found again by key: one
    // asked about at 4 is deleted at 3 if an earlier one went away, and nothing happens if the key
    // has gone.
    const quint64 key = m_model->keys().at(index);
    const QString name = QStringLiteral("knowledgeDelete");
    const QString title = QStringLiteral("Supprimer « %1 » ?").arg(section.libelle());
    const QString text = QStringLiteral("Ses %1 ligne(s) de consignes seront retirées du document. L'agent cessera "
                                        "d'en tenir compte dès le prochain message.\n\nRien n'est perdu tant que "
                                        "vous n'enregistrez pas.")
                             .arg(section.lignes());
    const QString confirm = QStringLiteral("Supprimer");
    const bool yes = co_await confirmAlert(this, name, title, text, confirm);
    endIfGone(self);
    if (!yes)
        co_return;
    // The list may have moved while the question was open.
    const int now = int(m_model->keys().indexOf(key));
    if (now < 0)
        co_return;
    m_model->supprimer(now);
    syncEditor();
    refreshHeader();
}

QCoro::Task<void> KnowledgeScreen::renommer(int index)
{
    // The range test must precede at(), also because openIndex() is negative when no card is open.
    // Sections without a title cannot be renamed, and their panel has no button for it.
    if (!m_loaded || index < 0 || index >= m_model->total() || m_model->sections().at(index).sansTitre())
        co_return;
    QPointer<KnowledgeScreen> self(this);
    const quint64 key = m_model->keys().at(index);
    const std::optional<QString> typed = co_await knowledgeAskTitle(
        this, QStringLiteral("knowledgeRename"), QStringLiteral("Titre de la section"), QString(), QString(),
        QStringLiteral("En capitales, comme les autres titres du document"),
        m_model->sections().at(index).titre.trimmed(), QStringLiteral("Renommer"));
    endIfGone(self);
    // A blank title is treated like a cancelled dialog, so renaming cannot empty a title.
    if (!typed || typed->trimmed().isEmpty())
        co_return;
    const int now = int(m_model->keys().indexOf(key));
    if (now < 0)
        co_return;
    m_model->renommer(now, *typed);
}

QCoro::Task<void> KnowledgeScreen::ajouter()
{
    if (!m_loaded)
        co_return;
    QPointer<KnowledgeScreen> self(this);
    const std::optional<QString> typed = co_await knowledgeAskTitle(
        this, QStringLiteral("knowledgeAdd"), QStringLiteral("Nouvelle section"), QStringLiteral("Titre"),
        QStringLiteral("LA GARANTIE"), QStringLiteral("Elle se place à la fin ; le texte se saisit ensuite"),
        QString(), QStringLiteral("Créer"));
    endIfGone(self);
    if (!typed || typed->trimmed().isEmpty())
        co_return;
    // Called after the dialog closes, so the open editor's latest text is kept before the new
    // section takes its place as the open one.
    ranger();
    m_model->ajouter(*typed);
    m_search->clearQuietly();
    syncEditor();
    refreshHeader();
    refreshBody();
    if (m_editor) {
        // openIndex() is a document position; the view needs it translated into one of its own
        // indexes before it can scroll there.
        m_list->scrollTo(m_model->indexOfDocument(m_model->openIndex()));
        m_editor->setFocus();
    }
}

QCoro::Task<void> KnowledgeScreen::enregistrer()
{
    // m_saving keeps a second save from overlapping the first, so two versions of the text cannot
    // race each other to the store.
    if (!m_repository || !m_loaded || m_saving)
        co_return;
    QPointer<KnowledgeScreen> self(this);
    ranger();
    m_saving = true;
    refreshButton();
    // This snapshot is both what is sent and what the model is compared with afterwards. If the
    // user types during the save, the two differ, the modified flag stays set and the button keeps
    // offering to save.
    const QString text = m_model->texte();
    const data::AiAgentRepository repository = *m_repository;
    std::exception_ptr error;
    try {
        co_await repository.saveKnowledgeText(text);
    } catch (...) {
        error = std::current_exception();
    }
    endIfGone(self);
    m_saving = false;
    if (error) {
        // The modified flag is left alone on failure, so the text stays on screen and the same
        // button tries again.
        SnackBar::failure(this, failureText(error));
    } else {
        // What was typed during the save still waits for the next one.
        ranger();
        if (m_model->texte() == text)
            m_model->setModified(false);
        SnackBar::success(this, QStringLiteral("Document de connaissance enregistré ✅"));
    }
    refreshButton();
    emit saveFinished();
}

void KnowledgeScreen::scinderOuvert()
{
    // The call arrives through the event queue after a paste, and the editor may have been closed
    // in between.
    if (!m_loaded || !m_editor)
        return;
    ranger();
    // Zero means that the text held nothing to split off; the editor then stays as it is, with its
    // cursor where the paste left it.
    if (m_model->scinder(m_model->openIndex()) == 0)
        return;
    syncEditor();
    refreshHeader();
    refreshBody();
    if (m_editor) {
        // A split can bring in a new editor, whose cursor starts at the top; it is moved to the
        // end to go on typing.
        m_editor->moveCursor(QTextCursor::End);
        m_editor->setFocus();
    }
}

void KnowledgeScreen::copier()
{
    if (!m_loaded)
        return;
    // Puts text that is typed but not yet saved into the copy as well.
    ranger();
    QApplication::clipboard()->setText(m_model->texte());
    SnackBar::showMessage(this, QStringLiteral("Document copié"));
}

int KnowledgeScreen::editorHeight() const
{
    if (!m_editor)
        return 0;
    // 3 lines get room for 6, 10 lines for 10, and 40 lines for 24 with the rest scrolling inside
    // the editor.
    const int lines = std::clamp(m_editor->document()->lineCount(), 6, 24);
    // The frame and the document's margin count twice, for top and bottom; without them the last
    // line would be cut and a scroll bar would appear.
    const int frame = 2 * m_editor->frameWidth() + int(2 * m_editor->document()->documentMargin());
    return lines * m_editor->fontMetrics().lineSpacing() + frame + theme::space::xs;
}

QWidget* KnowledgeScreen::makeEditorPanel(int index)
{
    const models::SectionConnaissance& section = m_model->sections().at(index);
    auto* panel = new QWidget(m_list->viewport());
    panel->setObjectName(QStringLiteral("knowledgeEditorPanel"));
    panel->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(theme::space::m, 0, theme::space::m, theme::space::s);
    layout->setSpacing(theme::space::s);
    auto* editor = new KnowledgePasteEdit(panel);
    editor->setObjectName(QStringLiteral("knowledgeBodyEditor"));
    // Queued: the split replaces this editor, which is still in its paste.
    connect(editor, &KnowledgePasteEdit::titlesPasted, this, &KnowledgeScreen::scinderOuvert, Qt::QueuedConnection);
    editor->setPlaceholderText(QStringLiteral("Le texte de cette section…"));
    // Filled before textChanged is connected below; the other way round, merely opening a card
    // would mark the document as modified.
    editor->setPlainText(section.corps);
    // Tab moves on to the buttons instead of inserting a tab character into the text.
    editor->setTabChangesFocus(true);
    m_editor = editor;
    layout->addWidget(editor);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(theme::space::s);
    if (!section.sansTitre()) {
        auto* rename = new QPushButton(panel);
        rename->setObjectName(QStringLiteral("knowledgeRenameButton"));
        rename->setText(QStringLiteral("Renommer"));
        theme::ZeryaTheme::makeTextButton(rename);
        theme::ZeryaTheme::follow(rename, [rename] {
            rename->setIcon(icons::icon(u"edit", theme::ZeryaTheme::current().onSurface, 18));
        });
        // The open position is read at the click, not stored when the panel is built, since moving
        // cards can change it while the panel stays.
        connect(rename, &QPushButton::clicked, this, [this] { renommer(m_model->openIndex()); });
        actions->addWidget(rename);
    }
    actions->addStretch(1);
    auto* remove = new QPushButton(icons::icon(u"delete_outline", theme::brandRed(), 18), QStringLiteral("Supprimer"),
                                   panel);
    remove->setObjectName(QStringLiteral("knowledgeDeleteButton"));
    theme::ZeryaTheme::makeTextButton(remove);
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    connect(remove, &QPushButton::clicked, this, [this] { supprimer(m_model->openIndex()); });
    actions->addWidget(remove);
    layout->addLayout(actions);

    editor->setFixedHeight(editorHeight());
    // Adds up the editor, the gap, the button row and the bottom margin of the layout above. The
    // delegate reserves exactly this height, so a change to those margins must be made here and in
    // the handler below too.
    panel->setFixedHeight(editor->height() + theme::space::s + remove->sizeHint().height() + theme::space::s);
    connect(editor, &QPlainTextEdit::textChanged, this, [this, panel, editor, remove] {
        if (!m_model->modified())
            m_model->setModified(true);
        const int height = editorHeight();
        // Most keystrokes leave the height alone, and returning here spares the list a new layout.
        // Going from 6 to 7 lines passes; a fourth line in the six-line minimum does not.
        if (height == editor->height())
            return;
        editor->setFixedHeight(height);
        panel->setFixedHeight(height + theme::space::s + remove->sizeHint().height() + theme::space::s);
        if (m_panelIndex.isValid())
            static_cast<KnowledgeCardDelegate*>(m_list->itemDelegate())->changed(m_panelIndex);
    });
    return panel;
}

// Brings the one editor panel in line with the model's open section: it keeps, removes or replaces
// it. Callers that care for the typed text must call ranger() first, as the old editor is
// destroyed here.
void KnowledgeScreen::syncEditor()
{
    if (!m_model)
        return;
    const int open = m_model->openIndex();
    const QModelIndex want = open >= 0 ? m_model->indexOfDocument(open) : QModelIndex();
    // When the panel already sits on the wanted item it is kept, with its cursor, selection and
    // undo history. The persistent index follows an item that the model moves, and turns invalid
    // if the item is removed or the model reset.
    if (m_panel && m_panelIndex.isValid() && QModelIndex(m_panelIndex) == want)
        return;
    if (m_panel) {
        // Makes the view let go of the panel before it is destroyed; the view itself would only
        // delete it later.
        if (m_panelIndex.isValid())
            m_list->setIndexWidget(m_panelIndex, nullptr);
        // Deleted at once, editor included, so that the tests of m_editor in the callers see null
        // instead of an editor about to vanish.
        delete m_panel.data();
    }
    m_panelIndex = QPersistentModelIndex();
    if (!want.isValid())
        return;
    QWidget* panel = makeEditorPanel(open);
    // Set before the view is told, because the size hint reads the panel's height through m_panel;
    // otherwise the open card would be laid out with no room for its editor.
    m_panel = panel;
    m_panelIndex = want;
    m_list->setIndexWidget(want, panel);
    static_cast<KnowledgeCardDelegate*>(m_list->itemDelegate())->changed(want);
}

void KnowledgeScreen::refreshHeader()
{
    if (!m_model || !m_counts)
        return;
    // A search shows matches out of the total, such as 2 of 14; otherwise the total comes with the
    // length of the whole document, which is assembled for the count.
    const bool searching = !m_model->query().isEmpty();
    if (searching)
        m_counts->setText(QStringLiteral("%1 section(s) sur %2").arg(m_model->rowCount()).arg(m_model->total()));
    else
        m_counts->setText(QStringLiteral("%1 section(s) · %2 caractères")
                              .arg(m_model->total())
                              .arg(models::milliers(graphemeCount(m_model->texte()))));
    // The hint gives way to the notice of unsaved changes, so the two never stand side by side.
    m_reorderHint->setVisible(searching && !m_model->modified());
    m_unsaved->setVisible(m_model->modified());
}

void KnowledgeScreen::refreshBody()
{
    if (!m_model || !m_listStack)
        return;
    if (m_model->rowCount() > 0) {
        m_listStack->setCurrentIndex(0);
        return;
    }
    // No rows has two causes. A document without sections gets the invitation even if a search is
    // typed; only when sections exist is the search named as the reason.
    m_empty->setText(m_model->total() == 0
                         ? QStringLiteral("Le document est vide. Créez une première section pour dire à l'agent qui "
                                          "vous êtes.")
                         : QStringLiteral("Aucune section ne contient « %1 ».").arg(m_model->query()));
    m_listStack->setCurrentIndex(1);
}

void KnowledgeScreen::refreshButton()
{
    if (!m_button)
        return;
    // A running save keeps the save look even if the flag is cleared meanwhile, so the button does
    // not offer to add a section while its clicks are ignored.
    const bool save = m_model->modified() || m_saving;
    m_button->setText(save ? QStringLiteral("Enregistrer") : QStringLiteral("Nouvelle section"));
    if (m_saving)
        m_button->setIcon(QIcon(ProgressRing::frame(18, 2, Qt::white, 0)));
    else
        m_button->setIcon(icons::icon(save ? u"check" : u"add", Qt::white, 20));
    theme::ZeryaTheme::makeRaised(m_button);
    // The empty sheet removes the green again when the button goes back to adding sections.
    m_button->setStyleSheet(save ? QStringLiteral("QPushButton { background: %1; color: white; }")
                                       .arg(theme::css(theme::successGreen()))
                                 : QString());
}

} // namespace zerya::ui
