/*
 * Tests type codes against fixed sets by comparison alone and keeps no state; the sets overlap, so
 * one code can satisfy several predicates, as 51 does for the ring-buffered and the sixth.
 */
#include "driver/ipc/ObservationTypeFamily.h"

namespace ObservationTypeFamily {

bool IsFirstFamily(std::int32_t type) { return type == 0 || type == 10; }
bool IsSecondFamily(std::int32_t type) { return type == 11 || type == 12 || type == 14; }

bool IsRingBufferedObservationType(std::int32_t type, std::int32_t flag) {
    switch (type) {
        case 1: case 8: case 9:
        case 46: case 47: case 48:
        case 51: case 56: case 61: case 77:
        case 81: case 82: case 83:
        case 85: case 86: case 87: case 88:
        case 91: case 92: case 93: case 94:
        case 97:
            return true;
        // These four depend on flag: type 10 with flag 1 gives false here, though IsFirstFamily
        // still accepts it.
        case 10: case 11: case 12: case 13:
            return flag == 0;
        default:
            return type >= 99 && type <= 109;
    }
}

bool IsFourthFamily(std::int32_t type) { return type == 20 || type == 22 || type == 23; }
bool IsFifthFamily(std::int32_t type) { return type == 2 || type == 3 || type == 21; }
bool IsSixthFamily(std::int32_t type) { return type == 51; }
bool IsSeventhFamily(std::int32_t) { return false; }

}  // namespace ObservationTypeFamily
