#pragma once

// The entries of a live view held in chunks that share their storage: a
// copy costs the chunks' handles, and a change copies only the chunk it
// touches, so a screen may keep one value while the next is made from it.

#include "common/models/cash_entry.h"

#include <QList>

#include <iterator>

namespace zerya::data {

// One step from a live view's previous entries to its next: an entry left
// the list at `at`, or came into it at `at`. The removals come first, each
// at its place in the list as it then stands; then the arrivals, lowest
// place first, each at its place in the next list. An entry that changed
// leaves and comes back.
struct CashEntryStep {
    bool arrived = false;
    qsizetype at = -1;
    QString id;
    bool operator==(const CashEntryStep&) const = default;
};

class CashEntryList {
public:
    CashEntryList() = default;
    explicit CashEntryList(const QList<models::CashEntry>& entries);
    // The entries of `chunks` in their order, each chunk kept as it is:
    // parts read on several threads are joined without a copy.
    static CashEntryList fromChunks(QList<QList<models::CashEntry>> chunks);
    // How many entries a chunk of a list made whole holds.
    static constexpr qsizetype kChunk = 256;

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const models::CashEntry& at(qsizetype i) const;
    const models::CashEntry& first() const { return at(0); }
    const models::CashEntry& last() const { return at(m_size - 1); }

    void insert(qsizetype i, const models::CashEntry& entry);
    void removeAt(qsizetype i);
    // The position of the entry with this identifier, -1 when none.
    qsizetype indexOfId(const QString& id) const;

    // Copies the whole period: for the report and the tests, never a screen.
    QList<models::CashEntry> toList() const;
    bool operator==(const CashEntryList& other) const;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = models::CashEntry;
        using difference_type = qsizetype;
        using pointer = const models::CashEntry*;
        using reference = const models::CashEntry&;

        const_iterator() = default;
        const_iterator(const CashEntryList* list, qsizetype i) : m_list(list), m_i(i) {}
        reference operator*() const { return m_list->at(m_i); }
        pointer operator->() const { return &m_list->at(m_i); }
        reference operator[](difference_type n) const { return m_list->at(m_i + n); }
        const_iterator& operator++() { ++m_i; return *this; }
        const_iterator operator++(int) { const_iterator before = *this; ++m_i; return before; }
        const_iterator& operator--() { --m_i; return *this; }
        const_iterator operator--(int) { const_iterator before = *this; --m_i; return before; }
        const_iterator& operator+=(difference_type n) { m_i += n; return *this; }
        const_iterator& operator-=(difference_type n) { m_i -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_i - b.m_i; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_i == b.m_i; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_i <=> b.m_i; }

    private:
        const CashEntryList* m_list = nullptr;
        qsizetype m_i = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    std::reverse_iterator<const_iterator> crbegin() const { return std::reverse_iterator(end()); }
    std::reverse_iterator<const_iterator> crend() const { return std::reverse_iterator(begin()); }

private:
    // The chunk holding position `i`, and `i` within it.
    std::pair<qsizetype, qsizetype> locate(qsizetype i) const;
    void renumberFrom(qsizetype chunk);

    QList<QList<models::CashEntry>> m_chunks; // each shared until changed
    QList<qsizetype> m_starts;                // position of each chunk's first entry
    qsizetype m_size = 0;
};

} // namespace zerya::data
