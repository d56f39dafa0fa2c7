#pragma once

// Everything the workspace knows about one contact, read-only: a panel,
// closed at first, whose rows show only what is filled in, grouped in
// sections. A long press on a number or an identifier copies it.

#include "common/models/conversation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

namespace zerya::ui {

class ContactDetailsBlock : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString label;
        QString value;      // trimmed, never blank
        bool copy = false;  // a long press copies the value
        QString mapUrl;     // set: a "Carte" button opens it
        bool operator==(const Row&) const = default;
    };
    struct Section {
        QString title;
        QList<Row> rows;
        QString footnote; // small grey text under the rows
    };

    explicit ContactDetailsBlock(const models::Conversation& conversation, QWidget* parent = nullptr);

    // The sections shown for the conversation, rows without a value left out.
    static QList<Section> sectionsFor(const models::Conversation& conversation, const QDateTime& now);
    // How long ago a moment was: "à l'instant", "il y a 5 min", … "il y a 2 an(s)".
    static QString ageText(const QDateTime& moment, const QDateTime& now);
    // The panel's subtitle: when the details were last refreshed from Dosra.
    static QString subtitleFor(const models::Conversation& conversation, const QDateTime& now);
    // A number as the record shows it: the shortest form, "12.0" for 12.
    static QString plainNumber(double value);

    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    QPushButton* m_toggle = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace zerya::ui
