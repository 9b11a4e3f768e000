#pragma once
// The older layer's datum-shift descriptions: a shift info pairs its number
// with the kind of computation it needs (the legacy shift type) and a
// display text. The list holds the predefined shift infos.

#include <string>
#include <vector>

class CShiftInfo {
public:
    // Empty values: number and type -1, no description.
    CShiftInfo();
    CShiftInfo(int number, int type, std::string description);

    int GetNumber() const { return number_; }
    int GetType() const { return type_; }
    const std::string& GetDescription() const { return description_; }

private:
    int number_;
    int type_;
    std::string description_;
};

class CShiftList {
public:
    // A list of the predefined shift infos, in number order.
    CShiftList();

    const std::vector<CShiftInfo>& GetEntries() const { return entries_; }
    // The entry of that number, or null.
    const CShiftInfo* Find(int number) const;

private:
    std::vector<CShiftInfo> entries_;
};
