#include "widgets/sheets/pave_numerique.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

const QString kPaveMinus = QStringLiteral("−"); // U+2212, what the key shows
constexpr int kPaveMaxTyped = 9;
constexpr int kPaveResultSize = 38;
// Keypad colours that no theme token carries.

bool paveIsDigitKey(const QString& key)
{
    return key == QStringLiteral("00") || (key.size() == 1 && key.at(0).isDigit());
}

QString paveKeyName(const QString& key)
{
    if (key == QStringLiteral("."))
        return QStringLiteral("paveKeyPoint");
    if (key == QStringLiteral("⌫"))
        return QStringLiteral("paveKeyBack");
    if (key == QStringLiteral("+"))
        return QStringLiteral("paveKeyPlus");
    if (key == kPaveMinus)
        return QStringLiteral("paveKeyMinus");
    if (key == QStringLiteral("C"))
        return QStringLiteral("paveKeyClear");
    return QStringLiteral("paveKey") + key;
}

} // namespace

QString PaveNumerique::texteDe(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// ---------------------------------------------------------------------------

PaveSaisie::PaveSaisie(double valeurInitiale) : m_saisie(PaveNumerique::texteDe(valeurInitiale)) {}

double PaveSaisie::valeur() const
{
    bool ok = false;
    const double v = QString(m_saisie).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

double PaveSaisie::resultat() const
{
    if (!enAttente())
        return valeur();
    return m_operateur == QStringLiteral("+") ? *m_operande + valeur() : *m_operande - valeur();
}

QString PaveSaisie::ligneEnAttente() const
{
    if (!enAttente())
        return {};
    return PaveNumerique::texteDe(*m_operande) + QLatin1Char(' ')
        + (m_operateur == QStringLiteral("-") ? kPaveMinus : QStringLiteral("+")) + QLatin1Char(' ') + m_saisie;
}

void PaveSaisie::appuyer(const QString& key)
{
    if (key == QStringLiteral("⌫")) {
        if (m_remplacer) {
            m_saisie = QStringLiteral("0");
            m_remplacer = false;
        } else if (m_saisie.size() > 1) {
            m_saisie.chop(1);
        } else {
            m_saisie = QStringLiteral("0");
        }
    } else if (key == QStringLiteral("C")) {
        m_saisie = QStringLiteral("0");
        m_operande.reset();
        m_operateur.clear();
        m_remplacer = false;
    } else if (key == QStringLiteral("+") || key == kPaveMinus || key == QStringLiteral("-")) {
        m_operande = resultat(); // chains from left to right
        m_operateur = key == QStringLiteral("+") ? QStringLiteral("+") : QStringLiteral("-");
        m_saisie = QStringLiteral("0");
        m_remplacer = true;
    } else if (key == QStringLiteral(".")) {
        if (m_saisie.contains(QLatin1Char('.')))
            return;
        if (m_remplacer) {
            m_saisie = QStringLiteral("0.");
            m_remplacer = false;
        } else {
            m_saisie += QLatin1Char('.');
        }
    } else if (paveIsDigitKey(key)) {
        if (m_remplacer || m_saisie == QStringLiteral("0")) {
            m_saisie = key;
            m_remplacer = false;
        } else if (m_saisie.size() < kPaveMaxTyped) {
            m_saisie += key; // "00" may bring it to one more
        }
    }
}

void PaveSaisie::tout(double max)
{
    m_saisie = PaveNumerique::texteDe(max);
    m_operande.reset();
    m_operateur.clear();
    m_remplacer = false;
}

// ---------------------------------------------------------------------------

PaveBody::PaveBody(QString titre, QString sousTitre, double valeurInitiale, PaveOptions options, QWidget* parent)
    : QWidget(parent), m_saisie(valeurInitiale), m_options(std::move(options))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::space::l, theme::space::xs, theme::space::l, theme::space::m);
    column->setSpacing(0);

    auto* title = new QLabel(titre, this);
    title->setObjectName(QStringLiteral("paveTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(theme::text::subtitle));
    column->addWidget(title);
    if (!sousTitre.isEmpty()) {
        column->addSpacing(theme::space::xxs);
        auto* subtitle = new QLabel(sousTitre, this);
        subtitle->setObjectName(QStringLiteral("paveSubtitle"));
        subtitle->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
        column->addWidget(subtitle);
    }
    column->addSpacing(theme::space::m);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("paveDisplay"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    auto* boxColumn = new QVBoxLayout(m_box);
    boxColumn->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    boxColumn->setSpacing(0);
    m_pending = new QLabel(m_box);
    m_pending->setObjectName(QStringLiteral("pavePending"));
    m_pending->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    theme::ZeryaTheme::setTextRole(m_pending, theme::TextRole::hint);
    boxColumn->addWidget(m_pending);
    auto* resultRow = new QHBoxLayout;
    resultRow->setSpacing(theme::space::s);
    resultRow->addStretch(1);
    m_result = new QLabel(m_box);
    m_result->setObjectName(QStringLiteral("paveResult"));
    m_result->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    QFont big = m_result->font();
    big.setPixelSize(kPaveResultSize);
    big.setBold(true);
    m_result->setFont(big);
    resultRow->addWidget(m_result, 0, Qt::AlignBottom);
    if (!m_options.suffixe.isEmpty()) {
        auto* suffix = m_suffix = new QLabel(m_options.suffixe, m_box);
        suffix->setObjectName(QStringLiteral("paveSuffix"));
        QFont small = suffix->font();
        small.setPixelSize(theme::text::subtitle);
        suffix->setFont(small);
        theme::ZeryaTheme::setTextRole(suffix, theme::TextRole::muted);
        suffix->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // Both texts stand on one baseline.
        suffix->setContentsMargins(0, 0, 0, std::max(0, QFontMetrics(big).descent() - QFontMetrics(small).descent()));
        resultRow->addWidget(suffix, 0, Qt::AlignBottom);
    }
    boxColumn->addLayout(resultRow);
    column->addWidget(m_box);

    if (m_options.max) {
        column->addSpacing(theme::space::s);
        auto* stock = new QHBoxLayout;
        stock->setSpacing(theme::space::xs);
        m_stockIcon = new QLabel(this);
        m_stockIcon->setObjectName(QStringLiteral("paveStockIcon"));
        stock->addWidget(m_stockIcon);
        m_stockText = new QLabel(this);
        m_stockText->setObjectName(QStringLiteral("paveStockText"));
        stock->addWidget(m_stockText, 1);
        m_all = new QPushButton(QStringLiteral("Tout"), this);
        m_all->setObjectName(QStringLiteral("paveAll"));
        m_all->setAutoDefault(false);
        theme::ZeryaTheme::makeTextButton(m_all);
        stock->addWidget(m_all);
        column->addLayout(stock);
        connect(m_all, &QPushButton::clicked, this, [this] {
            m_saisie.tout(*m_options.max);
            refresh();
        });
    }

    column->addSpacing(theme::space::m);
    auto* grid = new QGridLayout;
    grid->setSpacing(theme::space::s);
    static const QStringList rows[] = {
        {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("⌫")},
        {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("+")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), kPaveMinus},
        {QStringLiteral("."), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("C")},
    };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QString key = rows[r].at(c);
            const bool figure = paveIsDigitKey(key) || key == QStringLiteral(".");
            auto* button = new QPushButton(key, this);
            button->setObjectName(paveKeyName(key));
            button->setAutoDefault(false);
            button->setFocusPolicy(Qt::NoFocus);
            button->setFixedHeight(56);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            theme::ZeryaTheme::styleWith(button, [key, figure](const theme::ThemeData& look) {
                QColor fill = look.surfaceHighest;
                fill.setAlphaF(figure ? 0.45 : 0.80);
                const QColor text = key == QStringLiteral("C") ? theme::brandRed()
                    : figure                                   ? look.onSurface
                                                               : theme::neutralBlueGrey();
                return QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                      "border-radius: %3px; font-size: %4px; font-weight: 600; }")
                    .arg(theme::css(fill), theme::css(text))
                    .arg(theme::radius::xl)
                    .arg(theme::text::headline);
            });
            connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
            grid->addWidget(button, r, c);
        }
    }
    column->addLayout(grid);
    column->addSpacing(theme::space::s);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(theme::space::s);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("paveCancel"));
    cancel->setAutoDefault(false);
    theme::ZeryaTheme::makeOutlined(cancel);
    auto* validate = new QPushButton(QStringLiteral("Valider"), this);
    validate->setObjectName(QStringLiteral("paveValidate"));
    validate->setAutoDefault(false);
    theme::ZeryaTheme::makeFilled(validate);
    actions->addWidget(cancel, 1);
    actions->addWidget(validate, 2);
    column->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop();
    });
    connect(validate, &QPushButton::clicked, this, [this] {
        // Also over the maximum and below zero: the keypad only warns.
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop(QVariant(m_saisie.resultat()));
    });

    // The display and the stock line take their colours from the look.
    theme::ZeryaTheme::follow(this, [this] { refresh(); });
}

bool PaveBody::overMax() const
{
    return m_options.max && m_saisie.resultat() > *m_options.max;
}

void PaveBody::press(const QString& key)
{
    m_saisie.appuyer(key);
    refresh();
}

void PaveBody::refresh()
{
    const theme::ThemeData& look = theme::ZeryaTheme::current();
    const bool over = overMax();
    QColor boxFill = look.surfaceHighest;
    boxFill.setAlphaF(0.5);
    const QString border = over
        ? QStringLiteral("1.5px solid %1").arg(theme::css(theme::pendingOrange()))
        : QStringLiteral("none");
    m_box->setStyleSheet(QStringLiteral("#paveDisplay { background: %1; border-radius: %3px; border: %2; }")
                             .arg(theme::css(boxFill), border)
                             .arg(theme::radius::xl));
    m_box->setProperty("overMax", over);

    const QString pending = m_saisie.ligneEnAttente();
    m_pending->setText(pending);
    m_pending->setVisible(!pending.isEmpty());

    const QString text = PaveNumerique::texteDe(m_saisie.resultat());
    m_result->setText(text);
    // Shrunk to fit when the figure is too long for the box.
    QFont big = m_result->font();
    big.setPixelSize(kPaveResultSize);
    const int room =
        m_box->width() - 2 * theme::space::l - (m_suffix ? theme::space::s + m_suffix->sizeHint().width() : 0);
    const int wide = QFontMetrics(big).horizontalAdvance(text);
    if (m_box->width() > 0 && room > 0 && wide > room)
        big.setPixelSize(std::max(theme::text::hint, kPaveResultSize * room / wide));
    m_result->setFont(big);

    if (m_options.max) {
        const QString maxText = PaveNumerique::texteDe(*m_options.max);
        if (over) {
            icons::setGlyph(m_stockIcon, QStringLiteral("warning_amber"), theme::warningOrange(), 15);
            m_stockText->setText(QStringLiteral("Il n'en reste que ") + maxText + QStringLiteral(" en stock."));
            m_stockText->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600; color: %2;")
                                           .arg(theme::text::hint)
                                           .arg(theme::css(theme::overOrange())));
        } else {
            icons::setGlyph(m_stockIcon, QStringLiteral("inventory_2"), look.hint, 15);
            m_stockText->setText(maxText + QStringLiteral(" en stock"));
            m_stockText->setStyleSheet(QString());
        }
        const QString role = over ? QString() : QStringLiteral("hint");
        if (m_stockText->property("textRole").toString() != role)
            theme::ZeryaTheme::setTextRole(m_stockText, over ? theme::TextRole::body : theme::TextRole::hint);
        m_all->setVisible(!over && *m_options.max > 0);
    }
}

void PaveBody::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
}

QCoro::Task<std::optional<double>> PaveNumerique::saisir(QWidget* context, QString sousTitre, QString titre,
                                                         double valeurInitiale, PaveOptions options)
{
    SheetOptions sheetOptions;
    sheetOptions.showDragHandle = true;
    sheetOptions.isScrollControlled = true;
    sheetOptions.useSafeArea = true;
    SheetBuilder build = [titre, sousTitre, valeurInitiale, options](ZeryaSheet& sheet) -> QWidget* {
        return new PaveBody(titre, sousTitre, valeurInitiale, options, &sheet);
    };
    const QVariant value = co_await showZeryaSheet(context, std::move(build), sheetOptions);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toDouble();
}

} // namespace zerya::ui
