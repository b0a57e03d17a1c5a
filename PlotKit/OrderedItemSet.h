#pragma once

#include <QHash>
#include <cstddef>
#include <vector>

namespace PlotKit {

// Pointers kept in the order they were added, with insertion, removal and lookup in O(1) on average.
// A removal leaves a hole that iteration skips; holes are squeezed out once they outnumber the members,
// so tens of thousands of removals in a row stay linear overall. Key is what members are looked up by:
// a base-class pointer lets an object be found while it is being destroyed.
// The index is a QHash, whose entries live in shared blocks: a set of a hundred thousand items is
// freed with a few hundred calls to free, not one per item.
template <typename T, typename Key = const T *>
class OrderedItemSet {
  public:
    bool insert(T *item) {
        const Key key = item;
        if (!item || m_index.contains(key))
            return false;
        m_index.insert(key, m_slots.size());
        m_slots.push_back(item);
        return true;
    }

    bool erase(Key item) {
        const auto it = m_index.constFind(item);
        if (it == m_index.cend())
            return false;
        m_slots[it.value()] = nullptr;
        m_index.erase(it);
        if (m_slots.size() > 32 && m_slots.size() > 2 * std::size_t(m_index.size()))
            _compact();
        return true;
    }

    // Removes the given members, listed in the order they were added (as another set of the same items
    // hands them out), in one pass over this set. A member out of that order is still removed, by lookup.
    template <typename U>
    void eraseInOrder(const std::vector<U *> &items) {
        std::size_t matched = 0;
        std::size_t next = 0;
        for (T *item : m_slots) {
            if (!item)
                continue;
            if (matched < items.size() && Key(items[matched]) == Key(item)) {
                ++matched;
                continue;
            }
            m_slots[next++] = item;
        }
        m_slots.resize(next);
        // Rebuilt rather than erased from: usually most of the set goes.
        m_index.clear();
        m_index.reserve(qsizetype(m_slots.size()));
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            m_index.insert(Key(m_slots[i]), i);
        for (std::size_t i = matched; i < items.size(); ++i)
            erase(items[i]);
    }

    bool contains(Key item) const { return m_index.contains(item); }
    std::size_t size() const { return std::size_t(m_index.size()); }
    bool empty() const { return m_index.isEmpty(); }

    template <typename Visit>
    void forEach(Visit &&visit) const {
        for (T *item : m_slots) {
            if (item)
                visit(item);
        }
    }

    std::vector<T *> toVector() const {
        std::vector<T *> out;
        out.reserve(size());
        forEach([&](T *item) { out.push_back(item); });
        return out;
    }

    void clear() {
        m_slots.clear();
        m_index.clear();
    }

  private:
    void _compact() {
        std::size_t next = 0;
        for (T *item : m_slots) {
            if (!item)
                continue;
            m_slots[next] = item;
            m_index[Key(item)] = next;
            ++next;
        }
        m_slots.resize(next);
    }

    std::vector<T *> m_slots;
    QHash<Key, std::size_t> m_index;
};

}  // namespace PlotKit
