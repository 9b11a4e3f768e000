#pragma once
// An ordered map from float keys to values with linear interpolation between
// neighbouring keys. Used to resample sidescan amplitudes to another count.

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <type_traits>

namespace Orv {

template <typename V>
class interpolate_map {
public:
    class empty_error : public std::runtime_error {
    public:
        empty_error() : std::runtime_error("cannot query empty interpolate_map") {}
    };

    void insert(float key, V value) { map_[key] = value; }
    void clear() { map_.clear(); }
    bool empty() const { return map_.empty(); }
    std::size_t size() const { return map_.size(); }

    // The value at x: the first key's value before it, the last key's value
    // past the end, else linear between the keys on either side. Integral
    // values are interpolated in float and truncated.
    V query(float x) const {
        if (map_.empty()) throw empty_error();
        auto it = map_.lower_bound(x);
        if (it == map_.begin()) return it->second;
        if (it == map_.end()) return std::prev(it)->second;
        auto before = std::prev(it);
        const float a = before->first;
        const float b = it->first;
        const float A = static_cast<float>(before->second);
        const float B = static_cast<float>(it->second);
        const float t = (x - a) / (b - a);
        return FromFloat(B * t + A - t * A);
    }

private:
    static V FromFloat(float v) {
        if constexpr (std::is_integral_v<V>) {
            // Rounding can step a hair outside the neighbours' range.
            if (!(v > 0.0f)) return 0;
            if (v >= static_cast<float>(std::numeric_limits<V>::max())) return std::numeric_limits<V>::max();
            return static_cast<V>(v);
        } else {
            return static_cast<V>(v);
        }
    }

    std::map<float, V> map_;
};

}  // namespace Orv
