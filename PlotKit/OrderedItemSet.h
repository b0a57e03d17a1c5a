#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace PlotKit {

// Pointers kept in the order they were added, with insertion, removal and lookup in O(1) on average.
// A removal leaves a hole that iteration skips; holes are squeezed out once they outnumber the members,
// so tens of thousands of removals in a row stay linear overall. Key is what members are looked up by:
// a base-class pointer lets an object be found while it is being destroyed.
template <typename T, typename Key = const T *>
class OrderedItemSet {
  public:
    bool insert(T *item) {
        const Key key = item;
        if (!item || m_index.count(key))
            return false;
        m_index.emplace(key, m_slots.size());
        m_slots.push_back(item);
        return true;
    }

    bool erase(Key item) {
        const auto it = m_index.find(item);
        if (it == m_index.end())
            return false;
        m_slots[it->second] = nullptr;
        m_index.erase(it);
        if (m_slots.size() > 32 && m_slots.size() > 2 * m_index.size())
            _compact();
        return true;
    }

    bool contains(Key item) const { return m_index.count(item) != 0; }
    std::size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }

    template <typename Visit>
    void forEach(Visit &&visit) const {
        for (T *item : m_slots) {
            if (item)
                visit(item);
        }
    }

    std::vector<T *> toVector() const {
        std::vector<T *> out;
        out.reserve(m_index.size());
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
    std::unordered_map<Key, std::size_t> m_index;
};

}  // namespace PlotKit
