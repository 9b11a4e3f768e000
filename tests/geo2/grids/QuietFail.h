#pragma once
// Settings of the grid loaders for a scope: a named value of the settings
// (read by every loader constructed), and the quiet-fail switch with its
// setting.

#include <string>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/GridSettings.h"

class ScopedGridSetting {
public:
    ScopedGridSetting(const std::string& key, int value)
        : key_(key), saved_(Orv::geo2::settings::value(key)) {
        Orv::geo2::settings::set_value(key, Orv::int_to_wstring(value));
    }
    ~ScopedGridSetting() { Orv::geo2::settings::set_value(key_, saved_); }
    ScopedGridSetting(const ScopedGridSetting&) = delete;
    ScopedGridSetting& operator=(const ScopedGridSetting&) = delete;

private:
    std::string key_;
    std::u16string saved_;
};

class QuietFail {
public:
    explicit QuietFail(int quiet) : setting_("loader_quiet_fail", quiet), saved_(Orv::geo2::loader::quiet_fail()) {
        Orv::geo2::loader::set_quiet_fail(quiet);
    }
    ~QuietFail() { Orv::geo2::loader::set_quiet_fail(saved_); }
    QuietFail(const QuietFail&) = delete;
    QuietFail& operator=(const QuietFail&) = delete;

private:
    ScopedGridSetting setting_;
    int saved_;
};
