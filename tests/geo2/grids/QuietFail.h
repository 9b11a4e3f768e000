#pragma once
// Sets the process-wide quiet-fail switch of the grid loaders for a scope.

#include "geo2/grids/GridLoader.h"

class QuietFail {
public:
    explicit QuietFail(int quiet) : saved_(Orv::geo2::loader::quiet_fail()) {
        Orv::geo2::loader::set_quiet_fail(quiet);
    }
    ~QuietFail() { Orv::geo2::loader::set_quiet_fail(saved_); }
    QuietFail(const QuietFail&) = delete;
    QuietFail& operator=(const QuietFail&) = delete;

private:
    int saved_;
};
