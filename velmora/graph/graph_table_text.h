// Small pieces the text tables and the level-time export share: captions
// without their unit, phase labels, the definition's file name, values read
// as the tables read them, and handing a text out in a callocmy block.
#pragma once

#include <cstdint>
#include <string>

#include "cvi_timebase.h"
#include "graph_records.h"

// The caption before its last "[" (all of it without one), trimmed.
std::string GraphTable_CaptionBeforeUnit(const char *caption);
// Phase label p (1 .. 4) of a diagram; empty when it has none.
std::string GraphTable_PhaseLabel(const graph_datastruct *diagram, int p);
// Name and extension of the current definition file with its first "." (or
// every "." when allDots) as ";", so that the consumers' convert_points_format
// gives the "." back.
std::string GraphTable_DefinitionName(bool allDots);
// Element i of a curve buffer as a float32 (read at the buffer's own type).
float GraphTable_CurveValue(const graph_bufstruct &buffer, int i);
// A time as unsigned 32-bit whole seconds (negative: 0).
cvi_time_t GraphTable_WholeSeconds(double seconds);
// The text in a new zero-terminated callocmy block (null when memory ran out).
void GraphTable_HandOut(const std::string &text, char **out, int *length);
