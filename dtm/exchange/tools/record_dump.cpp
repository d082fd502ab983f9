// record_dump: imports each DXF drawing named on the command line into an
// empty project and prints the status, the converter's message, the layers
// and every record (type, layer, colour, vertices, text with its height and
// rotation, insert name and angle) in record order, so that two builds of
// the import compare by a diff of their output.
#include "dtm/engine/dtm_engine.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// main works through the engine's C interface in a single context: for each argument it starts a
// project, imports the drawing into it, has DumpRecords print what came in, and closes it again.
// DumpRecords is handed no project and reads the one the engine has open, so it must run after
// TM_DwgIn and before TM_CloseProject.
void Xyz(double x, double y, double z)
{
    std::printf(" %.6f,%.6f,%.6f", x, y, z);
}

void DumpRecords()
{
    int layers = 0;
    TM_NumLayers(&layers);
    for (int l = 0; l < layers; ++l) {
        char name[17] = {};
        double d1 = 0, d2 = 0;
        int v[9] = {};
        TM_GetLayerName(l, name);
        TM_GetLayerInfo(l, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
        std::printf("layer %d '%s' c%d\n", l, name, v[0]);
    }
    int count = 0;
    TM_GetObjectCount(&count);
    for (int rec = 1; rec <= count; ++rec) {
        int type = 0, layer = 0, colour = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, n = 0;
        // A record the engine gives no information on prints nothing, but rec counts on, so the
        // printed numbers stay the engine's own and may have gaps.
        if (TM_GetRecInfo(rec, &type, &layer, &colour, &v5, &link, &v7, &v8, &status, &n) != TM_OK)
            continue;
        std::printf("%d t%d l%d c%d", rec, type, layer, colour);
        double x = 0, y = 0, z = 0;
        if (type == TM_POINT) {
            int ptnum = 0;
            TM_PtRec2PtNum(rec, &ptnum);
            TM_GetPtXyz(ptnum, &x, &y, &z);
            Xyz(x, y, z);
        } else if (type == TM_PLINE) {
            int ivalue = 0;
            double start = 0, elevation = 0;
            // The elevation is printed once, after the e; TM_PlineGetCp yields x and y alone, so
            // the vertices print a z of 0.
            TM_PlineGetHeader(rec, &ivalue, &start, &elevation);
            std::printf(" e%g", elevation);
            for (int i = 1; i <= n; ++i)
                if (TM_PlineGetCp(rec, i, &x, &y) == TM_OK)
                    Xyz(x, y, 0.0);
        } else if (type == TM_SET) {
            for (int i = 1; i <= n; ++i) {
                int ptnum = 0;
                TM_GetSetPoint(rec, i, &ptnum);
                // The sign of a set's point number is a mark, printed as r, and the lookup needs
                // the number without it: -12 prints r and the coordinates of point 12.
                TM_GetPtXyz(ptnum < 0 ? -ptnum : ptnum, &x, &y, &z);
                std::printf(ptnum < 0 ? " r" : "");
                Xyz(x, y, z);
            }
        } else if (type == TM_TEXT) {
            // Clamping n at zero keeps a negative count from turning into a huge size; -1 gives a
            // buffer of 2.
            std::vector<char> text(static_cast<size_t>(n > 0 ? n : 0) + 2);
            int i1 = 0, i2 = 0, i3 = 0, i4 = 0;
            double height = 0, rotation = 0, d3 = 0, d4 = 0;
            TM_GetTextRec(rec, static_cast<int>(text.size()), text.data(), &i1, &i2, &i3, &i4, &x, &y, &z, &height,
                          &rotation, &d3, &d4);
            Xyz(x, y, z);
            // Seventeen significant digits tell any two doubles apart, so even a last-bit change
            // in height or rotation shows in a diff.
            std::printf(" h%.17g r%.17g \"%s\"", height, rotation, text.data());
        } else if (type == TM_BLOCK) {
            char block[60] = {};
            int values[5] = {};
            double d[6] = {};
            TM_GetBlockInsert(rec, block, values, &x, &y, &z, d);
            Xyz(x, y, z);
            std::printf(" '%s' s%g,%g,%g a%g", block, d[0], d[1], d[2], d[3]);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    int context = 0;
    TM_ContextCreate(&context);
    TM_ContextSelect(context);
    for (int k = 1; k < argc; ++k) {
        int lock = 0;
        if (TM_NewProject("", &lock) != TM_OK)
            return 2;
        // std::string::copy writes no terminator; the zeroed buffer and the limit of 255
        // characters provide it.
        char file[256] = {};
        std::string(argv[k]).copy(file, sizeof file - 1);
        TM_SetConverterMessage("");
        const int status = TM_DwgIn(1, 1, file);
        std::printf("== %s status %d\n%s\n", argv[k], status, TM_GetConverterMessage());
        DumpRecords();
        TM_CloseProject();
    }
    return 0;
}
