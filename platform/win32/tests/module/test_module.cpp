// A small library the dynamic-library tests load by absolute path; its two
// exports have the signatures of a user geoid library.
extern "C" {
__attribute__((visibility("default"))) double CalcFunction(double latitude, double longitude, double height)
{
    return latitude + 2.0 * longitude + 3.0 * height;
}
__attribute__((visibility("default"))) void MinMaxFunction(double* minLatitude, double* maxLatitude,
                                                           double* minLongitude, double* maxLongitude,
                                                           double* minHeight, double* maxHeight)
{
    *minLatitude = -1.0;
    *maxLatitude = 1.0;
    *minLongitude = -2.0;
    *maxLongitude = 2.0;
    *minHeight = -3.0;
    *maxHeight = 3.0;
}
}
