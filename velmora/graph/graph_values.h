// Elements of the value arrays the graph display plots, read at their own
// width by the run-time's data-type codes (0 int8, 1 int32, 2 int16,
// 3 float, 4 double, 6 uint16, 7 uint32, 8 uint8; 5 is text).
#pragma once

#include <cstdint>

// False (nothing read) for a type that is not numeric.
inline bool graph_value_read(const void *values, int type, long i, double *v) {
  switch (type) {
    case 0: *v = static_cast<const int8_t *>(values)[i]; return true;
    case 1: *v = static_cast<const int32_t *>(values)[i]; return true;
    case 2: *v = static_cast<const int16_t *>(values)[i]; return true;
    case 3: *v = static_cast<const float *>(values)[i]; return true;
    case 4: *v = static_cast<const double *>(values)[i]; return true;
    case 6: *v = static_cast<const uint16_t *>(values)[i]; return true;
    case 7: *v = static_cast<const uint32_t *>(values)[i]; return true;
    case 8: *v = static_cast<const uint8_t *>(values)[i]; return true;
    default: return false;
  }
}

// Bytes per element of a numeric type; 0 for any other.
inline int graph_value_size(int type) {
  switch (type) {
    case 0: case 8: return 1;
    case 2: case 6: return 2;
    case 1: case 3: case 7: return 4;
    case 4: return 8;
    default: return 0;
  }
}

// values[i] -= amount at the element's own type (integers truncated).
inline void graph_value_subtract(void *values, int type, long i, double amount) {
  switch (type) {
    case 0: static_cast<int8_t *>(values)[i] = static_cast<int8_t>(static_cast<int8_t *>(values)[i] - amount); break;
    case 1: static_cast<int32_t *>(values)[i] = static_cast<int32_t>(static_cast<int32_t *>(values)[i] - amount); break;
    case 2: static_cast<int16_t *>(values)[i] = static_cast<int16_t>(static_cast<int16_t *>(values)[i] - amount); break;
    case 3: static_cast<float *>(values)[i] = static_cast<float>(static_cast<float *>(values)[i] - amount); break;
    case 4: static_cast<double *>(values)[i] -= amount; break;
    case 6: static_cast<uint16_t *>(values)[i] = static_cast<uint16_t>(static_cast<uint16_t *>(values)[i] - amount); break;
    case 7: static_cast<uint32_t *>(values)[i] = static_cast<uint32_t>(static_cast<uint32_t *>(values)[i] - amount); break;
    case 8: static_cast<uint8_t *>(values)[i] = static_cast<uint8_t>(static_cast<uint8_t *>(values)[i] - amount); break;
    default: break;
  }
}
