#pragma once

// The chips that put a message variable into the text being edited, and the
// dialog that explains the variables.

#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace zerya::ui {

// Puts the token at the editor's selection, or at the end of its text when
// it never had focus (see trackVariableFocus).
void insertVariable(QLineEdit* editor, const QString& token);
void insertVariable(QPlainTextEdit* editor, const QString& token);
void insertVariable(QTextEdit* editor, const QString& token);
// Any of the three editors above; anything else is left alone.
void insertVariable(QWidget* editor, const QString& token);
// From now on, remembers that the editor had focus: its cursor then counts
// as a place to insert.
void trackVariableFocus(QWidget* editor);

// "Personnaliser vos messages", opened over `from`'s window; "Compris" closes it.
QDialog* openMessageVariablesHelp(QWidget* from);

class MessageVariablesBar : public QWidget {
    Q_OBJECT
public:
    // `editor` is a QLineEdit, QPlainTextEdit or QTextEdit; `onInserted`
    // runs after each insertion.
    MessageVariablesBar(QWidget* editor, std::function<void()> onInserted, QWidget* parent = nullptr);

private:
    QPointer<QWidget> m_editor;
    std::function<void()> m_onInserted;
};

} // namespace zerya::ui
