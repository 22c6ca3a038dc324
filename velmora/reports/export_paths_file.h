// "PathInfo.ini": the export folders and files repeated for the macro
// documents, which cannot read the program's own settings.
#pragma once

// where 1: beside the export macro file; otherwise in "Export_CommonMakroPath".
// 0, or -1 (logged) when a key could not be written.
int DateiPfadInfoErstellen(int where);
