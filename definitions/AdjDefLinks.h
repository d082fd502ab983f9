// The coverage and object-link questions of a computation set-up are members
// of CAdjustDef; this header names what they share with their callers.
#pragma once

#include "definitions/AdjDef.h"
#include "definitions/NodeLinkFilter.h"

// Header record type of a "Node Link" record and the size of its data.
inline constexpr int kNodeLinkRecordType = 230;
inline constexpr int kNodeLinkRecordSize = 112;
