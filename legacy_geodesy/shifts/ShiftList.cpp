#include "legacy_geodesy/shifts/ShiftList.h"

#include <utility>

CShiftInfo::CShiftInfo() : number_(-1), type_(-1) {}

CShiftInfo::CShiftInfo(int number, int type, std::string description)
    : number_(number), type_(type), description_(std::move(description)) {}

CShiftList::CShiftList()
    : entries_{
          {0, 0, "Helmert 7-Parameter Transformation"},
          {1, 1, "WGS84 to ED50 via ED87 (Interpolation)"},
          {51, 4, "ETRS89 to RD (RDNAPTRANS 2000)"},
          {52, 5, "ETRS89 to RD (RDNAPTRANS 2004)"},
          {53, 6, "ETRS89 to OSGB36 Grid (OSTN02)"},
          {54, 7, "ETRS89 to Irish Grid (OSi/OSNI)"},
          {55, 16, "ETRS89 to OSGB36 Grid (OSTN15)"},
          {58, 8, "ETRS89 to RD (RDNAPTRANS 2008)"},
          {59, 9, "ETRS89 to RD (RDNAPTRANS 2018)"},
          {60, 20, "Time-dependent Helmert Transformation"},
          {61, 11, "Abridged Molodensky Transformation"},
          {100, 10, "Molodensky 10-Parameter Transformation"},
          {101, 1, "WGS84 to ED50 via ED87 (South of 62N)"},
          {157, 15, "BD72/LB72 correctiegrid (Belgium)"},
          {158, 15, "RDNAPTRANS correctiegrid"},
          {159, 19, "ETRS89 to Pseudo-RD (2018)"},
          {201, 1, "WGS84 to ED50 via ED87 (OGP S&P 10)"},
      } {}

const CShiftInfo* CShiftList::Find(int number) const {
    for (const CShiftInfo& entry : entries_) {
        if (entry.GetNumber() == number) return &entry;
    }
    return nullptr;
}
