// Fuzz entry: hands the input, as a typed-in text, to every reader of angle,
// position, date and clock texts. None may crash or read past the text, and
// what they accept must be a sound value: a finite angle, a split record
// with minutes and seconds below 60, a latitude within -90..90, a clock
// record with at most 999 milliseconds.
#include "foundation/DateTimeText.h"
#include "foundation/DmText.h"
#include "foundation/LatLonText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The readers take C texts: the input up to its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string c_text = text.substr(0, text.find('\0'));
    const char* p = c_text.c_str();

    CString angleText(p);
    double angle = 0.0;
    if (ParseAngleText(angleText, &angle))
        Check(std::isfinite(angle));

    for (bool latitude : {true, false}) {
        CString positionText(p);
        sDms dms;
        if (ParseLatLonText(positionText, &dms, latitude)) {
            Check(dms.degrees >= 0 && dms.minutes >= 0 && dms.minutes < 60);
            Check(dms.seconds >= 0.0f && dms.seconds < 60.0f);
            Check(dms.hemisphere == (latitude ? 'N' : 'E') || dms.hemisphere == (latitude ? 'S' : 'W'));
            for (UINT index = 0; index < 15; ++index)
                (void)FormatDmsText(index, dms, latitude, index % 2 == 0);
        }
    }
    Check(!std::isnan(ParseDmsTextToDegrees(p)));
    (void)ParseDmsTextToRadians(p);
    (void)ParseDmsNumbers(p);

    double value = 0.0;
    if (ParseLatitudeDm(p, &value))
        Check(value >= -90.0 && value <= 90.0);
    if (ParseLongitudeDm(p, &value))
        Check(value >= -360.0 && value <= 360.0);

    SYSTEMTIME iso = {};
    double offset = 0.0;
    if (ParseIsoDateTime(p, iso, &offset))
        Check(iso.wMilliseconds <= 999 && std::isfinite(offset));
    int h = 0, m = 0, s = 0, f = 0;
    (void)ParseClockText(p, h, m, s, f);

    const SYSTEMTIME clock = ParseTimeText(p);
    Check(clock.wMilliseconds <= 999);
    (void)ParseTimeOfDaySeconds(p);
    (void)ParseDateTextYmd(p);
    (void)ParseDateTextDmy(p);
    (void)ParseDateTextMdy(p);
    (void)ParseDottedDate(p);
    (void)ParseDateTextToTime(p);
    (void)ParseTimeTextToSeconds(p);
    return 0;
}
