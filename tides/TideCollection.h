#pragma once
// An owning ordered collection of tide strategies or sources with the id
// generator the project code relies on: Add gives an element whose id is 0
// or already in use one more than the largest id held, so that stored ids
// stay as they are and a new id never repeats one in use.

#include <cstddef>
#include <memory>
#include <vector>

namespace Orv::Tides {

template <class T>
class TideCollection {
public:
    // Takes the element, renumbering it when needed; returns its id. Null adds nothing.
    auto Add(std::unique_ptr<T> element) -> decltype(element->GetId()) {
        using Id = decltype(element->GetId());
        if (!element) return Id{};
        const Id id = element->GetId();
        if (id == Id{} || Find(id) != nullptr) element->SetId(NextId());
        const Id assigned = element->GetId();
        m_elements.push_back(std::move(element));
        return assigned;
    }

    T* Find(decltype(std::declval<T&>().GetId()) id) const {
        for (const auto& e : m_elements)
            if (e->GetId() == id) return e.get();
        return nullptr;
    }

    std::size_t GetCount() const { return m_elements.size(); }
    T* GetAt(std::size_t index) const { return index < m_elements.size() ? m_elements[index].get() : nullptr; }
    const std::vector<std::unique_ptr<T>>& Elements() const { return m_elements; }
    void Clear() { m_elements.clear(); }

private:
    auto NextId() const {
        decltype(std::declval<T&>().GetId()) largest{};
        for (const auto& e : m_elements)
            if (e->GetId() > largest) largest = e->GetId();
        return largest + 1;
    }

    std::vector<std::unique_ptr<T>> m_elements;
};

}  // namespace Orv::Tides
