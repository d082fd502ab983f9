// The configuration of the golden files (configuration_full.bin, and the
// header of version 7), built through the configuration's own setters.
#pragma once

#include "datafiles/Configuration.h"

namespace rdktest {

inline CConfiguration GoldenFullConfiguration()
{
    CConfiguration c;
    c.m_strText1 = "Survey";
    c.m_strText2 = "Vessel";
    c.m_nValue = 7;
    CRDKVehicle ship;
    ship.SetName("Ship");
    ship.SetVehicle(1);
    ship.SetId(2);
    CNodeDefinition gps;
    gps.SetId(1);
    gps.SetNode(10);
    gps.SetName("GPS");
    gps.SetFirstTriple(1.0, 2.0, 3.0);
    gps.SetSecondTriple(0.1, 0.2, 0.3);
    ship.AddNodeDefinition(gps);
    CNodeDefinition mru;
    mru.SetId(2);
    mru.SetNode(11);
    mru.SetName("MRU");
    mru.SetFirstTriple(-1.0, 0.0, 4.5);
    ship.AddNodeDefinition(mru);
    c.SetVehicle(ship);
    CRDKVehicle rov;
    rov.SetName("ROV");
    rov.SetVehicle(5);
    rov.SetId(1);
    c.SetVehicle(rov);
    return c;
}

} // namespace rdktest
