#pragma once
// The observers of an object, told in turn of a change. An observer may change the list while it
// is told: one removed hears nothing more, not even the rest of the notice under way; one added
// hears from the next notice on. The list may also go with its owner during a notice: the walk
// stops there. The same observer may be added more than once and is then told once per entry.
// One thread.
#include "core/Lifeline.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

template <class Observer>
class ObserverList {
public:
    void Add(Observer* observer) { m_entries.push_back(observer); }

    // Removes every entry of the observer.
    void Remove(Observer* observer)
    {
        for (Observer*& entry : m_entries) {
            if (entry == observer) {
                entry = nullptr;
                m_holes = true;
            }
        }
        Compact();
    }

    bool Contains(const Observer* observer) const
    {
        return std::find(m_entries.begin(), m_entries.end(), observer) != m_entries.end();
    }

    bool Empty() const { return std::none_of(m_entries.begin(), m_entries.end(), [](Observer* o) { return o; }); }

    // Whether the observer told is still listed (and the list still there): a notice given in
    // several calls stops when it is not.
    class Turn {
    public:
        bool Listed() const { return m_watch.Alive() && m_list->m_entries[m_index]; }

    private:
        friend class ObserverList;
        Turn(const ObserverList* list, size_t index, const LifeWatch& watch) : m_list(list), m_index(index), m_watch(watch) { }
        const ObserverList* m_list;
        size_t m_index;
        const LifeWatch& m_watch;
    };

    // tell(observer), or tell(observer, turn), for every entry there when the notice starts and
    // still there when its turn comes.
    template <class Tell>
    void ForEach(Tell&& tell)
    {
        // Left also by an exception; a list that went with its owner is not touched again.
        struct Walk {
            ObserverList* list;
            LifeWatch watch;
            ~Walk()
            {
                if (watch.Alive()) {
                    --list->m_depth;
                    list->Compact();
                }
            }
        } walk{this, LifeWatch(m_lifeline)};
        ++m_depth;
        const size_t count = m_entries.size();
        for (size_t i = 0; i < count; ++i) {
            if (Observer* observer = m_entries[i]) {
                if constexpr (std::is_invocable_v<Tell&, Observer*, const Turn&>)
                    tell(observer, Turn(this, i, walk.watch));
                else
                    tell(observer);
            }
            if (!walk.watch.Alive())
                return;
        }
    }

private:
    void Compact()
    {
        if (m_depth > 0 || !m_holes)
            return;
        m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), nullptr), m_entries.end());
        m_holes = false;
    }

    std::vector<Observer*> m_entries;
    int m_depth = 0;
    bool m_holes = false;
    Lifeline m_lifeline;
};
