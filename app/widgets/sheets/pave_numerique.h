#pragma once

// The large calculator-style keypad that returns one number (a price, a
// quantity): the user types a figure, may add or subtract amounts to it, and
// is warned, without being stopped, when the result passes a maximum.

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace zerya::ui {

struct PaveOptions {
    std::optional<double> max; // above it the keypad warns (stock left)
    QString suffixe;           // after the value, e.g. a currency code
};

class PaveNumerique {
public:
    // Completes with the result on "Valider", none when closed any other way.
    static QCoro::Task<std::optional<double>> saisir(QWidget* context, QString sousTitre, QString titre,
                                                     double valeurInitiale, PaveOptions options = {});
    // A number as the keypad shows it: decimal point, no grouping, no
    // decimals when whole, else the shortest text that reads back the same.
    static QString texteDe(double value);
};

// What the keys do, without the looks.
class PaveSaisie {
public:
    explicit PaveSaisie(double valeurInitiale = 0);

    // Key texts: "0".."9", "00", ".", "⌫", "+", "−" (U+2212), "C".
    void appuyer(const QString& key);
    // "Tout": the maximum replaces everything.
    void tout(double max);

    const QString& saisie() const { return m_saisie; }
    double valeur() const;
    double resultat() const;
    bool enAttente() const { return m_operande.has_value() && !m_operateur.isEmpty(); }
    // "12.5 − 3" while an operation waits, else empty.
    QString ligneEnAttente() const;

private:
    QString m_saisie;
    bool m_remplacer = true;
    std::optional<double> m_operande;
    QString m_operateur; // "+" or "-" while pending
};

// The sheet's content. Keys are named "paveKey" + a suffix: the digit, "00",
// "Point", "Back", "Plus", "Minus", "Clear".
class PaveBody : public QWidget {
    Q_OBJECT
public:
    PaveBody(QString titre, QString sousTitre, double valeurInitiale, PaveOptions options,
             QWidget* parent = nullptr);

    const PaveSaisie& saisie() const { return m_saisie; }
    bool overMax() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void press(const QString& key);
    void refresh();

    PaveSaisie m_saisie;
    PaveOptions m_options;
    QWidget* m_box = nullptr;
    QLabel* m_pending = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_suffix = nullptr;
    QLabel* m_stockIcon = nullptr;
    QLabel* m_stockText = nullptr;
    QPushButton* m_all = nullptr;
};

} // namespace zerya::ui
