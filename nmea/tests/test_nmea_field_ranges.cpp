// Status, number, unit and checksum fields inside and outside NMEA 0183's
// sets in every sentence kind that reads them (the rows against pynmea2 are
// in test_nmea_fields.cpp). A fix is only a status of exactly "A" (or a GGA
// quality of 1-8); "V" is no fix; any other status, a number outside its
// range (qualities 0-8, stations 0-1023, courses and headings in [0, 360),
// no negative speed, count, age, dilution or depth, variations to 180
// degrees), a number that is no finite double, or a unit letter the
// sentence does not define refuses the sentence.
#include "nmea/tests/nmea_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace
{
namespace field_ranges
{

// The edges of each range and letter set, in every sentence kind.
TEST(NmeaFieldRanges, EdgesInEverySentenceKind)
{
    struct Row {
        std::string sentence;
        BOOL result;
    };
    const Row rows[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,0,00,,,M,,M,,", TRUE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.0,545.4,M,46.9,M,0.0,0000", TRUE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,,,,,,", TRUE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,,46.9,M,,", FALSE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,m,46.9,M,,", FALSE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,MM,46.9,M,,", FALSE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,1" + std::string(400, '0') + ",M,,", FALSE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,1" + std::string(400, '0') + ",545.4,M,46.9,M,,", FALSE},
        // A whole number beyond the int range is refused, never saturated;
        // leading zeros are no digits of range.
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,2147483647,0.9,545.4,M,46.9,M,,", TRUE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,2147483648,0.9,545.4,M,46.9,M,,", FALSE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,99999999999,0.9,545.4,M,46.9,M,,", FALSE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1," + std::string(400, '9') + ",0.9,545.4,M,46.9,M,,", FALSE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1," + std::string(400, '0') + "8,0.9,545.4,M,46.9,M,,", TRUE},
        {"$GPGGA,123519,4807.038,N,01131.000,E,-2147483648,08,0.9,545.4,M,46.9,M,,", FALSE},
        {"$PTNL,GGK,123519,071203,4807.038,N,01131.000,E,3,10000000000,1.2,EHT12.5,M", FALSE},
        {"$PTNL,GGK,123519,071203,4807.038,N,01131.000,E,3," + std::string(400, '1') + ",1.2,EHT12.5,M", FALSE},
        {"$GPTSS,A,2,99999999999,05,12,1.0", FALSE},
        {"$GPTSS,A,2,2,05," + std::string(400, '1') + ",1.0", FALSE},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,230394,180.0,E", TRUE},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,,", TRUE},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,-1.0,W", FALSE},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,w", FALSE},
        {"$GPRMC,123519, A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", FALSE},
        {"$GPGLL,4916.45,N,12311.12,W,225444,", TRUE},
        {"$GPGLL,4916.45,N,12311.12,W,225444,MX", FALSE},
        {"$GPVTG,054.7,,034.4,,005.5,,010.2,", FALSE},
        {"$GPVTG,,,,,,,,", TRUE},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,N", FALSE},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,-010.2,K", FALSE},
        {"$PTNL,GGK,123519,071203,4807.038,N,01131.000,E,-3,08,1.2,EHT12.5,M", FALSE},
        {"$PTNL,GGK,123519,071203,4807.038,N,01131.000,E,3,-8,1.2,EHT12.5,M", FALSE},
        {"$PTNL,GGK,123519,071203,4807.038,N,01131.000,E,3,08,-1.2,EHT12.5,M", FALSE},
        {"$PTNL,GGK,123519,071203,4807.038,N,01131.000,E,3,08,1.2,EHT12.5,F", FALSE},
        {"$PTNL,GGK,123519,071203,4807.038,N,01131.000,E,3,08,1.2,EHT12.5,M", TRUE},
        {"$GPTSS,A,2,-2,1.0", FALSE},
        {"$GPTSS,A,2,2,05,12,-1.0", FALSE},
        {"$GPTSS,A,2,2,05,12,1.0", TRUE},
        {"$HEHDT,0.0,T", TRUE},
        {"$HEHDT,-0.1,T", FALSE},
        {"$HEHDT,274.07,TT", FALSE},
        {"$HEHRC,35999", TRUE},
        {"$HEHRC,36000", FALSE},
        {"$HEHRC,-100", FALSE},
        {"$HCHDG,101.1,,,7.1,W", TRUE},
        {"$HCHDG,360.0,,,7.1,W", FALSE},
        {"$HCHDG,101.1,181.0,E,7.1,W", FALSE},
        {"$HCHDG,101.1,1.0,E,7.1,WE", FALSE},
        {"$HCHDG,101.1,1.0,E,-7.1,W", FALSE},
        {"$HCHCC,359.9", TRUE},
        {"$HCHCC,360.0", FALSE},
        {"$HCHCD,-1.0,M", FALSE},
        {"$HCHCD,1.0,MX", FALSE},
        {"$HCHVD,180.0,E", TRUE},
        {"$HCHVD,181.0,E", FALSE},
        {"$HCHVD,1.0,EW", FALSE},
        {"$SDDBT,16.4,f,5.0,M", TRUE},
        {"$SDDBT,16.4,F,5.0,M,2.7,F", FALSE},
        {"$SDDBT,-16.4,f,5.0,M,2.7,F", FALSE},
        {"$SDDBT,16.4,f,5.0,M,-2.7,F", FALSE},
        {"$SDDBT,16.4,f,5.0,M,2.7,M", FALSE},
    };
    CGGA gga(1);
    CRMC rmc(256);
    CGLL gll(4);
    CVTG vtg(16);
    CGGK ggk(1024);
    CTSS tss(64);
    CHDT hdt(8);
    CHRC hrc(256);
    CHDG hdg(16);
    CHCC hcc(1);
    CHCD hcd(2);
    CHVD hvd(32);
    CDBT dbt(1);
    const std::pair<const char*, CNMEA*> kinds[] = {{"GGA", &gga}, {"RMC", &rmc}, {"GLL", &gll}, {"VTG", &vtg},
                                                    {"GGK", &ggk}, {"TSS", &tss}, {"HDT", &hdt}, {"HRC", &hrc},
                                                    {"HDG", &hdg}, {"HCC", &hcc}, {"HCD", &hcd}, {"HVD", &hvd},
                                                    {"DBT", &dbt}};
    for (const Row& row : rows) {
        CNMEA* sentence = nullptr;
        for (const auto& [type, kind] : kinds)
            if (row.sentence.find(type) != std::string::npos)
                sentence = kind;
        ASSERT_NE(sentence, nullptr) << row.sentence;
        NmeaRecords r;
        EXPECT_EQ(sentence->Parse(CString(WithChecksum(row.sentence)), &r.data), row.result) << row.sentence;
    }
}

// Checksum digits are compared whatever their case, and written in upper case.
TEST(NmeaFieldRanges, ChecksumDigitsOfEitherCase)
{
    CHDT hdt(8);
    const std::string upper = WithChecksum("$HEHDT,274.1,T");
    ASSERT_NE(upper.find("*2F"), std::string::npos);
    std::string lower = upper;
    lower[lower.find('*') + 2] = 'f';
    std::string wrong = upper;
    wrong[wrong.find('*') + 2] = 'e';
    NmeaRecords a, b, c;
    EXPECT_TRUE(hdt.Parse(CString(upper), &a.data));
    EXPECT_TRUE(hdt.Parse(CString(lower), &b.data)) << lower;
    EXPECT_FALSE(hdt.Parse(CString(wrong), &c.data)) << wrong;
    EXPECT_EQ(b.value.dValue, 274.1);
    EXPECT_EQ(hdt.GetChecksum("HEHDT,274.1,T"), "2F");
    b.data.nCode = 1;
    EXPECT_EQ(std::string(hdt.Format(&b.data).GetString()), upper);
}

} // namespace field_ranges
} // namespace
