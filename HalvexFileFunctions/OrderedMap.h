#pragma once

#include <QHash>
#include <QList>

#include <initializer_list>
#include <utility>

// A map that keeps its keys in the order they were first inserted, as a Python dict does: profiles
// are written in the order they are given and read in the order of the file, so files diff cleanly.
// Replacing a value keeps the key's place; two maps are equal when they hold the same pairs in the
// same order.
template <typename Key, typename T>
class OrderedMap {
    using Items = QList<std::pair<Key, T>>;

  public:
    class const_iterator {
      public:
        const_iterator() = default;
        explicit const_iterator(typename Items::const_iterator it) : m_it(it) {}
        const Key &key() const { return m_it->first; }
        const T &value() const { return m_it->second; }
        const T &operator*() const { return m_it->second; }
        const T *operator->() const { return &m_it->second; }
        const_iterator &operator++() {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_it == other.m_it; }
        bool operator!=(const const_iterator &other) const { return m_it != other.m_it; }

      private:
        typename Items::const_iterator m_it;
    };

    OrderedMap() = default;
    OrderedMap(std::initializer_list<std::pair<Key, T>> items) {
        for (const auto &[key, value] : items)
            insert(key, value);
    }

    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    bool contains(const Key &key) const { return m_index.contains(key); }
    QList<Key> keys() const {
        QList<Key> result;
        result.reserve(m_items.size());
        for (const auto &item : m_items)
            result << item.first;
        return result;
    }

    T value(const Key &key, const T &fallback = T()) const {
        const auto found = m_index.constFind(key);
        return found == m_index.cend() ? fallback : m_items.at(*found).second;
    }

    // A key not there yet is added at the end with a default value.
    T &operator[](const Key &key) {
        const auto found = m_index.constFind(key);
        if (found != m_index.cend())
            return m_items[*found].second;
        m_index.insert(key, m_items.size());
        m_items.append({key, T()});
        return m_items.last().second;
    }

    void insert(const Key &key, const T &value) { (*this)[key] = value; }

    // The value of `key`, now removed; a default value when it was not there.
    T take(const Key &key) {
        const auto found = m_index.constFind(key);
        if (found == m_index.cend())
            return T();
        const qsizetype at = *found;
        T value = std::move(m_items[at].second);
        m_items.removeAt(at);
        m_index.remove(key);
        for (qsizetype i = at; i < m_items.size(); ++i)
            m_index[m_items.at(i).first] = i;
        return value;
    }

    const_iterator constFind(const Key &key) const {
        const auto found = m_index.constFind(key);
        return found == m_index.cend() ? cend() : const_iterator(m_items.cbegin() + *found);
    }
    const_iterator cbegin() const { return const_iterator(m_items.cbegin()); }
    const_iterator cend() const { return const_iterator(m_items.cend()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }

    bool operator==(const OrderedMap &other) const { return m_items == other.m_items; }
    bool operator!=(const OrderedMap &other) const { return m_items != other.m_items; }

  private:
    Items m_items;
    QHash<Key, qsizetype> m_index;
};
