#pragma once
// The attribute definition file of the six sets a survey-line project
// holds, for the tests and fuzz targets that open projects.

namespace OrvTest {

inline constexpr const char* kSixSets =
    "ORV-ADF 1\n"
    "set Point buffer 48\nset Line buffer 24\n"
    "set PointTML\nattr kp double\nattr radius1 double\nattr radius2 double\nattr setrec int\n"
    "attr attr1 double\nattr attr2 double\nend\n"
    "set LineTML\nattr kpscalefactor double\nattr radiuspoints int\nend\n"
    "set Comments\nattr comment1 string 256\nend\n"
    "set HyperLink\nattr hyperlink string 256\nend\n";

}  // namespace OrvTest
