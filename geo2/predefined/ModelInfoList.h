#pragma once
// A list of shared model records that fills itself from its loader on
// request, under its own reader/writer lock: load and clear take it
// exclusively, every query shared. Queries never load. A record handed out
// stays valid however the list changes afterwards.

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace Orv::geo2 {

template <typename Record>
class model_info_list {
public:
    using record_ptr = std::shared_ptr<Record>;
    using list_type = std::vector<record_ptr>;
    using loader_type = std::function<list_type()>;
    using predicate_type = std::function<bool(const Record&)>;

    explicit model_info_list(loader_type loader) : loader_(std::move(loader)) {}
    model_info_list(const model_info_list&) = delete;
    model_info_list& operator=(const model_info_list&) = delete;

    // Runs the loader under the exclusive lock unless loaded. The list counts
    // as loaded only once the loader has returned: a loader that throws
    // leaves it unloaded with its previous records, so the next load (or a
    // query that loads) tries again; the exception reaches the caller.
    void load() {
        std::unique_lock lock(mutex_);
        if (loaded_) return;
        list_type result = loader_();
        items_ = std::move(result);
        loaded_ = true;
    }
    void clear() {
        std::unique_lock lock(mutex_);
        loaded_ = false;
        items_.clear();
    }
    bool loaded() const {
        std::shared_lock lock(mutex_);
        return loaded_;
    }
    bool empty() const {
        std::shared_lock lock(mutex_);
        return items_.empty();
    }
    std::size_t size() const {
        std::shared_lock lock(mutex_);
        return items_.size();
    }
    list_type items() const {
        std::shared_lock lock(mutex_);
        return items_;
    }
    // Throws std::out_of_range at or past the end.
    record_ptr at(std::size_t index) const {
        std::shared_lock lock(mutex_);
        return items_.at(index);
    }
    // The predicate runs under the shared lock: it must not load or clear
    // this list.
    list_type filter(const predicate_type& keep) const {
        std::shared_lock lock(mutex_);
        list_type out;
        for (const record_ptr& r : items_)
            if (keep(*r)) out.push_back(r);
        return out;
    }
    record_ptr find_first(const predicate_type& match) const {
        std::shared_lock lock(mutex_);
        for (const record_ptr& r : items_)
            if (match(*r)) return r;
        return nullptr;
    }

private:
    mutable std::shared_mutex mutex_;
    bool loaded_ = false;
    loader_type loader_;
    list_type items_;
};

}  // namespace Orv::geo2
