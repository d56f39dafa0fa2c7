#pragma once

// A map that keeps its keys in the order they were first inserted: money
// totals list currencies as they first occur, not alphabetically.

#include <QHash>
#include <QList>

#include <initializer_list>
#include <utility>

namespace zerya {

template<class K, class V>
class OrderedMap {
public:
    OrderedMap() = default;
    OrderedMap(std::initializer_list<std::pair<K, V>> entries)
    {
        for (const auto& [key, value] : entries)
            insert(key, value);
    }

    bool isEmpty() const { return m_keys.isEmpty(); }
    qsizetype size() const { return m_keys.size(); }
    bool contains(const K& key) const { return m_values.contains(key); }
    // Keys in order of first insertion.
    const QList<K>& keys() const { return m_keys; }

    V value(const K& key, const V& fallback = V()) const { return m_values.value(key, fallback); }
    // The value under `key`, created (default-constructed, placed last) when missing.
    V& operator[](const K& key)
    {
        auto it = m_values.find(key);
        if (it == m_values.end()) {
            m_keys.append(key);
            it = m_values.insert(key, V());
        }
        return it.value();
    }
    void insert(const K& key, V value) { (*this)[key] = std::move(value); }

    // Two maps are equal when they hold the same keys in the same order with equal values.
    bool operator==(const OrderedMap& other) const
    {
        if (m_keys != other.m_keys)
            return false;
        for (const K& k : m_keys) {
            if (!(m_values.value(k) == other.m_values.value(k)))
                return false;
        }
        return true;
    }

private:
    QList<K> m_keys;
    QHash<K, V> m_values;
};

} // namespace zerya
