#pragma once
// Stand-in for a drop-down list control, as far as code that fills one needs
// it: empty it, append a text, attach a number to an entry. Dialog code
// implements it over its toolkit; tests use a recording implementation.

#include <cstdint>
#include <string>

namespace Orv::Platform {

class IComboBox {
public:
    virtual ~IComboBox() = default;
    // Removes every entry.
    virtual void ResetContent() = 0;
    // Appends an entry; returns its 0-based index, or -1 when it was refused.
    virtual int AddString(const std::string& text) = 0;
    // Attaches a number to the entry at `index`; false for a bad index.
    virtual bool SetItemData(int index, std::intptr_t data) = 0;
};

}  // namespace Orv::Platform
