#pragma once
// The generic parameter interface of the catalogue items: parameters
// addressed by an id of an enumeration E, each with a set flag. The concrete
// item stores the values and says what each id means and what kind it is
// (the unit type numbering: 0 text or code, 1 length, 2 angle, 3 scale,
// 4 time; above 10 a second set of the same kinds).

#include <cstdint>
#include <string>

namespace Orv::geo2 {

// The parameter ids of each item family; the items name them.
enum grid_model_parameter_id_t : std::int32_t {};
enum local_grid_parameter_id_t : std::int32_t {};
enum transformation_parameter_id_t : std::int32_t {};
enum projection_parameter_id_t : std::int32_t {};

inline constexpr std::int32_t grid_model_parameter_count = 28;
inline constexpr std::int32_t local_grid_parameter_count = 50;
inline constexpr std::int32_t transformation_parameter_count = 25;
inline constexpr std::int32_t projection_parameter_count = 28;
// The set flags are one word: no family has more parameters than this.
inline constexpr std::int32_t max_parameter_count = 64;
static_assert(grid_model_parameter_count <= max_parameter_count && local_grid_parameter_count <= max_parameter_count &&
              transformation_parameter_count <= max_parameter_count &&
              projection_parameter_count <= max_parameter_count);

template <class E>
class parameter_item {
public:
    // A count above max_parameter_count is cut to it.
    explicit parameter_item(std::int32_t count) : count_(count < max_parameter_count ? count : max_parameter_count) {}
    parameter_item(const parameter_item&) = default;
    parameter_item& operator=(const parameter_item&) = default;
    virtual ~parameter_item() = default;

    std::int32_t count() const { return count_; }

    virtual double value(E id) const = 0;
    // A non-zero flag notifies (parameter_changed) after storing. Answers 1
    // when the value was stored, 0 when the id was ignored. Typed setters
    // consult is_special to decide whether the constants need recomputing.
    virtual int set_value(E id, double value, int flag) = 0;
    virtual int set_text(E id, const std::string& text, int flag) = 0;
    // False for an id outside 0 .. count - 1.
    virtual bool is_set(E id) const {
        return in_range(id) && ((set_ >> static_cast<unsigned>(id)) & 1U) != 0;
    }
    virtual std::string text(E id) const = 0;
    virtual std::int32_t kind(E id) const = 0;
    virtual bool is_length(E id) const { return kind(id) % 10 == 1; }
    virtual bool is_angle(E id) const { return kind(id) % 10 == 2; }
    virtual bool is_scale(E id) const { return kind(id) % 10 == 3; }
    virtual bool is_time(E id) const { return kind(id) % 10 == 4; }
    virtual bool is_kind_above_10(E id) const { return kind(id) > 10; }
    // Recomputes what the item derives from its parameters.
    virtual void update() = 0;
    virtual void parameter_changed(E id) {
        if (in_range(id)) update();
    }
    virtual bool is_special(E id) const = 0;

protected:
    bool in_range(E id) const { return static_cast<std::int32_t>(id) >= 0 && static_cast<std::int32_t>(id) < count_; }
    void mark_set(E id, bool set = true) {
        if (!in_range(id)) return;
        const std::uint64_t bit = std::uint64_t{1} << static_cast<unsigned>(id);
        set_ = set ? set_ | bit : set_ & ~bit;
    }

private:
    std::uint64_t set_ = 0;
    std::int32_t count_;
};

}  // namespace Orv::geo2
