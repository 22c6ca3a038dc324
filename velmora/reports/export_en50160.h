// The EN 50160 report in the export: with the add-on on, the report of the
// current measurement is written as "TmpEN50160.rtf" (with its chart) into
// the export temporary folder; with it off, reports of earlier runs are removed.
#pragma once

// Reads "ExportGenerator_AddEN50160" and "TempPath" of section "EXPORT". 0.
int ExcelDatenEN50160Vorbereiten(void);
