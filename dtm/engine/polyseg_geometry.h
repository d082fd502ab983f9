// Element geometry shared by the polyseg calls.
#pragma once

#include "engine_model.h"

namespace dtm_engine {

// The signed angle an arc turns through (negative clockwise); 0 for straights.
double element_sweep(const polyseg_element& e);
double element_length(const polyseg_element& e);
// The position s metres along an element and its travel direction as
// (sin, cos) of the bearing clockwise from north.
void element_at(const polyseg_element& e, double s, double* x, double* y, double* sin_b, double* cos_b);
polyseg* find_polyseg(int ps);
// Keeps a polyseg in the selected context under a new handle.
int store_polyseg(polyseg&& seg);

}  // namespace dtm_engine
