// libFuzzer target over what the stand-in macro documents read: the input is
// taken as "PathInfo.ini", as "TmpData.txt" (every marker's layout), as
// "TmpData.csv" with its block descriptors and the cells' numbers, and as
// the report whose page settings size its picture; each reader must stay
// in bounds, and the sheet's layout must place every row on its page.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "office_cells.h"
#include "office_layout.h"
#include "office_routines.h"
#include "office_rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  office_path_info_t info;
  Office_ReadPathInfo(text, &info);
  std::string routine;
  if (Office_RoutineOf(Office_FirstLine(text), &routine) && routine.empty()) abort();
  // No folder: the pictures a diagram names are not looked up.
  std::string rtf;
  if (Office_WordDocument(text, "", &rtf) == 0 && (rtf.empty() || rtf[0] != '{')) abort();
  const office_rtf_area_t area = OfficeRtf_PrintableArea(text);
  if (area.width < 0 || area.height < 0) abort();
  office_sheet_t sheet;
  Office_ReadDataText(text, ",", 1, &sheet);
  for (const auto &cell : sheet.cells)
    if (cell.second.kind == OFFICE_NUMBER && (cell.second.format.empty() || cell.second.text.empty())) abort();
  if (int(sheet.textWidths().size()) != sheet.columns()) abort();
  const office_layout_t layout = Office_Layout(sheet);
  if (layout.scale < 80 || layout.scale > 100 || int(layout.widths.size()) != sheet.columns()) abort();
  for (size_t row = 1; row < layout.rowOf.size(); row++)
    if (layout.rowOf[row] <= layout.rowOf[row - 1]) abort();
  for (size_t p = 1; p < layout.pageStarts.size(); p++)
    if (layout.pageStarts[p] <= layout.pageStarts[p - 1]) abort();
  auto descriptors = sheet.cells.find({1, 10});
  if (descriptors != sheet.cells.end())
    for (const office_chart_t &c : Office_ChartsOfDescriptors(descriptors->second.text, sheet))
      if (c.firstRow > c.lastRow || c.count < 1) abort();
  return 0;
}
