// CRDKCoverage: the swath coverage of a survey data file, one outline per
// run of pings without a time gap over 10 s, built from the two outer
// footprints of every ping and passed through a reducer.
#pragma once

#include "datafiles/RDK.h"
#include "datafiles/RDKCoverageContainer.h"
#include "geometry/CoverageReducer.h"

class CRDKCoverage {
public:
    virtual ~CRDKCoverage() = default;

    // A new container (the caller owns it). The first run of a transducer
    // takes the transducer's id; later runs take running numbers starting
    // above the system's largest transducer id, so no run takes the id of
    // another transducer.
    static CRDKCoverageContainer* ComputeCoverage(const CRDK& file, IRDKCoverageReducer& reducer);
    // The closed outline of pings first up to last (0: the end).
    static void BuildOutlineRange(CRealPolygon& out, const CTransducer& t, INT_PTR first, INT_PTR last);
    // The outline of all pings, not closed.
    static void BuildOutline(CRealPolygon& out, const CTransducer& t);
    // The first ping after start more than 10 s after its predecessor, else
    // the ping count; a start outside the pings: invalid argument.
    static INT_PTR FindTimeGap(INT_PTR start, const CTransducer& t);
};
