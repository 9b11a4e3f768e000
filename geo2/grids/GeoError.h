#pragma once
// The geodesy library's errors; each carries its message as its text.

#include <stdexcept>
#include <string>

#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

class operation;

class geo_error : public std::runtime_error {
public:
    explicit geo_error(const std::string& message) : std::runtime_error(message) {}
};

// A result asked for that does not exist; carries the point that has none.
class undefined_result : public geo_error {
public:
    explicit undefined_result(const vertex<double>& point = {},
                              const std::string& message = "geo2::error: result not defined")
        : geo_error(message), point_(point) {}
    const vertex<double>& point() const { return point_; }

private:
    vertex<double> point_;
};

// An operation that cannot give a result, with a further text (empty as the
// operations throw it).
class operation_error : public undefined_result {
public:
    explicit operation_error(const vertex<double>& point = {}, const std::string& text = std::string())
        : undefined_result(point), text_(text) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A direction asked for that the operation cannot run: its transform or main
// part is missing, or its datums cannot be reached. Carries the input point.
class invalid_transformation : public operation_error {
public:
    explicit invalid_transformation(const vertex<double>& point) : operation_error(point) {}
};

// Two neighbours of a sequence that share no position; the pair is named to
// the thrower only.
class invalid_sequence : public geo_error {
public:
    invalid_sequence(const operation* /*first*/, const operation* /*second*/)
        : geo_error("geo2::error: Cannot link two unrelated operations") {}
};

class file_not_found : public geo_error {
public:
    explicit file_not_found(const std::string& name)
        : geo_error("geo2::error: file '" + name + "' cannot be found"), name_(name) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

}  // namespace Orv::geo2
