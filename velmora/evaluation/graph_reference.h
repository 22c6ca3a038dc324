// The active reference time of the graph display: the time at x = 0 of the
// time axes of the graphs shown together (negative: none). The display lies
// above the evaluation, so the program hands its accessors in at start-up;
// until then the value is kept here.
#pragma once

struct GraphReferenceAccess {
  double (*get)(void);
  void (*set)(double time);
};

// Null members fall back to the value kept here.
void GraphReference_Register(const GraphReferenceAccess &access);
double GraphReference_Get(void);
void GraphReference_Set(double time);
