#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zerya::server {

// Texts met in a workspace's records (currencies, products, branches…),
// each given a number once so that sums are kept by small keys or in arrays.
class NumberedTexts {
public:
    int of(const QString& text)
    {
        const auto it = m_ids.constFind(text);
        if (it != m_ids.cend())
            return *it;
        m_texts.append(text);
        return *m_ids.insert(text, int(m_texts.size() - 1));
    }
    const QString& text(int id) const { return m_texts.at(id); }
    // -1 for a text never met.
    int find(const QString& text) const { return m_ids.value(text, -1); }

private:
    QHash<QString, int> m_ids;
    QStringList m_texts;
};

} // namespace zerya::server
