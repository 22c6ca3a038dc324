/*
 * Thins out a long series for drawing in two steps: Decimation_y picks the extreme values of each
 * block and notes their indices, and Decimation_x then fetches the x values at those indices, so
 * it must run second, with the point count the first returned.
 */
#include "graph_decimation.h"

#include "graph_minmax.h"
#include "graph_values.h"

namespace {
bool decimated_type(int type) {
  switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 6: case 7: return true;
    default: return false;
  }
}
}  // namespace

int Decimation_y(const void *values, int first, int type, int block, int count, int *points, double *outValues,
                 int *outIndices) {
  int kept = 0;
  if (values && decimated_type(type) && block >= 1) {
    const int end = first + count;
    const int size = graph_value_size(type);
    for (int i = first; i < end; i += block) {
      // The last block may be shorter: 10 values in blocks of 4 give lengths 4, 4 and 2, and so
      // six points.
      const int length = end - i < block ? end - i : block;
      if (length == 1) {
        graph_value_read(values, type, i, &outValues[kept]);
        outIndices[kept++] = i;
        continue;
      }
      double min = 0, max = 0;
      int minAt = 0, maxAt = 0;
      MinMax(static_cast<const char *>(values) + static_cast<long>(i) * size, type, length, &min, &max, &minAt,
             &maxAt, 0);
      // The extremes are stored in order of position, so the indices do not run backwards within a
      // block.
      const bool maxFirst = maxAt < minAt;
      outValues[kept] = maxFirst ? max : min;
      outIndices[kept++] = i + (maxFirst ? maxAt : minAt);
      outValues[kept] = maxFirst ? min : max;
      outIndices[kept++] = i + (maxFirst ? minAt : maxAt);
    }
  }
  *points = kept;
  return 0;
}

int Decimation_x(const void *x, int type, int, int count, double *out, const int *indices) {
  for (int i = 0; i < count; i++)
    if (!graph_value_read(x, type, indices[i], &out[i])) out[i] = 0;
  return 0;
}
